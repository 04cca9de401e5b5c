// The desktop: its window, the items and their saved state, and the actions of its window.

#include "Quarivo/Desktop/ObjectBrowserController.h"

#include "Appterra/Meta/FBMetaRows.h"
#include "Baserik/Archiving/SRArchiveException.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/LayoutViews/GSBoxView.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/Desktop/EnterpriseObject.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/ObjectTools/SRRelationsOpener.h"

#include <cmath>

DEFINE_NOTIFICATION_NAME(ObjectBrowserImageChangedNotification);
DEFINE_NOTIFICATION_NAME(ObjectBrowserViewOpenPermissionsNotification);
DEFINE_NOTIFICATION_NAME(ObjectBrowserViewOpenRelationsNotification);

// The names given here are what the selectors in observe(), the class panel and the window
// description resolve to, so a method renamed here must be renamed there too. The key setter lets
// the loader hand over the desktop view.
DEFINE_CLASS(ObjectBrowserController, Object,
    c.adopts<WindowDelegate>();
    c.adopts<SRFormManagerClientProtocol>();
    c.keySetter("setObjectBrowserView:", &ObjectBrowserController::setObjectBrowserView);
    c.method("objectBrowserViewDidChange:", &ObjectBrowserController::objectBrowserViewDidChange);
    c.method("objectBrowserImageChanged:", &ObjectBrowserController::objectBrowserImageChanged);
    c.method("editorApplicationDidRegisterPort:", &ObjectBrowserController::editorApplicationDidRegisterPort);
    c.method("openViewer:", &ObjectBrowserController::openViewer);
    c.method("openResubmit:", &ObjectBrowserController::openResubmit);
    c.method("openPermissions:", &ObjectBrowserController::openPermissions);
    c.method("handleBookmarkObject:", &ObjectBrowserController::handleBookmarkObject);
    c.method("objectBrowserViewDidTrackItem:", &ObjectBrowserController::objectBrowserViewDidTrackItem);
    c.method("storeDidChange:", &ObjectBrowserController::storeDidChange);
    c.method("storeDidSave:", &ObjectBrowserController::storeDidSave);
    c.method("storeDidRevert:", &ObjectBrowserController::storeDidRevert);
    c.method("save:", &ObjectBrowserController::save);
    c.method("revert:", &ObjectBrowserController::revert);
    c.method("delete:", &ObjectBrowserController::deleteSelection);
    c.method("fixPrimaryKeyCounter:", &ObjectBrowserController::fixPrimaryKeyCounter);
    c.method("createFilesFromFilenamesPropertyList:", &ObjectBrowserController::createFilesFromFilenamesPropertyList);
    c.method("showEntities:", &ObjectBrowserController::showEntities);
    c.method("removeEntityView", &ObjectBrowserController::removeEntityView);
    c.method("classsDoubleClicked", &ObjectBrowserController::classsDoubleClicked);
    c.method("classsControlDoubleClicked:", &ObjectBrowserController::classsControlDoubleClicked););

namespace {

Ref<ObjectBrowserController>& sharedDesktop()
{
    // Made on the first use. Callers get a reference to the holder itself, so they can fill and
    // empty it.
    static Ref<ObjectBrowserController> shared;
    return shared;
}

// Where bookmarked objects land: a little apart from one another, from the top left.
constexpr double bookmarkStep = 24;
constexpr double bookmarkStart = 60;

OVObjectID* objectIDOf(const Notification* notification)
{
    // Gives null for a missing notification, for one without user info, and for an "objectID"
    // entry of another type.
    const Dictionary* userInfo = notification ? notification->userInfo().get() : nullptr;
    return userInfo ? as<OVObjectID>(userInfo->objectForKey("objectID")) : nullptr;
}

// The database as "name@host (adaptor)", the name of a file database without its folder and
// without a host, so that no empty entry shows in the title bar.
Ref<String> desktopTitle(OVEditingContext& context)
{
    OVModel* model = context.model();
    const Dictionary* connection = model ? model->connectionDictionary().get() : nullptr;
    auto entry = [connection](const char* key) { return connection ? as<String>(nilForNull(connection->objectForKey(key))) : nullptr; };
    String* database = entry("databaseName");
    String* host = entry("hostName");
    String* adaptor = entry("adaptorName");
    // Without a database name the context's own identifier is the title; host and adaptor are then
    // not looked at.
    if (!database)
        return context.databaseIdentifierString();
    // "/data/shop.db" becomes "shop.db". A database "shop" on the host "db1" becomes "shop@db1",
    // and the adaptor follows in parentheses if there is one.
    Ref<String> name = database->hasPrefix(*"/"_s) ? database->lastPathComponent() : Ref<String>(database);
    Ref<String> title = host && host->length() > 0 ? String::format("%@@%@", name.get(), host) : name;
    return adaptor ? String::format("%@ (%@)", title.get(), adaptor) : title;
}

// The box around the desktop view has no margin, so the background reaches the window's edges.
void removeWindowMargins(View* view)
{
    // Goes up through all the superviews and not just to the nearest box, since a margin on any of
    // them would keep the background off the edge.
    for (View* box = view; box; box = box->superview())
        if (auto* layoutBox = as<GSBoxView>(box))
            layoutBox->setHasWindowMargin(false);
}

} // namespace

