/*
 * Shows a persistent object as an item that keeps only the object's identity and looks the object
 * up anew for each use. Both initializers set the identity and then run updateForDesign, which
 * finds the object, observes it, builds the subviews the first time and lays them out. A change
 * notification leads back into updateForDesign. The service provider supplies the editing context
 * of every lookup, so a given provider must be set before initialization. Double clicks on the
 * icon come in by selector and open editors or post notifications.
 */
#include "Quarivo/Desktop/EnterpriseObject.h"

#include "Appterra/Desktop/Interface/OVObjectAppKitExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/SelectedComponentCarrier.h"
#include "Quarivo/Desktop/FileItem.h"
#include "Quarivo/Desktop/IconImageView.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/FormWindows/FormWindowServices.h"
#include "Quarivo/ObjectTools/EnterpriseObjectPermissionsController.h"
#include "Quarivo/ObjectTools/EnterpriseObjectRelationsController.h"

#include <algorithm>
#include <cmath>

// The selectors used in observe and makeParts are found by these names, so a method renamed here
// must be renamed there too.
DEFINE_CLASS(EnterpriseObject, ObjectBrowserItem,
    c.adopts<ControlTextEditingDelegate>();
    c.adopts<DraggingSource>();
    c.method("objectDidChange:", &EnterpriseObject::objectDidChange);
    c.method("doubleClicked", &EnterpriseObject::doubleClicked);
    c.method("controlDoubleClicked", &EnterpriseObject::controlDoubleClicked);
    c.method("controlShiftDoubleClicked", &EnterpriseObject::controlShiftDoubleClicked);
    c.method("controlCommandDoubleClicked", &EnterpriseObject::controlCommandDoubleClicked);
    c.method("commandDoubleClicked", &EnterpriseObject::commandDoubleClicked););

namespace {

constexpr double lineHeight = 16;

Ref<Image> fallbackItemImage()
{
    // Loaded at the first call and then kept; a file that was not found is remembered as null as
    // well.
    static const Ref<Image> image = [] {
        Ref<String> path = pathForResource(*"EnterpriseObject"_s, &*"tiff"_s);
        return path ? Image::imageWithContentsOfFile(*path) : nullptr;
    }();
    return image;
}

// A label without background or border. One that cannot be edited cannot be selected either.
Ref<TextField> makeItemLabel(bool editable)
{
    auto field = make<TextField>(Rect {});
    field->setEditable(editable);
    field->setSelectable(editable);
    field->setAlignment(CenterTextAlignment);
    field->setDrawsBackground(false);
    field->setBordered(false);
    field->setBezeled(false);
    return field;
}

// One more than the number of line breaks: "A\nB" gives 2, a text without a break gives 1.
size_t lineCount(const String& text) { return text.componentsSeparatedByString(*"\n"_s)->count(); }

void centreHorizontally(View* part, double width, double y)
{
    if (!part)
        return;
    const Rect frame = part->frame();
    // Rounded down to a whole coordinate: a part 40 wide in a width of 101 starts at 30, not 30.5.
    // The callers pass the greatest part width, so the result is not negative.
    part->setFrameOrigin(makePoint(std::floor((width - frame.size.width) / 2), y));
}

} // namespace

EnterpriseObject::EnterpriseObject() = default;

// Without this the notification center would still hold an item that no longer exists.
EnterpriseObject::~EnterpriseObject() { stopObserving(); }

Ref<EnterpriseObject> EnterpriseObject::createEnterpriseObjectForObject(OVObject& object, Object* provider)
{
    OVObjectID* objectID = object.objectID();
    // The item finds its object by identity alone, so an object without one cannot be shown.
    if (!objectID)
        return nullptr;
    OVEntity* entity = object.entity();
    Ref<EnterpriseObject> item = entity && entity->isKindOfEntityNamed(*"Contacts_File"_s) ? make<FileItem>() : make<EnterpriseObject>();
    // Must come before initWithObjectID, whose layout already looks the object up through the
    // provider.
    if (provider)
        item->setItemServiceProvider(provider);
    return item->initWithObjectID(*objectID) ? item : nullptr;
}

