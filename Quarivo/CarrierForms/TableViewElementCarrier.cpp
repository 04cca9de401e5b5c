/*
 * Shows a table view element as a scrolling table and serves as its data source and delegate.
 * updateForDesign creates the views once and rebuilds the columns each time; powerup then attaches
 * the data source and applies the element's options. Rows come from objectArray_, whose objects
 * are read and written by column key. Column widths travel two ways: in design mode a resize is
 * written to the element, while leaving data mode records the widths under columnWidthsKey, from
 * which the next updateForDesign reads them.
 */
#include "Quarivo/CarrierForms/TableViewElementCarrier.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/FormViews/FormDesignMode.h"
#include "Quarivo/FormViews/FormTableView.h"

#include <map>
#include <string>
#include <utility>

DEFINE_CLASS(TableViewElementCarrier, ActionElementCarrier,
    c.adopts<TableViewDataSource>();
    c.adopts<TableViewDelegate>();
    c.adopts<UITableViewConnectionOwnerProtocol>();
    c.adopts<UIActionConnectionOwnerProtocol>();
    c.adopts<UIDragHandlerConnectionOwnerProtocol>(););

namespace {

// A column's width from the element, the user or the user defaults, by the column's key (its
// title when it has none).
using ColumnWidths = std::map<std::string, double>;

// Stored widths, widths on screen and new columns must all be named by this one rule, or the
// lookup in updateForDesign finds no match. An empty key counts as none and falls back to the
// title.
std::string columnWidthName(const TableColumn& column)
{
    if (Object* identifier = column.identifier(); identifier && identifier->description()->length() > 0)
        return identifier->description()->utf8();
    Ref<String> title = column.headerCell() ? column.headerCell()->stringValue() : nullptr;
    return title ? title->utf8() : std::string();
}

// A width outside 2 to 1000 is replaced by 100: 1 and 1500 both become 100, while 2 and 1000 stay
// as they are.
double shownColumnWidth(double width) { return width > 1000 || width < 2 ? 100 : width; }

} // namespace

Ref<ScrollView> makeListScrollView(const Rect& frame)
{
    auto scrollView = make<ScrollView>(frame);
    scrollView->setBorderType(2);
    scrollView->setHasVerticalScroller(true);
    scrollView->setHasHorizontalScroller(true);
    return scrollView;
}

TableViewElementCarrier::TableViewElementCarrier() : objectArray_(MutableArray::array()) {}

TableViewElementCarrier::~TableViewElementCarrier() = default;

TableView* TableViewElementCarrier::tableView() const { return tableView_.get(); }

View* TableViewElementCarrier::displayView() const { return tableView_.get(); }

UITableViewElement* TableViewElementCarrier::tableViewElement() const { return as<UITableViewElement>(element()); }

OVEntity* TableViewElementCarrier::entity() const { return entityOfConnectionWithAspect("displayGroup"); }

// Form "Orders" and element 7 give "Orders_7". Null when the form, its identifier or the element's
// identifier is missing, and then widths are neither read nor recorded.
Ref<String> TableViewElementCarrier::columnWidthsKey() const
{
    FBFormContentView* contentView = formContentView();
    FBFormContent* content = contentView ? contentView->formContent() : nullptr;
    UIForm* form = content ? content->form() : nullptr;
    UITableViewElement* element = tableViewElement();
    Ref<Number> identifier = element ? element->identifier() : nullptr;
    if (!form || !form->identifier() || !identifier)
        return nullptr;
    return String::format("%@_%@", form->identifier(), identifier.get());
}

