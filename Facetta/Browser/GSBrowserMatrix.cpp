/*
 * Sorts mouse-downs by modifier keys and click count into a double action, an outgoing drag or the
 * plain matrix's handling. mouseDown records the modifier state first, because the drag it may
 * start reads the Shift flag back when its operation mask is asked for. A drag begins only after
 * the mouse has moved with the button down, and only if there is a selection and the pasteboard
 * method agrees.
 */
#include "Facetta/Browser/GSBrowserMatrix.h"

#include "Facetta/Browser/GSBrowser.h"
#include "Platform/Gui/Responders/Responder.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_CLASS(GSBrowserMatrix, Matrix,
    c.adopts<DraggingSource>();
    c.keyAccessor("browser", &GSBrowserMatrix::browser););

GSBrowserMatrix::GSBrowserMatrix() = default;

GSBrowserMatrix::~GSBrowserMatrix() = default;

Browser* GSBrowserMatrix::browser() const
{
    // The walk goes outwards from this matrix, so of nested browsers the innermost is found. The
    // cast only lets a const method hold plain view pointers.
    for (View* view = const_cast<GSBrowserMatrix*>(this); view; view = view->superview()) {
        if (auto* found = as<Browser>(view))
            return found;
    }
    return nullptr;
}

void GSBrowserMatrix::mouseDown(Event* event)
{
    if (!event)
        return;
    const uint64_t flags = event->modifierFlags();
    // These three flags keep their values until the next mouse-down, so they still describe this
    // press while the drag runs.
    controlPressed_ = (flags & ControlKeyMask) != 0;
    shiftPressed_ = (flags & ShiftKeyMask) != 0;
    alternatePressed_ = (flags & AlternateKeyMask) != 0;
    const bool doubleClick = event->clickCount() >= 2;
    if ((controlPressed_ || shiftPressed_) && doubleClick) {
        // With both keys held Control wins: the argument is true and the Shift action is not
        // looked at. A third quick click has a count of 3 and sends the action again.
        sendModifiedDoubleAction(controlPressed_);
        return;
    }
    if (controlPressed_ || shiftPressed_) {
        dragSelectionAfterMouseDown(*event);
        return;
    }
    Matrix::mouseDown(event);
}

void GSBrowserMatrix::sendModifiedDoubleAction(bool control)
{
    // Only GSBrowser has these two actions, so inside a plain Browser nothing is sent.
    auto* owner = as<GSBrowser>(browser());
    if (!owner)
        return;
    Ref<Object> target(owner->target());
    std::optional<Selector> action = control ? owner->controlDoubleAction() : owner->shiftDoubleAction();
    // As actions are sent: with this matrix as the argument when the action takes one.
    if (target && action && target->respondsToSelector(*action))
        performCatchingExceptions(*target, *action, this);
}

void GSBrowserMatrix::dragSelectionAfterMouseDown(Event& mouseDown)
{
    Window* window = this->window();
    if (!window)
        return;
    // Both references last until the method returns, so neither the matrix nor the event can go
    // away during the wait or the drag.
    Ref<GSBrowserMatrix> keep(this);
    Ref<Event> keptMouseDown(&mouseDown);
    const uint64_t mask = eventMaskFromType(EventType::LeftMouseUp) | eventMaskFromType(EventType::LeftMouseDragged);
    // If the button comes up first, the press was a mere click: the method returns and the
    // selection stays as it was.
    Ref<Event> next = window->nextEventMatchingMask(mask);
    if (!next || next->type() != EventType::LeftMouseDragged)
        return;
    Browser* owner = browser();
    Matrix* selectedMatrix = owner ? owner->matrixInColumn(owner->selectedColumn()) : this;
    std::vector<Ref<Cell>> cells = selectedMatrix ? selectedMatrix->selectedCells() : std::vector<Ref<Cell>> {};
    // Without a selection there is nothing to show being dragged.
    if (cells.empty())
        return;
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::Drag));
    if (!declareTypesAndSetValuesForDraggedCells(cells, *pasteboard))
        return;
    // However many cells are selected, only the last is pictured. back() relies on the check for
    // an empty list above.
    Ref<Image> image = imageForCell(*cells.back());
    Point start = convertPointFromView(mouseDown.locationInWindow(), nullptr);
    dragImage(*image, start, Size {}, &mouseDown, *pasteboard, this, true);
}

bool GSBrowserMatrix::declareTypesAndSetValuesForDraggedCells(const std::vector<Ref<Cell>>&, Pasteboard& pasteboard)
{
    // The matrix's text is that of its selected cell.
    Cell* selected = selectedCell();
    if (!selected)
        return true;
    Ref<String> text = selected->stringValue();
    Ref<String> type = String::withUTF8(PasteboardType::String);
    pasteboard.declareTypes(*Array::withObjects({type}), this);
    pasteboard.setString(*text, *type);
    return true;
}

Ref<Image> GSBrowserMatrix::imageForCell(Cell& cell)
{
    Size size = cellSize();
    Ref<Image> image = Image::imageWithSize(size);
    image->lockFocus();
    // Gives the focus back on each way out, also when the cell's drawing throws.
    ScopeGuard unlock([&] { image->unlockFocus(); });
    Color::blueColor()->set();
    BezierPath::fillRect(makeRect(0, 0, size.width, size.height));
    cell.drawWithFrame(makeRect(0, 0, size.width, size.height), *this);
    return image;
}

unsigned GSBrowserMatrix::draggingSourceOperationMaskForLocal(bool)
{
    // Goes by the keys held at the mouse-down, not now: pressing Shift during a drag does not turn
    // link into copy. The argument is ignored, so local and outside drags get the same answer.
    return shiftPressed_ ? DragOperationCopy : DragOperationLink;
}