Ref<Image> EnterpriseObject::enterpriseObjectImage()
{
    static const Ref<Image> image = Quarivo::tiffImageNamed("EnterpriseObject");
    return image;
}

Ref<String> EnterpriseObject::pboardTypeForEntity(const String& entityName) { return String::format("Objekto%@PboardType", &entityName); }

bool EnterpriseObject::initWithObjectID(OVObjectID& objectID)
{
    // Set first, because updateForDesign finds the object through it. The layout runs only if the
    // base class succeeded.
    objectID_ = &objectID;
    return ObjectBrowserItem::initWithPropertyList(nullptr) && updateForDesign();
}

bool EnterpriseObject::initWithPropertyList(const Dictionary* propertyList)
{
    if (!ObjectBrowserItem::initWithPropertyList(propertyList))
        return false;
    EnterpriseObjectServiceProtocol* provider = serviceProvider();
    OVEditingContext* context = provider ? provider->editingContext() : nullptr;
    auto* text = propertyList ? as<String>(propertyList->objectForKey("objectID")) : nullptr;
    // The stored text can be resolved only within an editing context. A missing or non-string
    // entry, or no context, leaves the identity null, and the item is refused below.
    objectID_ = text && context ? OVObjectID::objectIDWithExternalRepresentation(text, context) : nullptr;
    if (!objectID_ || !updateForDesign()) {
        SRLog("The object of the desktop entry %@ no longer exists", text);
        return false;
    }
    return true;
}

Ref<MutableDictionary> EnterpriseObject::propertyList() const
{
    Ref<MutableDictionary> list = ObjectBrowserItem::propertyList();
    EnterpriseObjectServiceProtocol* provider = serviceProvider();
    // An item without identity writes no "objectID", and an entry without that key is refused by
    // initWithPropertyList.
    if (objectID_)
        list->setObjectForKey(objectID_->externalRepresentationWithEditingContext(provider ? provider->editingContext() : nullptr).get(), "objectID");
    return list;
}

void EnterpriseObject::shutdown() { stopObserving(); }

// Null when the provider, its context or the identity is missing, or when the object is gone.
// Callers check the result each time and do not keep it across events.
Ref<OVObject> EnterpriseObject::object() const
{
    EnterpriseObjectServiceProtocol* provider = serviceProvider();
    OVEditingContext* context = provider ? provider->editingContext() : nullptr;
    // An inserted object is returned as found, even when it is not valid; only other objects are
    // read again.
    Ref<OVObject> found = objectID_ && context ? context->objectForObjectID(*objectID_) : nullptr;
    // A row invalidated by a refetch is read again: one another client deleted meanwhile is gone.
    if (found && !found->isValid() && !found->isInsertedObject())
        found = context->objectForObjectIDFetchMode(*objectID_, 2);
    return found;
}

Ref<Image> EnterpriseObject::image()
{
    Ref<OVObject> shown = objectID_ ? object() : nullptr;
    // Falls back to the shared picture both when the object is gone and when it has no picture of
    // its own.
    Ref<Image> icon = shown ? imageRepresentation(*shown) : nullptr;
    return icon ? icon : fallbackItemImage();
}

Ref<String> EnterpriseObject::pboardType() const
{
    Ref<OVObject> shown = object();
    OVEntity* entity = shown ? shown->entity() : nullptr;
    return entity && entity->name() ? pboardTypeForEntity(*entity->name()) : nullptr;
}

void EnterpriseObject::stopObserving()
{
    // The null sender removes the registration for whichever object was observed, so this also
    // works after that object has gone, and may be called repeatedly.
    NotificationCenter::defaultCenter().removeObserver(this, &OVObjectDidChangeNotification, nullptr);
    observedObject_ = nullptr;
}

// Looks the object up again, since the lookup may give another instance than the one observed so
// far.
void EnterpriseObject::registerAsObserver()
{
    if (Ref<OVObject> shown = object())
        observe(*shown);
    else
        stopObserving();
}