void TableViewElementCarrier::updateForDesign()
{
    UITableViewElement* element = tableViewElement();
    Ref<String> key = columnWidthsKey();
    ColumnWidths widths;
    if (key)
        for (const auto& [name, width] : FBTableView::storedTableColumnWidths(*key))
            widths[name->utf8()] = width;
    SRLog("TableViewElementCarrier %@ stored widths %d", key.get(), static_cast<int>(widths.size()));

    const Rect anchor = anchorRect();
    setControlRect(anchor);
    const Rect frame = makeRect(0, 0, anchor.size.width, anchor.size.height);
    if (!scrollView_) {
        scrollView_ = makeListScrollView(frame);
        const Size content = scrollView_->contentSize();
        tableView_ = make<FormTableView>(makeRect(0, 0, content.width, content.height));
        tableView_->setDelegate(this);
        tableView_->setAllowsEmptySelection(true);
        scrollView_->setDocumentView(tableView_.get());
        addSubview(*scrollView_);
    }
    scrollView_->setFrame(frame);
    // Walks a copy of the list, since each removal changes the table's own. The width on screen
    // replaces the stored one of the same name, so a resize not yet recorded survives the rebuild.
    for (const Ref<TableColumn>& column : std::vector<Ref<TableColumn>>(tableView_->tableColumns())) {
        widths[columnWidthName(*column)] = column->width();
        tableView_->removeTableColumn(*column);
    }
    const size_t count = element ? element->numberOfColumns() : 0;
    // Kept widths are used only when there are as many names as columns. After a third column is
    // added to a table with two kept widths, 2 is not 3 and the element's widths apply to all
    // columns. Two columns sharing a name fill one entry and have the same effect.
    const bool useWidths = widths.size() == count;
    SRLog("TableViewElementCarrier %@ preserved widths %d of %d columns", key.get(), static_cast<int>(widths.size()), static_cast<int>(count));
    for (size_t index = 0; index < count; ++index) {
        String* columnKey = element->keyForColumnAtIndex(index);
        String* label = element->labelForColumnAtIndex(index);
        auto column = make<TableColumn>(columnKey ? columnKey : ""_s.get());
        column->headerCell()->setStringValue(label ? *label : *""_s);
        double width = element->widthForColumnAtIndex(index);
        if (useWidths)
            if (auto found = widths.find(columnWidthName(*column)); found != widths.end())
                width = found->second;
        column->setWidth(shownColumnWidth(width));
        column->setResizable(true);
        column->setEditable(true);
        tableView_->addTableColumn(*column);
    }
    modifiedColumns_ = false;
}

View* TableViewElementCarrier::firstKeyView() { return tableView_.get(); }

View* TableViewElementCarrier::lastKeyView() { return tableView_.get(); }

void TableViewElementCarrier::powerup()
{
    // The data source is attached before the base class powers up, so the table can already ask
    // for rows during that call.
    if (tableView_)
        tableView_->setDataSource(this);
    ActionElementCarrier::powerup();
    // Set before the early return, so the next powerdown counts as leaving data mode even without
    // an element.
    running_ = true;
    UITableViewElement* element = tableViewElement();
    if (!element || !tableView_)
        return;
    tableView_->setDraggingEnabled(element->draggingEnabled());
    tableView_->setDroppingEnabled(true);
    tableView_->setAllowsMultipleSelection(element->allowsMultipleSelection());
    tableView_->setAllowsEmptySelection(element->allowsEmptySelection());
    tableView_->setAllowsDeletion(element->allowsDeletion());
    tableView_->setConfirmDeletion(element->confirmDeletion());
}

void TableViewElementCarrier::powerdown()
{
    // Reads and clears the flag in one step, so a second powerdown in a row does not record the
    // widths again.
    const bool leavingDataMode = std::exchange(running_, false);
    if (tableView_) {
        Ref<String> key = columnWidthsKey();
        // Widths are recorded only with a key, after data mode, and for at least two columns. The
        // autosave name must be set first, as it is the name they are recorded under.
        if (key && leavingDataMode && tableView_->numberOfColumns() >= 2) {
            tableView_->setAutosaveName(key.get());
            tableView_->recordTableColumnWidths();
        }
        tableView_->setDraggingEnabled(false);
        tableView_->setDroppingEnabled(false);
        tableView_->setAllowsMultipleSelection(false);
    }
    ActionElementCarrier::powerdown();
}

void TableViewElementCarrier::powerdownForDesignMode()
{
    // Cleared before the base class runs, so a powerdown that follows from it does not record
    // widths.
    running_ = false;
    ActionElementCarrier::powerdownForDesignMode();
}

// Only the last column gives way, so the widths chosen for the others stay.
void TableViewElementCarrier::sizeToFit()
{
    if (tableView_)
        tableView_->sizeLastColumnToFit();
}

