/*
 * Turns mouse events on a container's item views into selection changes and drags. One entry point
 * changes the selection for a click; the other waits for the next drag or release and either
 * starts a drag or narrows the selection. The two share no state of their own, only the
 * container's selection. A drag declares its types on the drag pasteboard first, then the data is
 * written, by the display group's code and then by the drag handler, and last the image is sent
 * off.
 */
#include "Appterra/Desktop/Containers/ItemViewMouse.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Appterra/Desktop/Containers/FBContainerItemView.h"
#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Appterra/Desktop/Containers/FBContainerViewProtocols.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Collections/SRArrayAccess.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"

#include <cmath>

namespace {

const char* const objectsPboardType = "OVObjectsPboardType";
const char* const mapPresentablePboardType = "SRMapPresentableObjectPboardType";

// Business objects have no presentable object of their own any more (the accessor is retired and
// answers nil); other objects, places of a map among them, answer it by key.
Ref<Object> presentableObjectOf(Object& object)
{
    if (as<OVObject>(&object))
        return nullptr;
    // An object that does not know the key raises; caught here, it counts as having no presentable
    // object instead of ending the drag.
    try {
        return object.valueForKey("presentableObject"_key);
    } catch (const Exception&) {
        return nullptr;
    }
}

// Keeps the list free of duplicates, so a type the caller already chose keeps its place and is not
// declared twice.
void addTypeWhenMissing(MutableArray& types, const char* name)
{
    Ref<String> type = String::withUTF8(name);
    if (!types.containsObject(type.get()))
        types.addObject(type.get());
}

// The selected objects of the group as the drag carries them: their object ids' texts under
// "OVObjectsPboardType", their presentable objects (when every one has one) and the archive of
// the ids under the container's own type.
void declareDisplayGroupSelection(FBContainerView& container, OVDisplayGroup& group, Pasteboard& pasteboard, MutableArray& types)
{
    Ref<Array> selected = group.selectedObjects();
    Ref<MutableArray> represented = valueForKey(*selected, "representedObject"_key, false);
    Ref<MutableArray> presentables = MutableArray::array();
    for (const Ref<Object>& object : *represented)
        if (Ref<Object> presentable = Null::isNull(object.get()) ? nullptr : presentableObjectOf(*object); presentable && !Null::isNull(presentable.get()))
            presentables->addObject(presentable.get());
    // Nulls and objects without a presentable were skipped above, so one of them is enough to drop
    // the map type: 3 selected objects with 2 presentables compare 2 to 3. An empty selection
    // compares 0 to 0 and passes.
    const bool everyOneIsPresentable = presentables->count() == represented->count();
    addTypeWhenMissing(types, objectsPboardType);
    if (everyOneIsPresentable)
        addTypeWhenMissing(types, mapPresentablePboardType);
    // The list has to be complete by now, as the data for the types added above is written only
    // after this call.
    pasteboard.declareTypes(types, &container);

    // Objects that are not business objects, or have no id, are left out, so this list can be
    // shorter than the selection and its positions need not match it.
    Array::Elements texts;
    for (const Ref<Object>& object : *represented)
        if (auto* business = as<OVObject>(object.get()); business && business->objectID())
            texts.push_back(business->objectID()->stringRepresentation());
    pasteboard.setPropertyList(Array::withElements(std::move(texts)).get(), *String::withUTF8(objectsPboardType));
    if (everyOneIsPresentable)
        pasteboard.setData(SRSerializer::serializedObject(presentables.get()).get(), *String::withUTF8(mapPresentablePboardType));
    if (Ref<String> ownType = container.pboardType())
        pasteboard.setData(archivedObjectIDsOfObjects(*represented).get(), *ownType);
}

void dragSelectedItems(FBContainerView& container, View& view, Event& mouseDown, Event& drag, Ref<Array> chosenTypes, Image& image,
    ItemDragKind kind)
{
    if (chosenTypes->count() == 0)
        return;
    Ref<Object> handler = container.dragHandler();
    // A missing handler and one that does not adopt the protocol both end as nil here; the drag
    // then goes on without asking anyone.
    auto* dragHandler = dynamic_cast<FBContainerViewDragHandlerProtocol*>(handler.get());
    // The handler can refuse the drag. It is asked before the pasteboard is touched, so a refusal
    // leaves the earlier contents there.
    if (dragHandler && !dragHandler->beginDragOperationInContainerView(&container))
        return;
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::Drag));
    // A copy, since the group's types are added to it and the caller's array must not change.
    Ref<MutableArray> types = MutableArray::withArray(*chosenTypes);
    OVDisplayGroup* group = kind == ItemDragKind::ItemView ? container.displayGroup() : nullptr;
    if (group)
        declareDisplayGroupSelection(container, *group, *pasteboard, *types);
    else
        pasteboard->declareTypes(*types, &container);
    // Runs after the declaration, so the handler gets the full list, including types added for the
    // group, and can write over the data set so far.
    if (dragHandler) {
        if (kind == ItemDragKind::ItemView)
            dragHandler->pasteboardProvideDataForTypesItemView(pasteboard.get(), types.get(), &view);
        else
            dragHandler->pasteboardProvideDataForTypes(pasteboard.get(), types.get());
    }
    Point pointer = view.convertPointFromView(drag.locationInWindow(), nullptr);
    Point start = view.convertPointFromView(mouseDown.locationInWindow(), nullptr);
    Size imageSize = image.size();
    // Centres the image on the pointer in whole steps: pointer (200, 150) with an image of 33 by
    // 20 gives (200 - 16, 150 - 10), that is (184, 140).
    Point at = makePoint(pointer.x - std::trunc(imageSize.width / 2), pointer.y - std::trunc(imageSize.height / 2));
    // The way moved since the press: from (195, 148) to (200, 150) it is 5 by 2.
    Size offset {pointer.x - start.x, pointer.y - start.y};
    view.dragImage(image, at, offset, &mouseDown, *pasteboard, &view, true);
}

} // namespace

