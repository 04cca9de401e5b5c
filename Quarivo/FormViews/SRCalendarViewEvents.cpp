// Mouse actions on the calendar: double clicks, Control drags (move) and Shift drags (duplicate)
// of entries, and drops of dragged entries on a day.

#include "Quarivo/FormViews/SRCalendarView.h"

#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/FormViews/SRCalendarViewDataSourceProtocol.h"

#include <cmath>

namespace {

// The pasteboard type alone tells a move from a duplicate: a drag writes one of the two, and the
// drop posts a different notification for each.
constexpr const char* movedEntriesType = "OVObjectsPboardType";
constexpr const char* duplicatedEntriesType = "OVObjectsDuplicatedPboardType";

// The image a dragged entry shows: the engine's "SingleObject", a blank square without it.
Ref<Image> calendarDragImage()
{
    // Looked up once per process; the blank image, too, is kept for later drags.
    static Ref<Image> image = [] {
        Ref<Image> found = Quarivo::tiffImageNamed("SingleObject");
        return found ? found : Image::imageWithSize(Size {32, 32});
    }();
    return image;
}

Ref<String> yesOrNo(uint64_t flags, uint64_t mask) { return (flags & mask) ? "YES"_s : "NO"_s; }

// Posts the notification once for each object identity the pasteboard holds under the type.
void postDroppedEntries(Pasteboard& pasteboard, const char* type, const Key& name, Object& view, Date& date)
{
    // A drag from this view writes one of the two types, so the call for the other finds no array
    // and posts nothing.
    Ref<Object> propertyList = pasteboard.propertyListForType(*String::withUTF8(type));
    auto* texts = as<Array>(propertyList.get());
    if (!texts)
        return;
    for (const Ref<Object>& text : *texts) {
        Ref<OVObjectID> objectID = OVObjectID::objectIDWithStringRepresentation(as<String>(text.get()));
        if (!objectID)
            continue;
        Ref<Dictionary> userInfo = Dictionary::withEntries({{"representedObject"_s, objectID}, {"date"_s, Ref<Object>(&date)}});
        NotificationCenter::defaultCenter().postNotificationName(name, &view, userInfo.get());
    }
}

} // namespace

// The double click is tested first, so with Control or Shift held it still counts as a click and
// not as a drag. With both keys held Control wins: duplicate is then false and the entry is moved.
void SRCalendarView::mouseDown(Event* event)
{
    const Point point = convertPointFromView(event->locationInWindow(), nullptr);
    const uint64_t flags = event->modifierFlags();
    if (event->clickCount() == 2) {
        postClick(point, flags);
        return;
    }
    if (flags & (ControlKeyMask | ShiftKeyMask)) {
        dragEntry(point, *event, !(flags & ControlKeyMask));
        return;
    }
    GSImageView::mouseDown(event);
}

// Entries are asked before days because they lie on top of the cells. In week mode the date of a
// day click can also carry the time of day at the point.
void SRCalendarView::postClick(Point point, uint64_t flags)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (Object* entry = representedObjectAtLocation(point)) {
        Ref<Dictionary> userInfo = Dictionary::withEntries({
            {"representedObject"_s, Ref<Object>(entry)},
            {"shiftPressed"_s, yesOrNo(flags, ShiftKeyMask)},
            {"controlPressed"_s, yesOrNo(flags, ControlKeyMask)},
            {"commandPressed"_s, yesOrNo(flags, CommandKeyMask)},
        });
        center.postNotificationName(SRCalendarViewEventClickedNotification, this, userInfo.get());
        return;
    }
    if (Ref<Date> date = dateOfCellObjectAtLocation(point)) {
        Ref<Dictionary> userInfo = Dictionary::withEntries({{"date"_s, date}});
        center.postNotificationName(SRCalendarViewDayClickedNotification, this, userInfo.get());
    }
}

// Waits for the next event to tell a drag from a click: a mouse-up ends it without effect. The
// entry is looked up where the button went down, as the pointer may have left it since, and must
// be an object identity to be dragged.
void SRCalendarView::dragEntry(Point point, Event& mouseDown, bool duplicate)
{
    Window* window = this->window();
    if (!window)
        return;
    constexpr uint64_t upOrDrag = eventMaskFromType(EventType::LeftMouseUp) | eventMaskFromType(EventType::LeftMouseDragged);
    Ref<Event> next = window->nextEventMatchingMask(upOrDrag);
    if (!next || next->type() != EventType::LeftMouseDragged)
        return;
    Ref<Object> entry(representedObjectAtLocation(point));
    auto* objectID = as<OVObjectID>(entry.get());
    if (!objectID)
        return;
    // The data source can refuse a move; a duplicate starts without asking. With no live data
    // source the move goes ahead.
    if (!duplicate) {
        SRCalendarViewDataSourceProtocol* source = liveDataSource();
        if (source && !source->allowDragOfEventWithObjectID(entry.get())) {
            Application::beep();
            return;
        }
    }
    const char* type = duplicate ? duplicatedEntriesType : movedEntriesType;
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::Drag));
    pasteboard->declareTypes(*Array::withObjects({String::withUTF8(type)}), this);
    // The identity travels as text in a one-element array, the form that postDroppedEntries reads
    // back. The type has to be declared before its data is set.
    pasteboard->setPropertyList(Array::withObjects({objectID->stringRepresentation()}).get(), *String::withUTF8(type));

    Ref<Image> image = calendarDragImage();
    const Point pointer = convertPointFromView(next->locationInWindow(), nullptr);
    const Size imageSize = image->size();
    // Centres the image on the pointer, with halves cut to whole points: an image 33 wide is
    // shifted by 16.
    const Point at = makePoint(pointer.x - std::trunc(imageSize.width / 2), pointer.y - std::trunc(imageSize.height / 2));
    const Size offset {pointer.x - point.x, pointer.y - point.y};
    dragImage(*image, at, offset, next.get(), *pasteboard, this, true);
}

// The answer is the same inside and outside the program; draggingEntered is what turns foreign
// drags away.
unsigned SRCalendarView::draggingSourceOperationMaskForLocal(bool)
{
    return DragOperationCopy | DragOperationLink | DragOperationGeneric;
}

unsigned SRCalendarView::draggingEntered(DraggingInfo* info)
{
    // Object identities are this process's own: a drag from another program names nothing here.
    if (!info || !info->draggingSource())
        return DragOperationNone;
    return DragOperationCopy | DragOperationLink | DragOperationGeneric;
}

// Tells whether the pasteboard holds a type the view takes and changes nothing itself; the
// notifications follow in concludeDragOperation.
bool SRCalendarView::performDragOperation(DraggingInfo* info)
{
    if (!info || !info->draggingSource())
        return false;
    Pasteboard* pasteboard = info->draggingPasteboard();
    return pasteboard && pasteboard->availableTypeFromArray(*pboardTypes());
}

void SRCalendarView::concludeDragOperation(DraggingInfo* info)
{
    if (!info || !info->draggingSource() || !info->draggingPasteboard())
        return;
    // A drop outside the day cells posts nothing. In week mode the date can include the quarter
    // hour under the pointer, so the drop then names a time as well.
    Ref<Date> date = dateOfCellObjectAtLocation(convertPointFromView(info->draggingLocation(), nullptr));
    if (!date)
        return;
    Pasteboard& pasteboard = *info->draggingPasteboard();
    postDroppedEntries(pasteboard, movedEntriesType, SRCalendarViewEventDraggedNotification, *this, *date);
    postDroppedEntries(pasteboard, duplicatedEntriesType, SRCalendarViewEventDuplicatedNotification, *this, *date);
}
