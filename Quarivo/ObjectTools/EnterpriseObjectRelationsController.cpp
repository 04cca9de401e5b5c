// The relations editor's window: loading, the object shown, the links table with its icons and
// remark, saving and the edited mark. The browser's columns and commands are in
// EnterpriseObjectRelationsBrowser.cpp.

#include "Quarivo/ObjectTools/EnterpriseObjectRelationsController.h"

#include "Appterra/Desktop/Associations/FBTextViewAssociation.h"
#include "Appterra/Desktop/Interface/OVObjectAppKitExtension.h"
#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Desktop/Tables/FBTableView.h"
#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDatabaseDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierGeneration.h"
#include "Facetta/Browser/GSBrowser.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Desktop/EnterpriseObject.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/ObjectTools/LinkedObjectTableView.h"

// Runs the editor window for one object: it loads the form, shows the object in the column browser
// and its links in the table, and hands saving and reverting to the editing context. load() fills
// the outlets and wires the window; setObject() then makes two display groups, one holding the
// object shown and a child of it holding the link rows. The table, the remark text and object()
// all work from these groups, so object() is nil until setObject() has been called. Store
// notifications switch the edited mark, and two maps keep icons and opened items for reuse.
DEFINE_CLASS(EnterpriseObjectRelationsController, Object,
    c.adopts<WindowDelegate>();
    c.adopts<BrowserDelegate>();
    c.adopts<DORazuzeDadeverMatrixDelegate>();
    c.adopts<TableCellManagerProtocol>();
    c.keySetter("setBrowser:", &setPanelOutlet<EnterpriseObjectRelationsController, GSBrowser, &EnterpriseObjectRelationsController::browser_>);
    c.keySetter("setTableView:", &setPanelOutlet<EnterpriseObjectRelationsController, TableView, &EnterpriseObjectRelationsController::tableView_>);
    c.keySetter("setTextView:", &setPanelOutlet<EnterpriseObjectRelationsController, TextView, &EnterpriseObjectRelationsController::textView_>);
    c.method("save:", &EnterpriseObjectRelationsController::save);
    c.method("revert:", &EnterpriseObjectRelationsController::revert);
    c.method("updateObject:", &EnterpriseObjectRelationsController::updateObject);
    c.method("tableViewDoubleClicked", &EnterpriseObjectRelationsController::tableViewDoubleClicked);
    c.method("browserDoubleClicked", &EnterpriseObjectRelationsController::browserDoubleClicked);
    c.method("browserShiftDoubleClicked", &EnterpriseObjectRelationsController::browserShiftDoubleClicked);
    c.method("storeDidChange:", &EnterpriseObjectRelationsController::storeDidChange);
    c.method("storeDidSave:", &EnterpriseObjectRelationsController::storeDidSave););

namespace {

// The linked object of a link row.
constexpr const char* linkedObjectKey = "backTo_TXObject_destinations";

// The icon made for the cell: a copy of the image, square at the cell's height.
Ref<Image> squareIconOf(const Image& image, double side)
{
    // The size is set on a new Image, not on the one passed in, which may have other users. The
    // width is forced to the height: a 32 by 16 image asked for at side 16 gets the size 16 by 16.
    auto icon = make<Image>(Ref<BitmapImageRep>(&image.bitmap()));
    icon->setSize(makeSize(side, side));
    return icon;
}

} // namespace

EnterpriseObjectRelationsController::EnterpriseObjectRelationsController() = default;

// Observers and associations refer to this editor and its display groups, so they are undone in
// the body, while the members still exist. The table outlet is weak and may be empty, also after a
// failed load().
EnterpriseObjectRelationsController::~EnterpriseObjectRelationsController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (remarkAssociation_)
        remarkAssociation_->breakConnection();
    if (TableView* table = tableView())
        destroyAssociations(*table);
}

Ref<EnterpriseObjectRelationsController> EnterpriseObjectRelationsController::initWithEditingContext(OVEditingContext& context)
{
    auto editor = make<EnterpriseObjectRelationsController>();
    if (!editor->load(context)) {
        SRLog("The form EnterpriseObjectRelations could not be loaded: no relations editor");
        return nullptr;
    }
    return editor;
}