void selectItemViewForClick(FBContainerView& container, FBContainerItemView& itemView, uint64_t modifierFlags)
{
    const bool shift = (modifierFlags & ShiftKeyMask) != 0;
    if (!itemView.isSelected()) {
        // With two items selected, a plain click gives false and a Shift click true; a container
        // that takes only one item gets false in both cases.
        const bool extend = (shift || container.numberOfSelectedItems() == 0) && container.allowsMultipleSelection();
        container.selectItemView(itemView, extend);
        return;
    }
    // A plain click on a selected item changes nothing yet, so several selected items can still be
    // dragged together; trackItemDragOrRelease narrows the selection if the button is released
    // instead.
    if (!shift)
        return;
    const bool onlySelected = container.numberOfSelectedItems() == 1;
    if (onlySelected && !container.allowsEmptySelection())
        return;
    container.deselectItemView(itemView);
}

void trackItemDragOrRelease(FBContainerView& container, View& view, Event& mouseDown, Ref<Array> types, Image& dragImage,
    ItemDragKind kind)
{
    Window* window = view.window();
    if (!window)
        return;
    // Handling the event or the drag may drop the last other reference to either object, so both
    // are held until this function returns.
    Ref<FBContainerView> keptContainer(&container);
    Ref<View> keptView(&view);
    // Without the dragged type in the mask, pointer moves do not match and the wait lasts until
    // the release.
    uint64_t mask = eventMaskFromType(EventType::LeftMouseUp);
    if (container.draggingEnabled())
        mask |= eventMaskFromType(EventType::LeftMouseDragged);
    Ref<Event> next = window->nextEventMatchingMask(mask);
    if (!next)
        return;
    if (next->type() == EventType::LeftMouseDragged) {
        dragSelectedItems(container, view, mouseDown, *next, std::move(types), dragImage, kind);
        return;
    }
    // The view may lie inside an item view, so the item it belongs to is looked up; without one
    // the selection stays as it is.
    FBContainerItemView* itemView = container.itemViewOfSubview(&view);
    // Shift is read from the press, not from the release, so letting the key go early does not
    // collapse an extended selection.
    if (itemView && !(mouseDown.modifierFlags() & ShiftKeyMask) && container.numberOfSelectedItems() >= 2)
        container.selectItemView(*itemView, false);
}
