/*
 * A table view that adds stored column widths, drags of the selection, modified double clicks and
 * deletion with an optional question. A mouse down passes through beginClick, which posts it and
 * reads its modifiers and place, and then goes to a double click handler, to TableView or to
 * trackControlDrag, which waits for the next mouse event and starts a drag or narrows the
 * selection. The delegate names the pasteboard types, provides their data and deletes the rows.
 * activatingClick_ carries one fact from acceptsFirstMouse to the mouse down after it.
 */
#include "Appterra/Desktop/Tables/FBTableView.h"

#include "Appterra/Framework/AppterraResources.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"

#include <cmath>
#include <string_view>
#include <vector>

// These are posted with the table as object. The mouse down carries no user info, the double click
// carries the pressed modifiers, and the right button's two carry the event.
DEFINE_NOTIFICATION_NAME(SRTableViewMouseDownNotificationName);
DEFINE_NOTIFICATION_NAME(SRTableViewDoubleClickedNotificationName);
DEFINE_NOTIFICATION_NAME(SRTableViewRightMouseDownNotificationName);
DEFINE_NOTIFICATION_NAME(SRTableViewRightMouseUpNotificationName);

// Senders by selector find a method under its string, which may differ from the C++ name:
// "delete:" reaches deleteRows, and "mouseDown_macosx_10_2:" reaches mouseDownForEveryClick.
DEFINE_CLASS(FBTableView, TableView,
    c.adopts<PasteboardOwner>();
    c.adopts<TableViewDataSource>();
    c.method("recordTableColumnWidths", &FBTableView::recordTableColumnWidths);
    c.method("setAutosaveName:", &FBTableView::setAutosaveName);
    c.keyAccessor("autosaveName", &FBTableView::autosaveName);
    c.method("setDraggingEnabled:", &FBTableView::setDraggingEnabled);
    c.keyAccessor("draggingEnabled", &FBTableView::draggingEnabled);
    c.method("setDroppingEnabled:", &FBTableView::setDroppingEnabled);
    c.keyAccessor("droppingEnabled", &FBTableView::droppingEnabled);
    c.method("setAllowsDeletion:", &FBTableView::setAllowsDeletion);
    c.keyAccessor("allowsDeletion", &FBTableView::allowsDeletion);
    c.method("setConfirmDeletion:", &FBTableView::setConfirmDeletion);
    c.keyAccessor("confirmDeletion", &FBTableView::confirmDeletion);
    c.method("setSuppressAlteredDragBehaviour:", &FBTableView::setSuppressAlteredDragBehaviour);
    c.method("setExtendSelection:", &FBTableView::setExtendSelection);
    c.method("setModifierActionTarget:", &FBTableView::setModifierActionTarget);
    c.keyAccessor("modifierActionTarget", &FBTableView::modifierActionTarget);
    c.method("handleDoubleClickControlPressed:shiftPressed:", &FBTableView::handleDoubleClickControlPressedShiftPressed);
    c.method("handleDoubleClickControlPressed:shiftPressed:commandPressed:",
        &FBTableView::handleDoubleClickControlPressedShiftPressedCommandPressed);
    c.method("mouseDown_macosx_10_2:", &FBTableView::mouseDownForEveryClick);
    c.method("delete:", &FBTableView::deleteRows););

namespace {

// Whether a click with these flags extends the selection (Command or Shift).
bool extendsSelection(uint64_t flags)
{
    return (flags & (CommandKeyMask | ShiftKeyMask)) != 0;
}

// The drag image resource of the kit; a blank square when the resources do not have it.
Ref<Image> dragImageNamed(const char* name)
{
    static Ref<Image> single;
    static Ref<Image> multiple;
    // There are two slots, and a name other than SingleObject uses the second, so a third image
    // needs a slot of its own.
    Ref<Image>& cached = std::string_view(name) == "SingleObject" ? single : multiple;
    if (cached)
        return cached;
    if (Ref<Bundle> bundle = resourcesBundleForKey(appterraProjectKey())) {
        if (Ref<String> path = bundle->pathForResource(*String::withUTF8(name), &*"tiff"_s))
            cached = Image::imageWithContentsOfFile(*path);
    }
    // The blank square is cached too, so a missing resource is not searched for again at the next
    // drag.
    if (!cached)
        cached = Image::imageWithSize(Size {32, 32});
    return cached;
}

// Null can mean that the selector was not sent or that it returned nothing; the result does not
// tell which.
Ref<Object> performIfAnswered(Object* receiver, const Selector& selector)
{
    if (!receiver || !receiver->respondsToSelector(selector))
        return nullptr;
    return receiver->perform(selector);
}

} // namespace