// The table asks for its row count again after the new array is in place; the other order could
// make it count the old rows.
void TableViewElementCarrier::setObjectArray(const Array& objects)
{
    objectArray_ = MutableArray::withArray(objects);
    if (tableView_)
        tableView_->noteNumberOfRowsChanged();
}

// The action goes to the table's double click. It is not kept here, so a call before
// updateForDesign has made the table has no effect.
void TableViewElementCarrier::setAction(const Selector& action)
{
    if (tableView_)
        tableView_->setDoubleAction(action);
}

void TableViewElementCarrier::setTarget(Object* target)
{
    if (tableView_)
        tableView_->setTarget(target);
}

long TableViewElementCarrier::numberOfRowsInTableView(TableView*) { return static_cast<long>(objectArray_->count()); }

// Reads the row's object by the column's key. A row out of range, a column without an identifier
// and a null value all show as an empty string. The result is a plain pointer, so shownValue_
// holds the value until the next call replaces it.
Object* TableViewElementCarrier::tableViewObjectValueForTableColumnRow(TableView*, TableColumn* column, long row)
{
    Object* object = row >= 0 && static_cast<size_t>(row) < objectArray_->count() ? objectArray_->objectAtIndex(static_cast<size_t>(row)) : nullptr;
    Object* identifier = column ? column->identifier() : nullptr;
    shownValue_ = object && identifier ? object->valueForKey(*identifier->description()) : nullptr;
    if (!shownValue_)
        shownValue_ = ""_s;
    return shownValue_.get();
}

void TableViewElementCarrier::tableViewSetObjectValueForTableColumnRow(TableView*, Object* value, TableColumn* column, long row)
{
    if (row < 0 || static_cast<size_t>(row) >= objectArray_->count() || !column || !column->identifier())
        return;
    // Only a row that is a mutable dictionary takes the typed value; for another kind of object
    // the edit is dropped.
    if (auto* rowObject = as<MutableDictionary>(objectArray_->objectAtIndex(static_cast<size_t>(row))))
        rowObject->setObjectForKey(value, *column->identifier()->description());
}

// Widths reach the element in design mode only; what a user resizes in data mode is left to
// powerdown. The column's position in the table serves as the element's column index, which holds
// because updateForDesign adds the columns in the element's order.
void TableViewElementCarrier::tableViewColumnDidResize(Notification* notification)
{
    UITableViewElement* element = tableViewElement();
    Dictionary* userInfo = notification ? notification->userInfo().get() : nullptr;
    auto* column = userInfo ? as<TableColumn>(userInfo->objectForKey("NSTableColumn")) : nullptr;
    if (!element || !column || !tableView_ || !isInDesignMode(*this))
        return;
    const std::vector<Ref<TableColumn>>& columns = tableView_->tableColumns();
    const auto found = std::find(columns.begin(), columns.end(), column);
    if (found == columns.end())
        return;
    element->setWidthForColumnAtIndex(static_cast<float>(column->width()), static_cast<size_t>(found - columns.begin()));
    if (FBFormContentView* contentView = formContentView())
        contentView->postFormDidChangeNotification();
}

void TableViewElementCarrier::tableViewColumnDidMove(Notification* notification)
{
    UITableViewElement* element = tableViewElement();
    Dictionary* userInfo = notification ? notification->userInfo().get() : nullptr;
    auto* from = userInfo ? as<Number>(userInfo->objectForKey("NSOldColumn")) : nullptr;
    auto* to = userInfo ? as<Number>(userInfo->objectForKey("NSNewColumn")) : nullptr;
    // Negative positions are refused before the casts below, where -1 would turn into a huge
    // index.
    if (!element || !from || !to || !isInDesignMode(*this) || from->longLongValue() < 0 || to->longLongValue() < 0)
        return;
    // The element's columns follow the table's, so that later resizes and the next rebuild use the
    // same order.
    element->moveColumnAtIndex(static_cast<size_t>(from->longLongValue()), static_cast<size_t>(to->longLongValue()));
    FBFormContentView* contentView = formContentView();
    FBFormContent* content = contentView ? contentView->formContent() : nullptr;
    if (!content)
        return;
    content->postFormDidChangeNotification();
    // The inspector is filled again after the move, because the column order it shows may have
    // changed.
    content->populateSelectedObjectToInspector();
}
