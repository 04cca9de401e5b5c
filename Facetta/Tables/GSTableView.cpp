/*
 * Adds mouse and delete handling to the tables and outlines made from markup. A press in the table
 * is mapped to a column and row so that a combo cell sees it before the usual tracking starts; a
 * separate entry clears the value of the cell under a point through the delegate. The outline
 * handles double clicks itself and leaves deletion to its delegate.
 */
#include "Facetta/Tables/GSTableView.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Lists/OutlineViewDataSource.h"
#include "Platform/Gui/Lists/TableColumn.h"

DEFINE_NOTIFICATION_NAME(GSTableViewShiftDoubleClickedNotificationName);

DEFINE_CLASS(GSTableView, FBTableView,
    c.adopts<GSComboBoxCellControlView>();
    c.adopts<GSMarkupMadeObject>();
    c.method("setSortOrderingsModifiable:", &GSTableView::setSortOrderingsModifiable);
    c.keyAccessor("sortOrderingsModifiable", &GSTableView::sortOrderingsModifiable););

DEFINE_CLASS(GSOutlineView, FBOutlineView, c.method("delete:", &GSOutlineView::deleteItems););

GSTableView::~GSTableView() = default;

void GSTableView::mouseDownWithCommandAndControlAtPoint(Value* point)
{
    if (!point)
        return;
    const long column = columnAtPoint(point->pointValue());
    const long row = rowAtPoint(point->pointValue());
    // Must precede the cast to size_t below: a column of -1 would turn into a huge index.
    if (column < 0 || row < 0)
        return;
    // The delegate is asked, not the data source; one without this interface leaves the value as
    // it was.
    if (auto* receiver = dynamic_cast<TableViewDataSource*>(delegate())) {
        Ref<TableColumn> tableColumn = tableColumns()[static_cast<size_t>(column)];
        receiver->tableViewSetObjectValueForTableColumnRow(this, nullptr, tableColumn.get(), row);
    }
}

void GSTableView::mouseDown(Event* event)
{
    if (event) {
        Ref<GSTableView> keep(this);
        // The null view stands for the window, whose coordinates the event uses.
        const Point point = convertPointFromView(event->locationInWindow(), nullptr);
        const long column = columnAtPoint(point);
        const long row = rowAtPoint(point);
        // A press outside the cells skips the combo cell but still reaches the inherited handling
        // below.
        if (column >= 0 && row >= 0) {
            Ref<TableColumn> tableColumn = tableColumns()[static_cast<size_t>(column)];
            if (auto* comboCell = as<GSComboBoxCell>(tableColumn->dataCellForRow(row)))
                comboCell->noteMouseDown(event, frameOfCellAtColumnRow(column, row), this);
        }
    }
    FBTableView::mouseDown(event);
}

GSOutlineView::~GSOutlineView() = default;

void GSOutlineView::deleteItems(Object* sender)
{
    static const Selector deleteSelector("delete:");
    // The cast goes from the delegate interface to Object, which can be asked for selectors; no
    // delegate gives a null receiver and nothing is sent.
    Ref<Object> receiver(dynamic_cast<Object*>(outlineDelegate()));
    if (receiver && receiver->respondsToSelector(deleteSelector))
        receiver->perform(deleteSelector, {Ref<Object>(sender)});
}

void GSOutlineView::mouseDown(Event* event)
{
    // Only a click count of exactly 2 is taken over. The first click of a pair has count 1 and
    // goes through the inherited handling.
    if (!event || event->clickCount() != 2) {
        FBOutlineView::mouseDown(event);
        return;
    }
    Ref<Object> receiver(target());
    if (std::optional<Selector> action = doubleAction(); action && receiver && receiver->respondsToSelector(*action))
        receiver->perform(*action, {Ref<Object>(this)});
}