// The context comes from the object itself, so an item without an object, or an object in no
// context, gives nullptr before any form is loaded. setObject() comes last because it needs the
// outlets and the context that load() sets.
Ref<EnterpriseObjectRelationsController> EnterpriseObjectRelationsController::initWithEnterpriseObject(EnterpriseObject& item)
{
    Ref<OVObject> shown = item.object();
    OVEditingContext* context = shown ? shown->editingContext() : nullptr;
    Ref<EnterpriseObjectRelationsController> editor = context ? initWithEditingContext(*context) : nullptr;
    if (editor) {
        editor->enterpriseObject_ = &item;
        editor->setObject(shown.get());
    }
    return editor;
}

bool EnterpriseObjectRelationsController::load(OVEditingContext& context)
{
    editingContext_ = &context;
    // Loading with this editor as owner runs the outlet setters registered above, so the outlets
    // can be tested only afterwards. They are weak references; the carrier must stay in its member
    // to keep the window alive.
    markupCarrier_ = loadSmibNamed(*"EnterpriseObjectRelations"_s, this);
    mainWin_ = markupCarrier_ ? as<Window>(markupCarrier_->rootWindow()) : nullptr;
    // The table has to be a LinkedObjectTableView: any other kind makes load() fail just as a
    // missing outlet does.
    auto* links = as<LinkedObjectTableView>(tableView_.get());
    if (!mainWin_ || !browser_ || !links || !textView_)
        return false;
    links->refuseDrags();
    GSBrowser& browser = *browser_.get();
    browser.setMatrixClass(DORazuzeDadeverMatrix::staticClass());
    browser.setDelegate(this);
    browser.setTarget(this);
    // Actions are found by name, so these selectors must match the methods registered in the class
    // definition.
    browser.setDoubleAction(Selector("browserDoubleClicked"));
    browser.setShiftDoubleAction(Selector("browserShiftDoubleClicked"));
    browser.setHasHorizontalScroller(true);
    tableView_->setTarget(this);
    tableView_->setDoubleAction(Selector("tableViewDoubleClicked"));
    FBApplication::positionNewWindow(mainWin_.get());
    mainWin_->setDelegate(this);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, Selector("storeDidChange:"), &OVObjectsChangedInStoreNotification, nullptr);
    center.addObserver(this, Selector("storeDidSave:"), &OVEditingContextDidSaveChangesNotification, nullptr);
    // An invalidated store is treated like a save: the same handler clears the edited mark.
    center.addObserver(this, Selector("storeDidSave:"), &OVInvalidatedAllObjectsInStoreNotification, nullptr);
    return true;
}

// The first call creates the display groups and binds the table. Later calls keep both and only
// exchange the data source, since the new object may be of another entity. An object that is nil
// or has no entity leaves the window as it was.
void EnterpriseObjectRelationsController::setObject(OVObject* object)
{
    OVEntity* entity = object ? object->entity() : nullptr;
    if (!entity)
        return;
    // The object may be held only by the group whose array is replaced below, as when object()
    // itself is passed in again, so it is held here until the end.
    Ref<OVObject> keep(object);
    if (!objectDisplayGroup_) {
        objectDisplayGroup_ = OVDisplayGroup::createDisplayGroupForEntityNamed(*entity->name(), editingContext_.get());
        if (!objectDisplayGroup_)
            return;
        // The links group is the child of the object group through the key "sources", so the
        // parent must be made first and the table bound last.
        relationsDisplayGroup_ = OVDisplayGroup::createDisplayGroupForParentDisplayGroup(objectDisplayGroup_.get(), *"sources"_s);
        bindLinksTable();
    } else {
        objectDisplayGroup_->setDataSource(OVDatabaseDataSource::dataSourceWithEditingContext(editingContext_.get(), *entity->name()).get());
    }
    objectDisplayGroup_->setObjectArray(Array::withObjects({Ref<Object>(object)}).get());
    // The object must be selected, not just present: object() and the window title read the
    // group's selection.
    objectDisplayGroup_->selectObjectAtIndex(0);
    if (OVDataSource* source = objectDisplayGroup_->dataSource())
        source->setAuxiliaryQualifier(qualifierForObject(*entity, object).get());
    // The links follow the object now, not when the group's observers are next told.
    if (OVDataSource* links = relationsDisplayGroup_ ? relationsDisplayGroup_->dataSource() : nullptr)
        links->qualifyWithObject(object);
    browser_->loadColumnZero();
    updateDisplay();
}