ObjectBrowserController* ObjectBrowserController::createSharedObjectBrowserControllerWithEditingContext(OVEditingContext& context)
{
    // Only the call that creates the desktop uses its context; while a desktop exists, a context
    // passed later is ignored. If loading fails the holder stays null, so the next call tries
    // again.
    if (!sharedDesktop())
        sharedDesktop() = initWithEditingContext(context);
    return sharedDesktop().get();
}

// Creates nothing: the result is null before the desktop is made and after it is destroyed.
ObjectBrowserController* ObjectBrowserController::sharedObjectBrowserController() { return sharedDesktop().get(); }

void ObjectBrowserController::destroySharedObjectBrowserController()
{
    // The holder is emptied before shutdown() runs, so code called from there already finds no
    // shared desktop. The local reference keeps the controller alive until shutdown() is done.
    Ref<ObjectBrowserController> shared = std::move(sharedDesktop());
    sharedDesktop() = nullptr;
    if (shared)
        shared->shutdown();
}

ObjectBrowserController::ObjectBrowserController() = default;

ObjectBrowserController::~ObjectBrowserController()
{
    // Delayed calls and notifications are cut off first, so that none reaches the controller while
    // its items are being shut down.
    cancelPreviousPerformRequestsWithTarget(*this);
    NotificationCenter::defaultCenter().removeObserver(this);
    for (const Ref<ObjectBrowserItem>& item : items_)
        item->shutdown();
    // May be the second run after destroySharedObjectBrowserController; shutdown() allows for that
    // by clearing what it has released.
    shutdown();
}

Ref<ObjectBrowserController> ObjectBrowserController::initWithEditingContext(OVEditingContext& context)
{
    auto controller = make<ObjectBrowserController>();
    // A controller that could not load is given up here, so callers get either a loaded desktop or
    // null.
    return controller->load(context) ? controller : nullptr;
}

bool ObjectBrowserController::load(OVEditingContext& context)
{
    editingContext_ = &context;
    enterpriseObjectDic_ = MutableDictionary::dictionary();
    // The loader gets this object as the owner and sets objectBrowserView_ through the key setter.
    // The window is found through that view, so the next line depends on this one.
    markupCarrier_ = loadSmibNamed(*"ObjectBrowser"_s, this);
    mainWin_ = objectBrowserView_ ? objectBrowserView_->window() : nullptr;
    if (!markupCarrier_ || !mainWin_) {
        SRLog("The desktop's window description \"ObjectBrowser\" cannot be loaded");
        return false;
    }
    // Margins go before the window is laid out below, so that the layout already counts without
    // them.
    removeWindowMargins(objectBrowserView_->superview());
    setImageFromDefaults();
    objectBrowserView_->registerForDraggedTypes(*ObjectBrowserView::acceptedPboardTypes());
    if (auto* layoutWindow = as<GSWindow>(mainWin_.get()))
        layoutWindow->relayout();
    mainWin_->setDelegate(this);
    // A closed window stays in memory, because showMainWin brings the same one back.
    mainWin_->setReleasedWhenClosed(false);
    // Remembers whether a saved frame was found; showMainWin centres the window only if there was
    // none.
    placed_ = mainWin_->setFrameUsingName(*"Browser"_s);
    mainWin_->setFrameAutosaveName(*"Browser"_s);
    mainWin_->setTitle(*desktopTitle(context));
    // Items are loaded before observe() registers the handlers, so changes made while loading
    // neither rewrite the saved state nor mark the window as edited.
    loadItems();
    observe();
    return true;
}

