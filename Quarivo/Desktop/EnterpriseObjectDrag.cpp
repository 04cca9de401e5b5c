// The drag of an object item's object to other views and programs.

#include "Quarivo/Desktop/EnterpriseObject.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormViews/Quarivo.h"

#include <cmath>

namespace {

// Both ends of the wait are in the mask: a drag event starts the drag, a button release ends the
// wait without one.
constexpr uint64_t itemDragMask = eventMaskFromType(EventType::LeftMouseUp) | eventMaskFromType(EventType::LeftMouseDragged);

Ref<Image> objectDragImage(bool several)
{
    static const Ref<Image> single = Quarivo::tiffImageNamed("SingleObject");
    static const Ref<Image> multiple = Quarivo::tiffImageNamed("MultipleObjects");
    return several ? multiple : single;
}

} // namespace

void EnterpriseObject::initiateObjectDragIfAppropriate(Event* event)
{
    // The wait for the next event and the drag itself can let other code run, so this reference
    // holds the item until the method returns.
    Ref<EnterpriseObject> keep(this);
    Ref<Window> shownIn(window());
    if (!event || !shownIn)
        return;
    // Taken before the wait, in the item's own coordinates, because the drag offset at the end is
    // measured from here.
    const Point start = convertPointFromView(event->locationInWindow(), nullptr);
    shownIn->makeFirstResponder(this);
    Ref<Event> next = shownIn->nextEventMatchingMask(itemDragMask);
    // A release that comes first means a plain click; the pasteboard has not been touched by then.
    if (!next || next->type() != EventType::LeftMouseDragged)
        return;
    Ref<OVObject> shown = object();
    // The dragged object is the one that the item's object represents; without it or its ID no
    // drag starts.
    auto* represented = shown ? as<OVObject>(nilForNull(shown->representedObject()).get()) : nullptr;
    OVObjectID* representedID = represented ? represented->objectID() : nullptr;
    if (!representedID)
        return;
    Ref<OVObject> dragged(represented);
    auto ids = Array::withObjects({Ref<Object>(representedID)});
    auto idTexts = Array::withObjects({representedID->stringRepresentation()});
    Ref<Object> presentable = nilForNull(dragged->valueForKey(*"presentableObject"_s));

    auto types = MutableArray::array();
    types->addObject("OVObjectsPboardType"_s.get());
    OVEntity* entity = dragged->entity();
    // An entity without a name gives no type of its own. The same check guards the declaring and
    // the filling, so the two agree.
    Ref<String> entityType = entity && entity->name() ? pboardTypeForEntity(*entity->name()) : nullptr;
    if (entityType)
        types->addObject(entityType.get());
    if (presentable)
        types->addObject("SRMapPresentableObjectPboardType"_s.get());
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::Drag));
    // The types are declared before any data is set, since declaring starts the pasteboard's new
    // contents.
    pasteboard->declareTypes(*types, this);
    pasteboard->setPropertyList(idTexts.get(), *"OVObjectsPboardType"_s);
    if (entityType)
        pasteboard->setData(SRSerializer::serializedObject(ids.get()).get(), *entityType);
    if (presentable)
        pasteboard->setData(SRSerializer::serializedObject(Array::withObjects({presentable}).get()).get(), *"SRMapPresentableObjectPboardType"_s);

    Ref<Image> picture = objectDragImage(ids->count() > 1);
    if (!picture)
        return;
    const Point current = convertPointFromView(next->locationInWindow(), nullptr);
    const Size size = picture->size();
    // Centres the picture on the pointer and rounds down to whole units: a pointer at x 100.5 and
    // a width of 32 give 84.5, so 84.
    const Point at = makePoint(std::floor(current.x - size.width / 2), std::floor(current.y - size.height / 2));
    // A press at (10, 10) and a drag event at (13, 12) give the offset (3, 2).
    dragImage(*picture, at, makeSize(current.x - start.x, current.y - start.y), next.get(), *pasteboard, this, true);
}