FBTableView::FBTableView()
    : FBTableView(Rect {})
{
}

FBTableView::FBTableView(Rect frame)
    : TableView(frame)
{
}

FBTableView::~FBTableView() = default;

// Column widths.

void FBTableView::awakeFromSleep()
{
    sizeLastColumnToFit();
}

void FBTableView::powerdown()
{
    recordTableColumnWidths();
}

void FBTableView::setAutosaveName(const String* name)
{
    // A copy, so that a later change to a mutable string cannot move the key under which the
    // widths are stored.
    tableIdent_ = name ? static_cast<String*>(name->copy().get()) : nullptr;
}

// Stores an array with one dictionary per column, in the table's column order, under the autosave
// name. Without a name there is no key to store under, and the call ends with a warning.
void FBTableView::recordTableColumnWidths()
{
    if (!tableIdent_ || tableIdent_->length() == 0) {
        SRLog("Warning: No autosaveName for %@", this);
        return;
    }
    Array::Elements columns;
    for (const auto& column : tableColumns()) {
        auto entry = MutableDictionary::dictionary();
        // Written as text with six decimals: 120.5 becomes "120.500000", which
        // storedTableColumnWidths parses back.
        entry->setObjectForKey(String::format("%f", column->width()).get(), "width");
        // A column without an identifier is stored with its width alone, and the reader passes
        // over it because nothing tells which column it belongs to.
        if (Object* identifier = column->identifier())
            entry->setObjectForKey(identifier, "key");
        columns.push_back(entry);
    }
    UserDefaults::standardUserDefaults().setObjectForKey(Array::withElements(std::move(columns)).get(), *tableIdent_);
}

// Reads what recordTableColumnWidths wrote, and also takes widths stored as numbers. Nothing
// stored, or something that is no array, gives an empty list; an unusable entry is skipped and the
// others still count.
std::vector<std::pair<Ref<String>, double>> FBTableView::storedTableColumnWidths(const String& autosaveName)
{
    std::vector<std::pair<Ref<String>, double>> widths;
    auto* entries = as<Array>(UserDefaults::standardUserDefaults().objectForKey(autosaveName).get());
    for (const auto& element : entries ? entries->elements() : Array::Elements {}) {
        auto* entry = as<Dictionary>(element.get());
        auto* key = entry ? as<String>(entry->objectForKey("key")) : nullptr;
        Object* stored = entry ? entry->objectForKey("width") : nullptr;
        double width = 0;
        if (auto* text = as<String>(stored))
            width = text->doubleValue();
        else if (auto* number = as<Number>(stored))
            width = number->doubleValue();
        // Text that is no number parses as 0 and is dropped here, as are negative and infinite
        // widths, so callers get widths they can set directly.
        if (key && std::isfinite(width) && width > 0)
            widths.emplace_back(Ref<String>(key), width);
    }
    return widths;
}

// Dragging and dropping.

void FBTableView::setDroppingEnabled(bool enabled)
{
    // The accepted types are read at this moment; if they change later, the table has to be
    // registered again. setDropHandler works on the same registration, so the later of the two
    // calls decides it.
    droppingEnabled_ = enabled;
    if (enabled)
        registerForDraggedTypes(*acceptedPboardTypes());
    else
        unregisterDraggedTypes();
}

// A handler of the wrong kind is refused and the previous one stays. Null passes the test and
// clears the handler, after which dragSelectedObjects starts drags without asking.
void FBTableView::setDragHandler(Object* handler)
{
    if (handler && !dynamic_cast<FBTableViewDragHandlerProtocol*>(handler)) {
        SRLog("%@ does not adopt FBTableViewDragHandlerProtocol and is not set as drag handler", handler);
        return;
    }
    dragHandler_ = handler;
}