void ObjectBrowserController::observe()
{
    auto& center = NotificationCenter::defaultCenter();
    OVEditingContext* context = editingContext_.get();
    // The three store notifications are taken from the desktop's own context only, so changes in
    // other editing contexts do not touch the window's edited mark.
    center.addObserver(this, Selector("storeDidChange:"), &OVObjectsChangedInStoreNotification, context);
    center.addObserver(this, Selector("storeDidSave:"), &OVEditingContextDidSaveChangesNotification, context);
    center.addObserver(this, Selector("storeDidRevert:"), &OVInvalidatedAllObjectsInStoreNotification, context);
    center.addObserver(this, Selector("objectBrowserViewDidChange:"), &ObjectBrowserViewDidChangeNotification, objectBrowserView_.get());
    // A null sender means any sender: a component changed anywhere leads to the same archiving of
    // the items as a change of the desktop view.
    center.addObserver(this, Selector("objectBrowserViewDidChange:"), &FBComponentDidChangeNotification, nullptr);
    center.addObserver(this, Selector("openViewer:"), &ObjectBrowserViewOpenViewerNotification, nullptr);
    center.addObserver(this, Selector("openResubmit:"), &ObjectBrowserViewOpenResubmitNotification, nullptr);
    center.addObserver(this, Selector("openPermissions:"), &ObjectBrowserViewOpenPermissionsNotification, nullptr);
    // Relations requests aimed at the desktop's context go to the process's one relations window.
    SRRelationsOpener::shared();
    center.addObserver(this, Selector("handleBookmarkObject:"), &FBMarkupControllerBookmarkObjectNotification, nullptr);
    center.addObserver(this, Selector("objectBrowserViewDidTrackItem:"), &ObjectBrowserViewDidTrackItemNotification, objectBrowserView_.get());
    center.addObserver(this, Selector("objectBrowserImageChanged:"), &ObjectBrowserImageChangedNotification, nullptr);
}

// An object of another class becomes null; load() then finds no window and fails.
void ObjectBrowserController::setObjectBrowserView(Object* view) { objectBrowserView_ = as<ObjectBrowserView>(view); }

void ObjectBrowserController::showMainWin()
{
    if (!mainWin_)
        return;
    // A desktop without a saved place comes in the middle of the screen: it is about as large as
    // the screen, and the cascade of form windows would push its title bar off the top.
    if (!placed_)
        mainWin_->center();
    // From now on the window counts as placed, so showing it again leaves it where the user has
    // moved it.
    placed_ = true;
    mainWin_->makeKeyAndOrderFront(nullptr);
    mainWin_->makeFirstResponder(nullptr);
}

void ObjectBrowserController::miniaturizeMainWin()
{
    if (mainWin_)
        mainWin_->miniaturize(nullptr);
}

OVEditingContext* ObjectBrowserController::editingContext() const { return editingContext_.get(); }

FormEditorApplication* ObjectBrowserController::editorApplicationConnectionForEntityName(const String& entityName)
{
    // This and the next two methods pass the request on to the provider set for the whole item
    // class; without one the answer is null or false.
    EnterpriseObjectServiceProtocol* shared = ObjectBrowserItem::classServiceProvider();
    return shared ? shared->editorApplicationConnectionForEntityName(entityName) : nullptr;
}

bool ObjectBrowserController::startApplicationForEntityName(const String& entityName)
{
    EnterpriseObjectServiceProtocol* shared = ObjectBrowserItem::classServiceProvider();
    return shared && shared->startApplicationForEntityName(entityName);
}

Object* ObjectBrowserController::boxDic()
{
    EnterpriseObjectServiceProtocol* shared = ObjectBrowserItem::classServiceProvider();
    return shared ? shared->boxDic() : nullptr;
}