void EnterpriseObject::observe(OVObject& shown)
{
    // Keeps at most one registration per item. updateForDesign observes on every pass, so without
    // this step registrations would pile up and one change would cause several layouts.
    stopObserving();
    observedObject_ = &shown;
    NotificationCenter::defaultCenter().addObserver(this, Selector("objectDidChange:"), &OVObjectDidChangeNotification, &shown);
}

// The result is ignored: if the object no longer exists, the item stays as it was last laid out.
void EnterpriseObject::objectDidChange(Notification*) { updateForDesign(); }

// Runs once, at the first layout. The frames set here are provisional; updateForDesign fits the
// labels and places all parts right afterwards. The class line is created only if there is a class
// text at this time.
void EnterpriseObject::makeParts(const String& displayText, const String* classText)
{
    const double width = frame().size.width;
    nameField_ = makeItemLabel(true);
    // Each line of text counts 16, so a name of two lines starts with a height of 32.
    nameField_->setFrame(makeRect(0, 0, width, lineHeight * static_cast<double>(lineCount(displayText))));
    nameField_->setDelegate(this);
    addSubview(*nameField_);
    if (classText) {
        classNameField_ = makeItemLabel(false);
        classNameField_->setFrame(makeRect(0, nameField_->frame().size.height, width, lineHeight));
        addSubview(*classNameField_);
    }
    // image() is virtual, so a subclass may supply its own icon. It is set here only; later
    // layouts move the image view but do not reload the picture.
    Ref<Image> icon = image();
    const Size iconSize = icon ? icon->size() : Size {};
    imageView_ = make<IconImageView>(makeRect((width - iconSize.width) / 2, 0, iconSize.width, iconSize.height));
    imageView_->setImage(icon.get());
    // Each combination of modifier keys has its own action and target, and all of them lead to
    // this item. The plain Command double click does nothing unless a subclass overrides it.
    imageView_->setTarget(this);
    imageView_->setDoubleAction(Selector("doubleClicked"));
    imageView_->setControlDoubleAction(Selector("controlDoubleClicked"));
    imageView_->setControlDoubleTarget(this);
    imageView_->setControlShiftDoubleAction(Selector("controlShiftDoubleClicked"));
    imageView_->setControlShiftDoubleTarget(this);
    imageView_->setControlCommandDoubleAction(Selector("controlCommandDoubleClicked"));
    imageView_->setControlCommandDoubleTarget(this);
    imageView_->setCommandDoubleAction(Selector("commandDoubleClicked"));
    imageView_->setCommandDoubleTarget(this);
    addSubview(*imageView_);
}

bool EnterpriseObject::updateForDesign()
{
    // Returns before anything is changed, which lets the initializers report a missing object as a
    // failure.
    Ref<OVObject> shown = object();
    if (!shown)
        return false;
    TXClassDescription* description = shown->txclass();
    Ref<String> className = description ? description->name() : nullptr;
    // A class named "Person" gives "[Person]"; without a name the text stays null and no class
    // line is made.
    Ref<String> classText = className && className->length() > 0 ? String::format("[%@]", className) : nullptr;
    Ref<String> displayText = shown->stringRepresentation();
    // The placeholder keeps the name label from shrinking to nothing, so the item can still be
    // seen and clicked.
    if (!displayText || displayText->length() == 0)
        displayText = "Untitled"_s;
    // Done on every pass, because a row that was read again may come back as another instance.
    observe(*shown);
    if (!nameField_)
        makeParts(*displayText, classText.get());
    nameField_->setStringValue(*displayText);
    nameField_->sizeToFit();
    // If the class name has gone since the line was made, the line stays with an empty text and
    // still takes up its height.
    if (classNameField_) {
        classNameField_->setStringValue(classText ? *classText : *""_s);
        classNameField_->sizeToFit();
    }
    // Takes the focus away from a label being edited before the frames change.
    if (Window* shownIn = window())
        shownIn->makeFirstResponder(nullptr);
    const double classHeight = classNameField_ ? classNameField_->frame().size.height : 0;
    // The widest part sets the width and the heights add up. A name of 80 x 16, a class line of 60
    // x 16 and an icon of 48 x 48 give 80 x 80: the name lies at (0, 0), the class line at (10,
    // 16) and the icon at (16, 32).
    const double width = std::max({nameField_->frame().size.width, imageView_->frame().size.width,
        classNameField_ ? classNameField_->frame().size.width : 0.0});
    const double height = nameField_->frame().size.height + classHeight + imageView_->frame().size.height;
    const Point origin = frame().origin;
    // The item keeps its origin and grows or shrinks from there. The anchor rectangle takes the
    // same size but keeps its own origin, which may differ.
    setFrame(makeRect(origin.x, origin.y, width, height));
    setAnchorRect(makeRect(anchorRect().origin.x, anchorRect().origin.y, width, height));
    centreHorizontally(nameField_.get(), width, 0);
    centreHorizontally(classNameField_.get(), width, nameField_->frame().size.height);
    centreHorizontally(imageView_.get(), width, nameField_->frame().size.height + classHeight);
    // While the item is selected, the carrier around it must follow the new size.
    if (auto* selectionFrame = as<SelectedComponentCarrier>(superview()))
        selectionFrame->updateDisplay();
    setNeedsDisplay(true);
    return true;
}