// The groups were made for the old context, so they are dropped, not moved; with both null, the
// next setObject() creates them again and binds the table and the text anew. Connections are
// broken first, while the groups they refer to still exist. Passing the present context changes
// nothing.
void EnterpriseObjectRelationsController::setEditingContext(OVEditingContext& context)
{
    if (&context == editingContext_.get())
        return;
    if (remarkAssociation_)
        remarkAssociation_->breakConnection();
    remarkAssociation_ = nullptr;
    if (TableView* table = tableView())
        destroyAssociations(*table);
    relationsDisplayGroup_ = nullptr;
    objectDisplayGroup_ = nullptr;
    editingContext_ = &context;
}

void EnterpriseObjectRelationsController::bindLinksTable()
{
    if (!relationsDisplayGroup_)
        return;
    TableView& table = *tableView_.get();
    bindToDisplayGroup(table, relationsDisplayGroup_.get(), false);
    if (auto* linkTable = as<FBTableView>(&table))
        linkTable->setDataCellForColumnAtIndex(make<LinkedObjectCell>().get(), 0);
    // The association is looked up as the table's delegate, so this has to follow
    // bindToDisplayGroup(). Through it the table's cells reach the icon method of this editor.
    if (auto* association = as<FBTableViewAssociation>(table.delegate()))
        association->setTableCellManager(this);
    // The object store's link rows carry no remark of their own: the text stays read only there.
    OVEntity* links = relationsDisplayGroup_->displayedEntity();
    const bool remarks = links && links->findAttributeNamed(*"remark"_s);
    auto association = FBAssociation::associationWithObject<FBTextViewAssociation>(textView_.get());
    association->bindAspect(&"value"_key, relationsDisplayGroup_.get(), "remark"_s.get());
    // The association and the text view get the same answer, so no remark can be typed where there
    // is no attribute to take it.
    association->setDisplayObjectIsEditable(remarks);
    association->establishConnection();
    textView_->setEditable(remarks);
    // Held so that the destructor and setEditingContext() can break the connection.
    remarkAssociation_ = association;
}

OVObject* EnterpriseObjectRelationsController::object() const
{
    return objectDisplayGroup_ ? as<OVObject>(objectDisplayGroup_->selectedObject()) : nullptr;
}

// The data source of the shown object decides; the stored context serves only while there is no
// group or no source. save() and revert() both get their context here.
OVEditingContext* EnterpriseObjectRelationsController::editingContext() const
{
    OVDataSource* source = objectDisplayGroup_ ? objectDisplayGroup_->dataSource() : nullptr;
    return source ? source->editingContext() : editingContext_.get();
}

void EnterpriseObjectRelationsController::showMainWin()
{
    if (!mainWin_)
        return;
    // An object without text, or no object, gives an empty title. The title is set here and not in
    // setObject(), so another object shows in it only at the next call.
    Ref<String> title = object() ? object()->stringRepresentation() : nullptr;
    mainWin_->setTitle(title ? *title : *""_s);
    mainWin_->makeKeyAndOrderFront(nullptr);
}

void EnterpriseObjectRelationsController::updateDisplay()
{
    if (relationsDisplayGroup_)
        relationsDisplayGroup_->fetch();
}

// Reloads the browser from its first column but leaves the link rows alone; those are fetched by
// updateDisplay().
void EnterpriseObjectRelationsController::updateObject(Object*)
{
    if (browser_)
        browser_->loadColumnZero();
}

// A failed save is reported with the exception's reason and goes no further, and the browser is
// reloaded either way. The edited mark is not touched here: it is cleared when the save
// notification arrives.
void EnterpriseObjectRelationsController::save(Object* sender)
{
    try {
        if (OVEditingContext* context = editingContext())
            context->saveChanges();
    } catch (const Exception& error) {
        SRErrorManager::outputMessage(error.reason());
    }
    updateObject(sender);
}

void EnterpriseObjectRelationsController::revert(Object* sender)
{
    if (OVEditingContext* context = editingContext())
        context->refetch();
    updateObject(sender);
}

void EnterpriseObjectRelationsController::tableViewDoubleClicked()
{
    Object* row = relationsDisplayGroup_ ? relationsDisplayGroup_->selectedObject() : nullptr;
    // A link row may hold the Null object instead of a destination. nilForNull turns it into
    // nullptr, which createControllerForObject() ignores, as it does a missing selection.
    Ref<Object> linked = row ? nilForNull(row->valueForKey(*String::withUTF8(linkedObjectKey))) : nullptr;
    createControllerForObject(linked.get());
}