void ObjectBrowserController::addItem(ObjectBrowserItem& item)
{
    // The list holds a reference of its own besides that of the view. The frame comes from the
    // item's anchor, so the anchor has to be set before this call.
    items_.push_back(Ref<ObjectBrowserItem>(&item));
    item.setFrame(item.anchorRect());
    objectBrowserView_->addSubview(item);
}

void ObjectBrowserController::removeItem(ObjectBrowserItem& item)
{
    // Takes the item out of the list only; removing its view is up to the caller, as in
    // storeDidRevert. The list may hold the last reference, so a caller that goes on using the
    // item needs one of its own.
    std::erase_if(items_, [&item](const Ref<ObjectBrowserItem>& member) { return member.get() == &item; });
}

void ObjectBrowserController::removeAllItems()
{
    // The selection is cleared while the items are still in the view, so that it does not keep
    // items that are about to go.
    if (objectBrowserView_)
        objectBrowserView_->deselectAllObjects();
    for (const Ref<ObjectBrowserItem>& item : items_) {
        item->shutdown();
        item->removeFromSuperview();
    }
    items_.clear();
}

Ref<OVObject> ObjectBrowserController::desktopStateObject()
{
    Ref<OVObject> user = editingContext_->currentUser();
    Ref<Object> userId = user ? nilForNull(user->valueForKey("userId"_key)) : nullptr;
    // The row is found by the fixed key "Desktop" together with the user's ID, so each user has a
    // desktop of his own.
    Ref<OVQualifier> qualifier = OVAndQualifier::qualifierWithQualifierArray(
        *Array::withObjects({keyEquals("key", "Desktop"_s), keyEquals("userId", userId)}));
    // Of several rows (written by clients that raced for the first one) the newest counts.
    if (Ref<OVObject> state = lastMetaRow(*editingContext_, "TXState", qualifier))
        return state;
    Ref<OVEntity> entity = editingContext_->entityNamed(*"TXState"_s, true);
    Ref<OVObject> state = entity ? editingContext_->createObjectForEntity(entity.get()) : nullptr;
    // The first use makes the row. Its value is still empty then, which decodedEntries answers
    // with null and loadItems shows as an empty desktop.
    if (!state || !editingContext_->insertObject(*state))
        return nullptr;
    state->takeValueForKey("Desktop"_s.get(), "key"_key);
    state->takeValueForKey(user.get(), "user"_key);
    return state;
}

Ref<Array> ObjectBrowserController::decodedEntries(OVObject& state)
{
    auto* data = as<Data>(nilForNull(state.valueForKey("value"_key)).get());
    // A new state row has no value yet; that is no error and is not logged.
    if (!data || data->length() == 0)
        return nullptr;
    try {
        // Saved state is outside input: only plain values are made from it.
        Ref<Array> entries(as<Array>(SRDeserializer::deserializedPlainObjectFromData(*data, false).get()));
        if (!entries)
            SRLog("The saved desktop is no list of entries: ignored");
        // An archive that holds something other than an array ends here as null, like one that
        // cannot be read.
        return entries;
    } catch (const SRArchiveException& error) {
        SRLog("The saved desktop cannot be read (%s): ignored", error.what());
        return nullptr;
    }
}

void ObjectBrowserController::prefetchObjectsOf(const Array& entries)
{
    // The objects of one entity come with one fetch rather than one per item.
    Ref<MutableDictionary> keysByEntity = MutableDictionary::dictionary();
    // The first pass sorts the primary keys by entity: entries for the objects 3 and 8 of one
    // entity and 5 of another give two lists, [3, 8] and [5], and so two fetches for three items.
    for (const Ref<Object>& entry : entries.elements()) {
        auto* list = as<Dictionary>(entry.get());
        auto* text = list ? as<String>(list->objectForKey("objectID")) : nullptr;
        Ref<OVObjectID> objectID = text ? OVObjectID::objectIDWithExternalRepresentation(text, editingContext_.get()) : nullptr;
        // Entries that cannot be read are only passed over here; loadItems meets them again and
        // decides whether to drop them.
        if (!objectID || !objectID->entityName())
            continue;
        auto* keys = as<MutableArray>(keysByEntity->objectForKey(*objectID->entityName()));
        if (!keys) {
            keysByEntity->setObjectForKey(MutableArray::array().get(), *objectID->entityName());
            // Read back from the dictionary, so that the keys go into the very array it holds.
            keys = as<MutableArray>(keysByEntity->objectForKey(*objectID->entityName()));
        }
        keys->addObject(Number::numberWithUnsignedInt(objectID->primaryKey()).get());
    }
    Ref<Array> entityNames = keysByEntity->allKeys();
    for (const Ref<Object>& key : entityNames->elements()) {
        auto* entityName = as<String>(key.get());
        Ref<OVEntity> entity = editingContext_->entityNamed(*entityName, true);
        Ref<String> keyName = entity ? entity->primaryKeyAttributeName() : nullptr;
        // The rows returned are not used here; the fetch is made so that the items created next
        // find their objects. An entity without a known key attribute is left out.
        if (keyName)
            metaRows(*editingContext_, entityName->utf8().c_str(),
                OVInQualifier::qualifierWithKey(*keyName, Ref<Array>(as<Array>(keysByEntity->objectForKey(*entityName)))));
    }
}

