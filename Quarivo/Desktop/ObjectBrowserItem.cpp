/*
 * Restores desktop items from saved property lists, writes them back, and routes clicks on an item
 * to the desktop view above it. Restoring finds the class by name, makes an instance, hands it its
 * provider and then calls initWithPropertyList, which needs an image before it settles the frame.
 * Selection has no flag of its own: an item counts as selected exactly while its superview is a
 * SelectedComponentCarrier, so selecting changes the view tree. The saved place is anchorRect_,
 * separate from the view's frame, and whoever moves one has to move the other.
 */
#include "Quarivo/Desktop/ObjectBrowserItem.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Events/Event.h"
#include "Quarivo/CarrierForms/CarrierOrderings.h"
#include "Quarivo/CarrierForms/SelectedComponentCarrier.h"
#include "Quarivo/Desktop/ObjectBrowserView.h"
#include "Quarivo/FormWindows/FormWindowServices.h"

#include <cmath>

DEFINE_NOTIFICATION_NAME(ObjectBrowserViewOpenViewerNotification);

DEFINE_CLASS(ObjectBrowserItem, View,
    c.method("delete:", &ObjectBrowserItem::deleteSelection););

namespace {

// The class-wide slot is returned by reference so that the static setter and getter share it. It
// is a plain pointer that starts null, so whoever installs a provider must reset it before that
// provider goes.
EnterpriseObjectServiceProtocol*& sharedItemServiceProvider()
{
    static EnterpriseObjectServiceProtocol* provider = nullptr;
    return provider;
}

// The isfinite tests are needed besides the size limits, because an infinite width would pass ">=
// 1" and an infinite origin has no limit to fail.
bool isUsableFrame(const Rect& frame)
{
    return std::isfinite(frame.origin.x) && std::isfinite(frame.origin.y) && std::isfinite(frame.size.width)
        && std::isfinite(frame.size.height) && frame.size.width >= 1 && frame.size.height >= 1;
}

} // namespace

ObjectBrowserItem::ObjectBrowserItem() = default;

ObjectBrowserItem::~ObjectBrowserItem() = default;

void ObjectBrowserItem::setServiceProvider(EnterpriseObjectServiceProtocol* provider) { sharedItemServiceProvider() = provider; }

EnterpriseObjectServiceProtocol* ObjectBrowserItem::classServiceProvider() { return sharedItemServiceProvider(); }

void ObjectBrowserItem::setItemServiceProvider(Object* provider)
{
    if (provider && !dynamic_cast<EnterpriseObjectServiceProtocol*>(provider)) {
        SRLog("%s is no service provider of desktop items: refused", provider->className());
        // A refused object becomes null, which also clears an earlier own provider, so the item
        // falls back to the class-wide one.
        provider = nullptr;
    }
    serviceProvider_ = provider;
}

EnterpriseObjectServiceProtocol* ObjectBrowserItem::serviceProvider() const
{
    // The weak reference stores a plain Object, so the interface is recovered by a cast at each
    // call. When the own provider is gone, the cast yields null and the class-wide one answers.
    if (auto* own = dynamic_cast<EnterpriseObjectServiceProtocol*>(serviceProvider_.get()))
        return own;
    return classServiceProvider();
}

Ref<ObjectBrowserItem> ObjectBrowserItem::objectBrowserItemForPropertyList(Object* propertyList, Object* provider)
{
    auto* entry = as<Dictionary>(propertyList);
    auto* className = entry ? as<String>(nilForNull(entry->objectForKey("class"))) : nullptr;
    const Class* itemClass = className ? Class::named(className->utf8()) : nullptr;
    // The name comes from saved data and may be anything, so the class must exist, belong to this
    // family and be constructible before createInstance is called.
    if (!itemClass || !itemClass->isSubclassOf(staticClass()) || !itemClass->hasFactory()) {
        SRLog("A desktop entry names no kind of desktop item: %@", propertyList);
        return nullptr;
    }
    Ref<ObjectBrowserItem> item(as<ObjectBrowserItem>(itemClass->createInstance().get()));
    // The provider goes in before initWithPropertyList so that an override can already reach its
    // services while reading its keys.
    if (item && provider)
        item->setItemServiceProvider(provider);
    if (!item || !item->initWithPropertyList(entry))
        return nullptr;
    return item;
}