void FBTableView::setDropHandler(Object* handler)
{
    dropHandler_ = handler;
    if (handler)
        registerForDraggedTypes(*acceptedPboardTypes());
    else
        unregisterDraggedTypes();
}

// An empty list is not handed on, so it leaves an earlier registration standing; use
// unregisterDraggedTypes to end one.
void FBTableView::registerForDraggedTypes(const Array& types)
{
    if (types.count() > 0)
        TableView::registerForDraggedTypes(types);
}

// An empty array, not null, stands for a table with nothing to drag, so dragSelectedObjects can
// test the count directly.
Ref<Array> FBTableView::pboardTypes() const
{
    // Keeps the delegate alive through the call, in case its own code replaces it.
    Ref<Object> keep(delegate());
    FBTableViewEditingDelegate* editing = editingDelegate();
    Ref<Array> types = editing ? editing->pboardTypes() : nullptr;
    return types ? types : Array::array();
}

// Null both without a delegate and with one that does not adopt the protocol, so callers need one
// test.
FBTableViewEditingDelegate* FBTableView::editingDelegate() const { return dynamic_cast<FBTableViewEditingDelegate*>(delegate()); }

// dragSelectedObjects declares the table as the pasteboard's owner, so the request for the data
// comes here and is passed to the delegate. A delegate that is no pasteboard owner is not asked.
void FBTableView::pasteboardProvideDataForType(Pasteboard* pasteboard, String* type)
{
    if (auto* owner = dynamic_cast<PasteboardOwner*>(delegate())) {
        Ref<Object> keep(delegate());
        owner->pasteboardProvideDataForType(pasteboard, type);
    }
}

// Several selected rows get the kit's image for many objects. Otherwise the image of the first
// column's data cell is preferred, and the kit's single one is used when that cell has none.
Ref<Image> FBTableView::dragImage() const
{
    if (numberOfSelectedRows() > 1)
        return dragImageNamed("MultipleObjects");
    if (numberOfColumns() > 0) {
        if (Cell* cell = tableColumns().front()->dataCell(); cell && cell->image())
            return Ref<Image>(cell->image());
    }
    return dragImageNamed("SingleObject");
}

void FBTableView::setDataCellForColumnAtIndex(Cell* cell, long index)
{
    // An index outside the columns is ignored.
    if (index >= 0 && index < numberOfColumns())
        tableColumns()[static_cast<size_t>(index)]->setDataCell(cell);
}

unsigned FBTableView::draggingSourceOperationMaskForLocal(bool)
{
    return DragOperationCopy;
}

// The row and the operation play no part in this answer. Whether a drop is taken is settled in
// tableViewAcceptDropRowDropOperation, which declines in this class.
unsigned FBTableView::tableViewValidateDropProposedRowProposedDropOperation(TableView*, DraggingInfo*, long, int)
{
    return DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate;
}

bool FBTableView::tableViewAcceptDropRowDropOperation(TableView*, DraggingInfo*, long, int)
{
    return false;
}

// Settings.

Object* FBTableView::modifierActionTarget() const
{
    // Modified double clicks go to the table's own target unless another was set for them.
    Object* explicitTarget = modifierActionTarget_.get();
    return explicitTarget ? explicitTarget : target();
}

void FBTableView::setExtendSelection(bool extend)
{
    SRLog("%@ setExtendSelection: %d", this, extend ? 1 : 0);
}

bool FBTableView::acceptsFirstMouse(Event*)
{
    // Asked only for the click that activates the window, just before it is handed over.
    activatingClick_ = true;
    // Answering true lets the activating click through to the mouse down, which clears the flag
    // again.
    return true;
}

// Clicks.

void FBTableView::postNotification(const Key& name, Dictionary* userInfo)
{
    NotificationCenter::defaultCenter().postNotificationName(name, this, userInfo);
}

void FBTableView::handleDoubleClickControlPressedShiftPressed(bool control, bool shift)
{
    handleDoubleClickControlPressedShiftPressedCommandPressed(control, shift, false);
}

