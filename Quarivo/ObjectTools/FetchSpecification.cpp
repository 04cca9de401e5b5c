/*
 * Places a saved query on the desktop as an icon over an editable title, and opens its editor on a
 * double click. An item starts either from a class or from a property list, and propertyList()
 * writes the same keys that initWithPropertyList() reads. Layout is done in updateForDesign(),
 * which makes the subviews on its first call and runs again whenever the title has been edited.
 * The editor's controller is made on demand and kept until shutdown() or the item's end.
 */
#include "Quarivo/ObjectTools/FetchSpecification.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/SelectedComponentCarrier.h"
#include "Quarivo/Desktop/IconImageView.h"
#include "Quarivo/Desktop/ObjectBrowserView.h"
#include "Quarivo/FormWindows/FormWindowServices.h"
#include "Quarivo/ObjectTools/FetchSpecificationController.h"

#include <algorithm>
#include <cmath>

// The runtime hands initWithClass: a plain Object, so the lambda casts it; an object that is no
// TXClass arrives as nullptr. doubleClicked is registered because the icon view calls it by that
// name.
DEFINE_CLASS(FetchSpecification, ObjectBrowserItem,
    c.adopts<ControlTextEditingDelegate>();
    c.method("initWithClass:", +[](FetchSpecification& self, Object* txclass) { self.initWithClass(as<TXClass>(txclass)); });
    c.method("doubleClicked", &FetchSpecification::doubleClicked););

// Makes the column titles readable by key, as if labelList were a property of the element.
DEFINE_CATEGORY(UITableViewElement, UITableViewElementBrowser,
    c.keyAccessor("labelList", +[](const UITableViewElement& element) { return labelList(element); }););

namespace {

// Only the starting height: sizeToFit() in updateForDesign() replaces it.
constexpr double queryTitleHeight = 16;

// The picture is loaded once and shared by the items. A failure is remembered too: it is logged
// once, and later calls return nullptr without trying again.
Ref<Image> sharedQueryImage()
{
    static const Ref<Image> image = [] {
        Ref<String> path = pathForResource(*"DisplayGroup"_s, &*"tiff"_s);
        Ref<Image> loaded = path ? Image::imageWithContentsOfFile(*path) : nullptr;
        if (!loaded)
            SRLog("The picture of saved queries (DisplayGroup.tiff) could not be loaded");
        return loaded;
    }();
    return image;
}

// An entry that is absent, Null or not text gives nullptr, so callers need only one test.
String* textEntry(const Dictionary& entry, const char* key) { return as<String>(nilForNull(entry.objectForKey(key))); }

void postDesktopChange(ObjectBrowserItem& item)
{
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewDidChangeNotification, item.objectBrowserView());
}

} // namespace

Ref<String> labelList(const UITableViewElement& element)
{
    auto labels = MutableArray::array();
    for (size_t index = 0; index < element.numberOfColumns(); ++index) {
        String* label = element.labelForColumnAtIndex(index);
        // A column without a label still takes its place: Name, no label and Date give "Name, ,
        // Date".
        labels->addObject(label ? label : ""_s.get());
    }
    return labels->componentsJoinedByString(*", "_s);
}

FetchSpecification::FetchSpecification() = default;

// The controller was made from a reference to this item, so it is shut down before the item goes.
FetchSpecification::~FetchSpecification()
{
    if (controller_)
        controller_->shutdown();
}

void FetchSpecification::initWithClass(TXClass* txclass)
{
    class_ = txclass;
    name_ = txclass ? txclass->name() : nullptr;
    element_ = make<UITableViewElement>();
    // An icon of 32 by 32 gives an anchor of 72 by 52. Without a picture the anchor stays as it
    // was; updateForDesign() later sets its size from the real parts.
    if (Ref<Image> icon = image())
        setAnchorRect(makeRect(0, 0, icon->size().width + 40, icon->size().height + 20));
}

// The class is stored by its primary key and looked up again in the provider's context. If there
// is no context or no such class, this is logged and the item is still set up with its name and
// qualifier; only a refusal by the base class returns false.
bool FetchSpecification::initWithPropertyList(const Dictionary* propertyList)
{
    if (!ObjectBrowserItem::initWithPropertyList(propertyList))
        return false;
    name_ = textEntry(*propertyList, "name");
    windowSizeString_ = textEntry(*propertyList, "windowSizeString");
    setQualifierString(textEntry(*propertyList, "qualifier"));
    EnterpriseObjectServiceProtocol* provider = serviceProvider();
    OVEditingContext* context = provider ? provider->editingContext() : nullptr;
    String* classId = textEntry(*propertyList, "classId");
    if (classId && context)
        class_ = as<TXClass>(context->objectWithPrimaryKey(Number::numberWithLongLong(classId->longLongValue()).get(), *"TXClass"_s).get());
    if (!class_)
        SRLog("A saved query names no class of this database: %@", classId);
    element_ = make<UITableViewElement>();
    if (auto* saved = as<Dictionary>(nilForNull(propertyList->objectForKey("element")))) {
        element_->initWithPropertyList(*saved);
        // Set after the saved list has been read, so that the item's own anchor wins over one
        // stored with the element.
        element_->setAnchorRect(anchorRect());
    }
    return updateForDesign();
}

