/*
 * Turns a saved query's column list into the live columns of a table and carries the person's
 * column changes back into that list. The first call with a scroll view takes it over and puts a
 * new table into it; later calls only drop the columns and build them again from the element.
 * Resizing or moving a column arrives as a notification from that table, goes into the element and
 * is then announced for the desktop item's view. The handlers use a column's place in the table as
 * its index in the element, so the two must keep the same order.
 */
#include "Quarivo/ObjectTools/FetchSpecificationCarrier.h"

#include "Appterra/Desktop/Interface/NSCellExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Quarivo/Desktop/ObjectBrowserItem.h"
#include "Quarivo/Desktop/ObjectBrowserView.h"
#include "Quarivo/FormViews/FormTableView.h"

#include <algorithm>
#include <vector>

DEFINE_CLASS(FetchSpecificationCarrier, TableViewElementCarrier,
    c.method("tableViewColumnDidResize:", &FetchSpecificationCarrier::tableViewColumnDidResize);
    c.method("tableViewColumnDidMove:", &FetchSpecificationCarrier::tableViewColumnDidMove););

namespace {

// The limits themselves are kept: 2 and 1000 pass through, while 1.5 or 1200 gives 50.
double queryColumnWidth(double width) { return width > 1000 || width < 2 ? 50 : width; }

} // namespace

FetchSpecificationCarrier::FetchSpecificationCarrier() = default;
// The registrations made along with the table name this object as observer, so they are withdrawn
// before it goes.
FetchSpecificationCarrier::~FetchSpecificationCarrier() { NotificationCenter::defaultCenter().removeObserver(this); }

TableView* FetchSpecificationCarrier::tableView() const { return tableView_.get(); }

View* FetchSpecificationCarrier::displayView() const { return tableView_.get(); }

void FetchSpecificationCarrier::updateForDesign()
{
    if (scrollView_)
        updateForDesignWithScrollView(*scrollView_);
}

void FetchSpecificationCarrier::updateForDesignWithScrollView(ScrollView& scrollView)
{
    // The argument counts on the first call only; a later call with another scroll view still
    // rebuilds the columns in the one already held.
    if (!scrollView_) {
        // Held before it leaves its superview, which may have had the last reference to it.
        scrollView_ = &scrollView;
        scrollView.removeFromSuperview();
        scrollView.setFrameOrigin(makePoint(0, 0));
        addSubview(scrollView);
        const Size content = scrollView.contentSize();
        tableView_ = make<FormTableView>(makeRect(0, 0, content.width, content.height));
        tableView_->setDrawsGrid(false);
        // The display group's binding becomes the table's delegate: the column changes are
        // observed instead.
        NotificationCenter& center = NotificationCenter::defaultCenter();
        // Both registrations name this table as sender, so other tables' column changes stay out;
        // being inside the first-call branch, they are not doubled by a rebuild.
        center.addObserver(this, Selector("tableViewColumnDidResize:"), &TableViewColumnDidResizeNotification, tableView_.get());
        center.addObserver(this, Selector("tableViewColumnDidMove:"), &TableViewColumnDidMoveNotification, tableView_.get());
        tableView_->setAllowsEmptySelection(true);
        scrollView.setDocumentView(tableView_.get());
    }
    // Walks a copy, because removing a column changes the list that tableColumns() refers to.
    for (const Ref<TableColumn>& column : std::vector<Ref<TableColumn>>(tableView_->tableColumns()))
        tableView_->removeTableColumn(*column);
    UITableViewElement* element = tableViewElement();
    // Without an element the loop does not run and the table is left with no columns.
    for (size_t index = 0; element && index < element->numberOfColumns(); ++index) {
        String* key = element->keyForColumnAtIndex(index);
        String* label = element->labelForColumnAtIndex(index);
        auto column = make<TableColumn>(key ? key : ""_s.get());
        column->headerCell()->setStringValue(label ? *label : *""_s);
        // Set while the column is still outside the table, so the replacement width of 50 is not
        // written back: tableViewColumnDidResize ignores a column it cannot find there.
        column->setWidth(queryColumnWidth(element->widthForColumnAtIndex(index)));
        column->setResizable(true);
        column->setEditable(element->editableForColumnAtIndex(index));
        // Type 0 leaves the data cell without a formatter.
        if (const int type = element->typeForColumnAtIndex(index); type != 0 && column->dataCell())
            setFormatterForKind(*column->dataCell(), type, element->formatForColumnAtIndex(index));
        tableView_->addTableColumn(*column);
    }
}

// Rebuilt at once, so the list never stays noted as modified.
void FetchSpecificationCarrier::modifiedColumns() { updateForDesign(); }

void FetchSpecificationCarrier::tableViewColumnDidResize(Notification* notification)
{
    UITableViewElement* element = tableViewElement();
    Dictionary* userInfo = notification ? notification->userInfo().get() : nullptr;
    auto* column = userInfo ? as<TableColumn>(userInfo->objectForKey("NSTableColumn")) : nullptr;
    const std::vector<Ref<TableColumn>>* columns = tableView_ ? &tableView_->tableColumns() : nullptr;
    // The empty iterator stands in when there is nothing to search; the check below tests columns
    // and column first, so it is not compared with end().
    const auto found = columns && column ? std::find(columns->begin(), columns->end(), column) : std::vector<Ref<TableColumn>>::const_iterator {};
    if (!element || !column || !columns || found == columns->end()) {
        SRLog("A column of the query window was resized without its column: ignored");
        return;
    }
    // The distance from the start is the element's index: the third column writes entry 2.
    element->setWidthForColumnAtIndex(static_cast<float>(column->width()), static_cast<size_t>(found - columns->begin()));
    announceChange();
}

void FetchSpecificationCarrier::tableViewColumnDidMove(Notification* notification)
{
    UITableViewElement* element = tableViewElement();
    Dictionary* userInfo = notification ? notification->userInfo().get() : nullptr;
    auto* from = userInfo ? as<Number>(userInfo->objectForKey("NSOldColumn")) : nullptr;
    auto* to = userInfo ? as<Number>(userInfo->objectForKey("NSNewColumn")) : nullptr;
    // Negative positions are refused before the casts, since -1 as size_t would become a huge
    // index.
    if (!element || !from || !to || from->longLongValue() < 0 || to->longLongValue() < 0)
        return;
    element->moveColumnAtIndex(static_cast<size_t>(from->longLongValue()), static_cast<size_t>(to->longLongValue()));
    reactivateInspector();
    announceChange();
}

void FetchSpecificationCarrier::drawRect(const Rect& dirtyRect)
{
    Color::whiteColor()->setFill();
    BezierPath::fillRect(dirtyRect);
}

// With no desktop item, or one that is already gone, the notification is posted with a null
// sender.
void FetchSpecificationCarrier::announceChange()
{
    // The desktop listens to its own view.
    NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewDidChangeNotification, desktopItem_ ? desktopItem_->objectBrowserView() : nullptr);
}