void EnterpriseObject::controlTextDidEndEditing(Notification*)
{
    Ref<OVObject> shown = object();
    OVEditingContext* context = shown ? shown->editingContext() : nullptr;
    OVEntity* entity = shown ? shown->entity() : nullptr;
    // The model is asked first whether it has the entity at all, so that the kind test is made
    // only in models that know it. For any other object the edit is dropped.
    if (!context || !context->model() || !context->model()->entityNamed(*"Contacts_File"_s) || !entity->isKindOfEntityNamed(*"Contacts_File"_s))
        return;
    // "report.pdf" is stored as "report". The object is only changed in its editing context;
    // nothing is saved here.
    shown->takeValueForKey(nameField_->stringValue()->stringByDeletingPathExtension().get(), &"name"_key);
}

void EnterpriseObject::doubleClicked() { showObjectWithObjectID(objectID_.get()); }

void EnterpriseObject::controlDoubleClicked()
{
    Ref<OVObject> shown = object();
    OVEditingContext* context = shown ? shown->editingContext() : nullptr;
    Ref<String> user = context ? context->currentUserName() : nullptr;
    // No context or no user name counts as not advanced, so the editor stays closed.
    if (!user || !context->isAdvancedUser(*user)) {
        SRLog("The relations of %@ are shown only to advanced users", objectID_.get());
        return;
    }
    // The editor is created once and kept; later clicks refresh it before it is shown. If creation
    // failed, the pointer stays null and the next click tries again.
    if (!relationsEditor_)
        relationsEditor_ = EnterpriseObjectRelationsController::initWithEnterpriseObject(*this);
    else
        relationsEditor_->updateDisplay();
    if (relationsEditor_)
        relationsEditor_->showMainWin();
}

void EnterpriseObject::controlShiftDoubleClicked()
{
    // Follows the same pattern as the relations editor: create once, refresh afterwards, show if
    // there is one.
    if (!permissionsEditor_)
        permissionsEditor_ = EnterpriseObjectPermissionsController::initWithEnterpriseObject(*this);
    else
        permissionsEditor_->displayProperties();
    if (permissionsEditor_)
        permissionsEditor_->showMainWin();
}

void EnterpriseObject::controlCommandDoubleClicked() { postForObject(ObjectBrowserViewOpenResubmitNotification); }

void EnterpriseObject::postForObject(const Key& notificationName)
{
    // The identity comes from the object just looked up, not from objectID_, so nothing is posted
    // for an object that has gone. Receivers get the item as sender and the identity under
    // "objectID".
    Ref<OVObject> shown = object();
    OVObjectID* shownID = shown ? shown->objectID() : nullptr;
    if (!shownID)
        return;
    auto userInfo = Dictionary::withEntries({{"objectID"_s, Ref<Object>(shownID)}});
    NotificationCenter::defaultCenter().postNotificationName(notificationName, this, userInfo.get());
}

unsigned EnterpriseObject::draggingSourceOperationMaskForLocal(bool)
{
    // The same operations are offered inside and outside the program, as the argument is ignored.
    // Moving is not among them, so a drag leaves the object where it is.
    return DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate;
}