// Values that are not set are left out, and reading takes an absent entry as null. The class id is
// written as text: 1042 becomes "1042", which initWithPropertyList() turns back into a number.
Ref<MutableDictionary> FetchSpecification::propertyList() const
{
    Ref<MutableDictionary> list = ObjectBrowserItem::propertyList();
    if (Ref<Object> classId = class_ ? nilForNull(class_->valueForKey("txclassId"_key)) : nullptr)
        list->setObjectForKey(classId->description().get(), "classId");
    if (name_)
        list->setObjectForKey(name_.get(), "name");
    if (qualifierString_)
        list->setObjectForKey(qualifierString_.get(), "qualifier");
    if (element_)
        list->setObjectForKey(element_->propertyList().get(), "element");
    if (windowSizeString_)
        list->setObjectForKey(windowSizeString_.get(), "windowSizeString");
    return list;
}

void FetchSpecification::shutdown()
{
    if (controller_)
        controller_->shutdown();
    // With the controller dropped, the next double click makes a new one.
    controller_ = nullptr;
}

Ref<String> FetchSpecification::className() const { return class_ ? class_->name() : nullptr; }

void FetchSpecification::setQualifierString(const String* text)
{
    // Empty text counts as no qualifier, so propertyList() writes no entry for it. Other text is
    // copied, so later changes to the caller's string do not reach the item.
    qualifierString_ = text && text->length() > 0 ? as<String>(text->copy()) : nullptr;
}

Ref<Image> FetchSpecification::image() { return sharedQueryImage(); }

// Creates the two subviews without placing them; updateForDesign() calls it while there is no
// title field and then sets their positions. If the picture is missing, the icon view has the size
// 0 by 0 and only the title takes up room.
void FetchSpecification::makeParts()
{
    nameField_ = make<TextField>(makeRect(0, 0, frame().size.width, queryTitleHeight));
    nameField_->setBordered(false);
    nameField_->setBezeled(false);
    nameField_->setEditable(true);
    nameField_->setSelectable(true);
    nameField_->setAlignment(CenterTextAlignment);
    nameField_->setDrawsBackground(false);
    nameField_->setDelegate(this);
    addSubview(*nameField_);
    Ref<Image> icon = image();
    const Size iconSize = icon ? icon->size() : Size {};
    imageView_ = make<IconImageView>(makeRect(0, 0, iconSize.width, iconSize.height));
    imageView_->setImage(icon.get());
    imageView_->setTarget(this);
    imageView_->setDoubleAction(Selector("doubleClicked"));
    addSubview(*imageView_);
}

// Fits the item to its parts and centres the narrower one. A title of 61 by 17 under an icon of 32
// by 32 gives a width of 61 and a height of 49; the icon's x is 29 / 2 = 14.5, floored to 14 to
// stay on a whole coordinate, and its y is 17. The origins of frame and anchor are kept.
bool FetchSpecification::updateForDesign()
{
    if (!nameField_)
        makeParts();
    nameField_->setStringValue(name_ && name_->length() > 0 ? *name_ : *"Untitled"_s);
    nameField_->sizeToFit();
    const Size title = nameField_->frame().size;
    const Size icon = imageView_->frame().size;
    const double width = std::max(title.width, icon.width);
    // The item counts upwards: the title at the bottom, the icon above it.
    nameField_->setFrameOrigin(makePoint(std::floor((width - title.width) / 2), 0));
    imageView_->setFrameOrigin(makePoint(std::floor((width - icon.width) / 2), title.height));
    setFrame(makeRect(frame().origin.x, frame().origin.y, width, icon.height + title.height));
    setAnchorRect(makeRect(anchorRect().origin.x, anchorRect().origin.y, width, icon.height + title.height));
    // If the item sits in a selection frame, that frame must follow the new size.
    if (auto* selectionFrame = as<SelectedComponentCarrier>(superview()))
        selectionFrame->updateDisplay();
    setNeedsDisplay(true);
    return true;
}

void FetchSpecification::doubleClicked()
{
    // One controller serves repeated double clicks. If it cannot be made, nothing opens and the
    // next double click tries again.
    if (!controller_)
        controller_ = FetchSpecificationController::initWithFetchSpecification(*this);
    if (controller_)
        controller_->showMainWin();
}

// Takes over the typed title, then lays the item out before the change is posted, so that
// listeners find its new size.
void FetchSpecification::controlTextDidEndEditing(Notification*)
{
    name_ = as<String>(nameField_->stringValue()->copy());
    updateForDesign();
    postDesktopChange(*this);
    // The focus is given up only once this delegate call has returned, through a timer with no
    // delay, because the field is still ending its edit here. The window is held weakly, as it may
    // be gone by then.
    Timer::scheduledTimer(0, false, [window = WeakRef<Window>(window())](Timer&) {
        if (window)
            window->makeFirstResponder(nullptr);
    });
}