// Command suppresses the modifier actions and leaves the notification alone. Without it, Control
// and Shift together send the control-shift action and not the shift action, Shift alone sends the
// shift action, and Control alone sends none. The notification follows in all these cases.
void FBTableView::handleDoubleClickControlPressedShiftPressedCommandPressed(bool control, bool shift, bool command)
{
    // The actions may drop the last reference to the table, which is still needed for the
    // notification at the end.
    Ref<FBTableView> keep(this);
    if (!command) {
        Ref<Object> receiver(modifierActionTarget());
        const std::vector<Ref<Object>> sender {Ref<Object>(this)};
        if (control && shift) {
            if (controlShiftDoubleAction_ && receiver && receiver->respondsToSelector(*controlShiftDoubleAction_))
                receiver->perform(*controlShiftDoubleAction_, sender);
        } else if (shift && shiftDoubleAction_ && receiver && receiver->respondsToSelector(*shiftDoubleAction_)) {
            receiver->perform(*shiftDoubleAction_, sender);
        }
        // Sent to the table's target and not to modifierActionTarget, in addition to the
        // control-shift action above.
        if (control && shift)
            performIfAnswered(target(), Selector("performControlShiftDoubleActions"));
    }
    // Only pressed modifiers get an entry: Control with Shift gives controlPressed and
    // shiftPressed, and commandPressed is absent. Observers test for the key, not for a "NO".
    auto userInfo = MutableDictionary::dictionary();
    const std::pair<bool, const char*> pressed[] = {{control, "controlPressed"}, {shift, "shiftPressed"}, {command, "commandPressed"}};
    for (const auto& [isPressed, key] : pressed) {
        if (isPressed)
            userInfo->setObjectForKey("YES"_s.get(), key);
    }
    postNotification(SRTableViewDoubleClickedNotificationName, userInfo.get());
}

void FBTableView::sendDoubleAction(bool logWhenUnanswered)
{
    std::optional<Selector> action = doubleAction();
    // Held so that the target outlives its own action.
    Ref<Object> receiver(target());
    if (action && receiver && receiver->respondsToSelector(*action)) {
        receiver->perform(*action);
        return;
    }
    // Reached also when no double action is set or there is no target.
    if (logWhenUnanswered)
        SRLog("%@: the target %@ does not answer the double action", this, receiver.get());
}

// Works out the selection without TableView's click handling. With rows 2 and 5 selected in a
// table that allows several, a plain click on 5 keeps both so that they can be dragged together, a
// Command click on 5 leaves 2, and a plain click on 7 leaves 7 alone. Shift adds the one row and
// not a range.
void FBTableView::selectRowForOwnClick(long row, bool extend)
{
    if (row < 0 || row >= numberOfRows())
        return;
    if (isRowSelected(row)) {
        // The last selected row stays selected when the table does not allow an empty selection.
        if (extend && (allowsEmptySelection() || numberOfSelectedRows() > 1))
            deselectRow(row);
        return;
    }
    // Extending needs a table that allows several rows; otherwise the new row replaces the old
    // one.
    if (allowsMultipleSelection() && (extend || numberOfSelectedRows() == 0))
        selectRow(row, true);
    else
        selectRow(row, false);
}

// What a mouse down tells: its modifiers and where it lies. Every mouse down is posted first.
struct FBTableView::Click {
    bool control;
    bool shift;
    bool command;
    bool extend;
    // Negative when the click lies on no row; the users of this field check the range.
    long row;
    bool inEditableColumn;
};

FBTableView::Click FBTableView::beginClick(Event& event)
{
    // Posted before the point is turned into a row, so changes that an observer makes to the table
    // are already counted.
    postNotification(SRTableViewMouseDownNotificationName, nullptr);
    const uint64_t flags = event.modifierFlags();
    Point point = convertPointFromView(event.locationInWindow(), nullptr);
    // The column is negative beside the columns, so it is tested before it is used as an index.
    const long column = columnAtPoint(point);
    return Click {(flags & ControlKeyMask) != 0, (flags & ShiftKeyMask) != 0, (flags & CommandKeyMask) != 0, extendsSelection(flags),
        rowAtPoint(point), column >= 0 && tableColumns()[static_cast<size_t>(column)]->isEditable()};
}