bool ObjectBrowserItem::initWithPropertyList(const Dictionary* propertyList)
{
    // The base image() returns null, so a kind that does not override it cannot be initialised.
    Ref<Image> picture = image();
    if (!picture) {
        SRLog("A desktop item of %s has no image", className());
        return false;
    }
    Object* frameValue = propertyList ? nilForNull(propertyList->objectForKey("frame")) : nullptr;
    // An image of 32 by 32 gives a default rectangle of 72 by 52 at (0, 0).
    Rect anchor = makeRect(0, 0, picture->size().width + 40, picture->size().height + 20);
    if (frameValue) {
        auto* frameText = as<String>(frameValue);
        // A "frame" that is not a string becomes an empty rectangle, whose width of 0 fails the
        // check below, so the entry is rejected instead of getting the default place.
        anchor = frameText ? rectFromText(*frameText) : Rect {};
    }
    if (propertyList && !isUsableFrame(anchor)) {
        SRLog("A desktop entry with an unusable frame is left out: %@", frameValue);
        return false;
    }
    anchorRect_ = anchor;
    setFrame(anchor);
    return true;
}

Ref<MutableDictionary> ObjectBrowserItem::propertyList() const
{
    auto list = MutableDictionary::dictionary();
    // This name is what objectBrowserItemForPropertyList looks up again, so renaming a class makes
    // its older entries unrestorable.
    list->setObjectForKey(String::withUTF8(className()).get(), "class");
    list->setObjectForKey(textFromRect(anchorRect_).get(), "frame");
    return list;
}

void ObjectBrowserItem::deleteSelection(Object* sender)
{
    if (Ref<ObjectBrowserView> view = objectBrowserView())
        view->deleteSelection(sender);
}

ObjectBrowserView* ObjectBrowserItem::objectBrowserView() const
{
    // The search climbs the whole chain because a selected item is not a direct subview of the
    // desktop: its selection frame lies between them.
    for (View* view = superview(); view; view = view->superview())
        if (auto* desktop = as<ObjectBrowserView>(view))
            return desktop;
    return nullptr;
}

View* ObjectBrowserItem::trackingView()
{
    if (auto* selectionFrame = as<SelectedComponentCarrier>(superview()))
        return selectionFrame;
    return this;
}

bool ObjectBrowserItem::isSelected() const { return as<SelectedComponentCarrier>(superview()) != nullptr; }

void ObjectBrowserItem::setSelected(bool selected)
{
    if (selected == isSelected())
        return;
    // Changing the selection moves the item between parent views, so this reference keeps it alive
    // while neither may hold it.
    Ref<ObjectBrowserItem> keep(this);
    if (!selected) {
        // The cast cannot give null here: the early return has established that the item is
        // selected.
        as<SelectedComponentCarrier>(superview())->goAway();
        return;
    }
    // The present parent is fetched before the frame is made, since wrapping the item changes its
    // superview. An item without a parent stays unselected.
    Ref<View> surface(superview());
    if (!surface)
        return;
    surface->addSubview(*make<SelectedComponentCarrier>(*this));
}

void ObjectBrowserItem::mouseDown(Event* event)
{
    Ref<ObjectBrowserItem> keep(this);
    Ref<ObjectBrowserView> view(objectBrowserView());
    const uint64_t flags = event ? event->modifierFlags() : 0;
    // The test for both keys must come first, or the Control branch would take the combined
    // gesture. Without a desktop view the combination does nothing and does not turn into a drag.
    if ((flags & ControlKeyMask) && (flags & ShiftKeyMask)) {
        if (view)
            view->rubberbandWithEvent(event, *this);
    } else if (flags & ControlKeyMask) {
        initiateObjectDragIfAppropriate(event);
    } else if (flags & ShiftKeyMask) {
        if (!view)
            return;
        if (view->isObjectSelected(this))
            view->deselectObject(this);
        else
            view->selectObject(this, true);
        view->setNeedsDisplay(true);
    } else if (view) {
        view->startTrackingObjectBrowserItem(*this, event);
    }
}

ComparisonResult ObjectBrowserItem::compareHorizontalPosition(const ObjectBrowserItem& other) const
{
    // Anchors are compared instead of view frames, because the frame of a selected item no longer
    // tells its place on the desktop.
    return comparePositions(anchorRect_.origin.x, other.anchorRect_.origin.x);
}

ComparisonResult ObjectBrowserItem::compareVerticalPosition(const ObjectBrowserItem& other) const
{
    return comparePositions(anchorRect_.origin.y, other.anchorRect_.origin.y);
}

ComparisonResult ObjectBrowserItem::compareVerticalThenHorizontalPosition(const ObjectBrowserItem& other) const
{
    return compareRows(anchorRect_, other.anchorRect_, significantVerticalDistance);
}

void ObjectBrowserItem::showObjectWithObjectID(OVObjectID* objectID)
{
    if (!objectID)
        return;
    auto userInfo = Dictionary::withEntries({{"objectID"_s, Ref<Object>(objectID)}});
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewOpenViewerNotification, this, userInfo.get());
}