void ObjectBrowserController::loadItems()
{
    Ref<OVObject> state = desktopStateObject();
    Ref<Array> entries = state ? decodedEntries(*state) : nullptr;
    // The old items go even if no state could be read, so a reload never mixes old items with new
    // ones.
    removeAllItems();
    if (entries) {
        prefetchObjectsOf(*entries);
        for (const Ref<Object>& entry : entries->elements()) {
            // Each entry has its own try block, so that one that fails costs its own item and not
            // the rest of the desktop.
            try {
                if (Ref<ObjectBrowserItem> item = ObjectBrowserItem::objectBrowserItemForPropertyList(entry.get(), this))
                    addItem(*item);
                else
                    SRLog("The desktop entry %@ gives no item: dropped", entry.get());
            } catch (const Exception& error) {
                SRLog("The desktop entry %@ failed (%s): dropped", entry.get(), error.what());
            }
        }
    }
    objectBrowserView_->setNeedsDisplay(true);
}

void ObjectBrowserController::objectBrowserViewDidChange(Notification*)
{
    // The whole list is written anew at each change, in the order of items_, which is also the
    // order in which loadItems puts the items back.
    Ref<MutableArray> lists = MutableArray::array();
    for (const Ref<ObjectBrowserItem>& item : items_)
        lists->addObject(item->propertyList().get());
    Ref<Data> archive = SRSerializer::serializedObject(lists.get());
    // If archiving gives nothing, the state object is not touched and keeps its former value.
    Ref<OVObject> state = archive ? desktopStateObject() : nullptr;
    // Only the object in the editing context changes here; save() is what calls saveChanges.
    if (state)
        state->takeValueForKey(archive.get(), "value"_key);
}

void ObjectBrowserController::setImageFromDefaults()
{
    Ref<String> setting = UserDefaults::standardUserDefaults().stringForKey(*"ObjectBrowserImage"_s);
    // The extension is cut off and "jpg" is used in its place: "Stones.jpg", "Stones.png" and
    // "Stones" all look for "Stones.jpg". An empty setting counts like a missing one.
    Ref<String> name = setting && setting->length() > 0 ? setting->stringByDeletingPathExtension() : "ClassicAquaBlue"_s;
    Ref<String> path = pathForResource(*name, &*"jpg"_s);
    if (!path) {
        SRLog("The desktop's background image %@ is not among the resources: the current one stays", name.get());
        return;
    }
    Ref<Image> image = Image::imageWithContentsOfFile(*path);
    if (!image) {
        SRLog("The desktop's background image %@ cannot be read: the current one stays", path.get());
        return;
    }
    objectBrowserView_->setImage(image.get());
}

// The notification's content is not used; the setting is read again from the user defaults.
void ObjectBrowserController::objectBrowserImageChanged(Notification*) { setImageFromDefaults(); }

void ObjectBrowserController::save(Object*)
{
    // A failed save is shown to the user as a message and goes no further up. The edited mark is
    // not cleared here but by storeDidSave, once the context reports the save.
    try {
        editingContext_->saveChanges();
    } catch (const Exception& error) {
        SRErrorManager::outputMessage(error.reason());
    }
}