void FBTableView::mouseDown(Event* event)
{
    // Read and cleared before the null test, so the flag serves one mouse down at most.
    const bool activating = std::exchange(activatingClick_, false);
    if (!event)
        return;
    Ref<FBTableView> keep(this);
    const Click click = beginClick(*event);
    // Exactly two: the third click of a quick series takes the single click path below.
    if (event->clickCount() == 2) {
        // In an editable column a double click belongs to the table, modifiers or not, and the
        // double actions are not sent.
        if (click.inEditableColumn) {
            TableView::mouseDown(event);
            return;
        }
        if (click.control || click.shift || click.command) {
            handleDoubleClickControlPressedShiftPressedCommandPressed(click.control, click.shift, click.command);
            return;
        }
        sendDoubleAction(true);
        return;
    }
    Window* window = this->window();
    if (activating || (window && !window->isKeyWindow())) {
        // The click that activates the window selects by itself; the table's own click rules
        // would apply the modifiers a second time.
        selectRowForOwnClick(click.row, click.extend);
        // Control still begins a drag with the click that activates the window, and the row was
        // selected just before, so the drag includes it.
        if (click.control)
            trackControlDrag(*event, click.row, click.extend);
        return;
    }
    // Without Control the table does its own selecting and tracking; the drag of this class starts
    // with Control held.
    if (!click.control) {
        TableView::mouseDown(event);
        return;
    }
    // The selection is left as it is at the press, so a drag takes the rows selected before the
    // click.
    trackControlDrag(*event, click.row, click.extend);
}

// With dragging enabled, single clicks with or without Control select here and can start a drag,
// unlike in mouseDown, where Control is needed. Unless dragging is enabled and the altered
// behaviour allowed, clicks go to TableView except for double clicks with Control or Shift.
void FBTableView::mouseDownForEveryClick(Event* event)
{
    activatingClick_ = false;
    if (!event)
        return;
    Ref<FBTableView> keep(this);
    const Click click = beginClick(*event);
    if (suppressAlteredDragBehaviour_ || !draggingEnabled_) {
        // Command does not count here: a double click with Command alone goes to the table, and
        // Command held with Shift is handled as Shift.
        if (event->clickCount() == 2 && (click.control || click.shift))
            handleDoubleClickControlPressedShiftPressed(click.control, click.shift);
        else
            TableView::mouseDown(event);
        return;
    }
    if (event->clickCount() == 2) {
        if (click.inEditableColumn)
            TableView::mouseDown(event);
        else if (click.control || click.shift)
            handleDoubleClickControlPressedShiftPressed(click.control, click.shift);
        else
            sendDoubleAction(false);
        return;
    }
    // TableView::mouseDown is not called on this path, so the table takes the keyboard focus
    // itself.
    if (Window* window = this->window())
        window->makeFirstResponder(this);
    selectRowForOwnClick(click.row, click.extend);
    trackControlDrag(*event, click.row, click.extend);
}

// Waits for the next release or drag of the left button, so it returns when the gesture has been
// decided. Call it after the selection is settled, because a drag takes the rows selected at that
// moment.
void FBTableView::trackControlDrag(Event& mouseDown, long pressedRow, bool extend)
{
    Window* window = this->window();
    if (!window)
        return;
    const uint64_t mask = eventMaskFromType(EventType::LeftMouseUp) | eventMaskFromType(EventType::LeftMouseDragged);
    Ref<Event> next = window->nextEventMatchingMask(mask);
    if (!next)
        return;
    if (next->type() == EventType::LeftMouseDragged) {
        dragSelectedObjects(mouseDown, *next);
        return;
    }
    // A release without a drag finishes the plain click that selectRowForOwnClick left open: with
    // rows 2 and 5 selected, pressing and releasing on 5 now leaves 5 alone. The row is checked
    // again because the table may have changed during the wait.
    if (!extend && numberOfSelectedRows() >= 2 && pressedRow >= 0 && pressedRow < numberOfRows())
        selectRow(pressedRow, false);
}