// Items are kept by the text of the object's ID, so opening the same object twice goes to the same
// item. An object without an ID has no key and is passed over without a beep.
void EnterpriseObjectRelationsController::createControllerForObject(Object* object)
{
    auto* shown = as<OVObject>(object);
    OVObjectID* objectID = shown ? shown->objectID() : nullptr;
    if (!objectID)
        return;
    const std::string key = objectID->stringRepresentation()->utf8();
    // This adds an empty entry for a new key. It is filled at once or, when no item can be made,
    // erased again below.
    Ref<EnterpriseObject>& item = enterpriseObjectDic_[key];
    if (!item)
        item = EnterpriseObject::createEnterpriseObjectForObject(*shown, nullptr);
    if (!item) {
        enterpriseObjectDic_.erase(key);
        Application::beep();
        return;
    }
    // A reference of its own keeps the item alive during doubleClicked(), even if its map entry
    // goes meanwhile.
    Ref<EnterpriseObject> opening = item;
    opening->doubleClicked();
}

void EnterpriseObjectRelationsController::tableViewWillDisplayCellForTableColumnObject(TableView* table, Cell* cell, TableColumn* column, Object* row)
{
    // Only the first column carries the icon, the one given a LinkedObjectCell in
    // bindLinksTable(). A table without columns must be ruled out before front() is used.
    if (!table || !cell || !column || table->tableColumns().empty() || table->tableColumns().front().get() != column)
        return;
    Ref<Object> linked = row ? nilForNull(row->valueForKey(*String::withUTF8(linkedObjectKey))) : nullptr;
    Ref<Image> icon = cellImageForObjectCell(as<OVObject>(linked.get()), cell);
    // The image is set even when it is nil, so a cell used for several rows does not keep an
    // earlier row's icon.
    cell->setImage(icon.get());
}

// Icons are kept by kind, not by object. A File object named plan.pdf has the key ".pdf"; one
// named README has no extension and goes by its entity name, as objects of other classes do. The
// dot keeps an extension apart from an entity of the same name.
Ref<Image> EnterpriseObjectRelationsController::cellImageForObjectCell(OVObject* object, Cell* cell)
{
    OVEntity* entity = object ? object->entity() : nullptr;
    if (!entity)
        return nullptr;
    auto* className = as<String>(nilForNull(object->valueForKeyPath(*"class.name"_s)).get());
    const bool file = className && className->isEqualToString("File"_s.get());
    auto* filename = file ? as<String>(nilForNull(object->valueForKey(*"filename"_s)).get()) : nullptr;
    Ref<String> extension = filename ? filename->pathExtension() : nullptr;
    const bool byExtension = extension && extension->length() > 0;
    const std::string key = byExtension ? "." + extension->utf8() : entity->name()->utf8();
    if (auto cached = iconDic_.find(key); cached != iconDic_.end())
        return cached->second;
    Ref<Image> icon = byExtension ? Workspace::iconForFileType(*extension) : imageRepresentation(*object);
    if (!icon)
        icon = EnterpriseObject::enterpriseObjectImage();
    Ref<Image> dirty = LinkedObjectCell::dirtyImage();
    // Without the dirty image no icon is given, even if one was found above, and nothing is
    // cached, so the next drawing tries again.
    if (!dirty) {
        SRLog("The image DocumentImageDirty is missing: the links show no icons");
        return nullptr;
    }
    if (!icon)
        return dirty;
    // A cell 20 high gives an icon of 20 by 20; no cell, or a height of 0, gives 16. The first
    // cell to ask fixes the size, because later calls get the cached image unchanged.
    const double side = cell && cell->cellSize().height > 0 ? cell->cellSize().height : 16;
    Ref<Image> made = squareIconOf(*icon, side);
    iconDic_[key] = made;
    return made;
}

// Marks the window whatever the change was, as the notification is not read. The mark stays until
// storeDidSave() clears it.
void EnterpriseObjectRelationsController::storeDidChange(Notification*)
{
    if (mainWin_)
        mainWin_->setDocumentEdited(true);
}

void EnterpriseObjectRelationsController::storeDidSave(Notification*)
{
    if (mainWin_)
        mainWin_->setDocumentEdited(false);
}