void ObjectBrowserController::revert(Object*)
{
    // The refetch comes first, because loadItems rebuilds the items from the state object's value
    // and would otherwise read the unsaved one.
    editingContext_->refetch();
    loadItems();
}

void ObjectBrowserController::deleteSelection(Object* sender)
{
    if (objectBrowserView_)
        objectBrowserView_->deleteSelection(sender);
}

void ObjectBrowserController::fixPrimaryKeyCounter(Object*)
{
    Ref<OVEntity> entity = editingContext_->entityNamed(*"TXObject"_s, true);
    if (!entity)
        return;
    // The counter is corrected for the entity "TXObject" alone and committed at once, without
    // waiting for save().
    editingContext_->fixPrimaryForEntity(*entity);
    editingContext_->commit();
}

void ObjectBrowserController::storeDidChange(Notification*)
{
    // The window's edited mark follows the context: set at each change in its store, cleared after
    // a save or a revert.
    if (mainWin_)
        mainWin_->setDocumentEdited(true);
}

void ObjectBrowserController::storeDidSave(Notification*)
{
    if (mainWin_)
        mainWin_->setDocumentEdited(false);
}

void ObjectBrowserController::storeDidRevert(Notification*)
{
    // The loop runs over a copy because removeItem erases from items_, which would upset a walk
    // over that list. The copy also keeps a removed item alive until the loop has finished with
    // it.
    const std::vector<Ref<ObjectBrowserItem>> current = items_;
    for (const Ref<ObjectBrowserItem>& item : current) {
        // A true result keeps the item. With false it leaves the selection, the view and the list,
        // in this order.
        if (item->updateForDesign())
            continue;
        objectBrowserView_->deselectObject(item.get());
        item->removeFromSuperview();
        removeItem(*item);
    }
    if (mainWin_)
        mainWin_->setDocumentEdited(false);
}

void ObjectBrowserController::handleBookmarkObject(Notification* notification)
{
    // A missing ID, an object that is not found and an object without an item each give null, and
    // the bookmark is then dropped silently.
    OVObjectID* objectID = objectIDOf(notification);
    Ref<OVObject> object = objectID ? editingContext_->objectForObjectID(*objectID) : nullptr;
    Ref<EnterpriseObject> item = object ? EnterpriseObject::createEnterpriseObjectForObject(*object, this) : nullptr;
    if (!item)
        return;
    // With no items the offset is 60, with 3 it is 60 + 3 * 24 = 132, with 9 it is 276; at 10 the
    // count starts over and the offset is 60 again, so bookmarks do not wander off the desktop.
    const double offset = bookmarkStart + bookmarkStep * static_cast<double>(items_.size() % 10);
    // Adds half the item's size to the offset: an item of 100 by 80 at the offset 132 gives the
    // point (182, 172), whose distance from (132, 132) is half the item in each direction.
    placeItem(*item, makePoint(offset + std::floor(item->anchorRect().size.width / 2), offset + std::floor(item->anchorRect().size.height / 2)));
}

void ObjectBrowserController::shutdown()
{
    // This method runs from destroySharedObjectBrowserController and again from the destructor.
    // What is released is set to null, so the second run passes over it; the window is merely
    // ordered out once more.
    removeEntityView();
    if (mainWin_) {
        mainWin_->orderOut(nullptr);
        // The window may outlive the controller, so it must not keep it as its delegate.
        mainWin_->setDelegate(nullptr);
    }
    if (enterpriseObjectDic_) {
        // Walks over a list of the keys rather than the dictionary itself, so an item's shutdown
        // may change the dictionary. The items in items_ are not handled here but in the
        // destructor.
        Ref<Array> objectIDs = enterpriseObjectDic_->allKeys();
        for (const Ref<Object>& objectID : objectIDs->elements())
            if (auto* fileItem = as<ObjectBrowserItem>(enterpriseObjectDic_->objectForKey(*objectID)))
                fileItem->shutdown();
    }
    enterpriseObjectDic_ = nullptr;
    if (localFormManager_)
        localFormManager_->shutdown();
    localFormManager_ = nullptr;
    // The objects from the window description go last, after the panel and the form manager that
    // may still use them.
    if (markupCarrier_)
        markupCarrier_->shutdown();
    markupCarrier_ = nullptr;
}