// The order matters: without types nothing happens, then the handler may refuse, and the drag
// pasteboard is overwritten after both have passed.
void FBTableView::dragSelectedObjects(Event& mouseDown, Event& dragEvent)
{
    Ref<Array> types = pboardTypes();
    if (types->count() == 0)
        return;
    if (auto* handler = dynamic_cast<FBTableViewDragHandlerProtocol*>(dragHandler_.get())) {
        // The handler is kept alive through its own call, which may set another one.
        Ref<Object> keep(dragHandler_.get());
        if (!handler->beginDragOperationInTableView(this))
            return;
    }
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::Drag));
    // Declares the types without data; the table as owner is asked for the data in
    // pasteboardProvideDataForType.
    pasteboard->declareTypes(*types, this);
    Ref<Image> image = dragImage();
    Point at = convertPointFromView(dragEvent.locationInWindow(), nullptr);
    // Centres the image on the pointer: a 32 by 32 image at (100, 200) moves to (84, 216). Half
    // sizes are cut to whole units, so a width of 33 shifts by 16.
    at.x -= std::trunc(image->size().width / 2);
    at.y += std::trunc(image->size().height / 2);
    Point start = mouseDown.locationInWindow();
    Point moved = dragEvent.locationInWindow();
    // The offset is the way the pointer has gone since the press, in window coordinates: from (50,
    // 60) to (54, 57) it is (4, -3).
    View::dragImage(*image, at, Size {moved.x - start.x, moved.y - start.y}, &dragEvent, *pasteboard, this, true);
}

// Selects the row under the pointer alone, even if it was part of a larger selection, and posts
// afterwards, so observers find the new selection. Off the rows the selection stays and
// selectedRow is negative.
void FBTableView::rightMouseDown(Event* event)
{
    // Keeps a flag left by acceptsFirstMouse from reaching a later left click.
    activatingClick_ = false;
    if (!event)
        return;
    Ref<FBTableView> keep(this);
    const long row = rowAtPoint(convertPointFromView(event->locationInWindow(), nullptr));
    if (row >= 0)
        selectRow(row, false);
    auto userInfo = MutableDictionary::dictionary();
    userInfo->setObjectForKey(event, "event");
    userInfo->setObjectForKey(Number::numberWithLongLong(row).get(), "selectedRow");
    postNotification(SRTableViewRightMouseDownNotificationName, userInfo.get());
}

// Carries the event without a row and leaves the selection as the press set it.
void FBTableView::rightMouseUp(Event* event)
{
    if (!event)
        return;
    auto userInfo = MutableDictionary::dictionary();
    userInfo->setObjectForKey(event, "event");
    postNotification(SRTableViewRightMouseUpNotificationName, userInfo.get());
}

// Deleting.

void FBTableView::deleteRows(Object* sender)
{
    // The question below can run a modal panel, during which the delegate may be replaced. The one
    // held here stays alive and gets the deletion.
    Ref<Object> keep(delegate());
    FBTableViewEditingDelegate* deleter = editingDelegate();
    // The table's own setting, a delegate that can delete and that delegate's consent are all
    // required; a beep tells the user that one is lacking.
    if (!allowsDeletion_ || !deleter || !deleter->isDeleteEnabled()) {
        Application::beep();
        return;
    }
    if (confirmDeletion_) {
        const String& project = appterraProjectKey();
        // Message 14 is passed as the default button and 13 as the alternate, the reverse of
        // SRErrorManagerExtension's order. The default answer therefore keeps the rows, and it is
        // also what the desktop ask step gives when it cannot show a panel.
        auto answer = SRAlertPanel::runAlertPanel(*"Warning"_s, *SRErrorManager::messageForErrorCode(6, project),
            *SRErrorManager::messageForErrorCode(14, project), *SRErrorManager::messageForErrorCode(13, project));
        if (answer == SRAlertPanel::Answer::DefaultButton)
            return;
    }
    // The delegate removes the objects; the table changes no rows itself.
    deleter->deleteSelection(sender);
}
