/*
 * Edits the pages of a tab view element: their order, their labels and the box each one shows,
 * plus two expansion flags. The form controller from the user info supplies the available boxes,
 * which are cached per row in boxesByRow_ and offered by name in one combo cell. Adding, removing
 * and moving pages all end in pagesChanged, which reloads the table, rebuilds the cache, refills
 * the combo cell and announces the change. The cache must be rebuilt before the combo cell is
 * refilled. Rows are page indexes, so any change of order makes the old cache invalid.
 */
#include "Quarivo/Designer/SRTabViewElementInspector.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Elements/UITabViewElement.h"
#include "Desivo/Forms/UIForm.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Lists/ComboBoxCell.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Quarivo/CarrierForms/TabViewElementCarrier.h"
#include "Quarivo/CarrierForms/TabViewElementInspectorBoxesProtocol.h"
#include "Quarivo/Designer/ElementInspectorControls.h"

DEFINE_CLASS(SRTabViewElementInspector, SRComponentInspector,
    OUTLET_SETTER(SRTabViewElementInspector, PagesTableView, pagesTableView);
    OUTLET_SETTER(SRTabViewElementInspector, HexpandButton, hexpandButton);
    OUTLET_SETTER(SRTabViewElementInspector, VexpandButton, vexpandButton);
    c.method("attributesSwitchClicked", &SRTabViewElementInspector::attributesSwitchClicked);
    c.method("addPage", &SRTabViewElementInspector::addPage);
    c.method("removePage", &SRTabViewElementInspector::removePage);
    c.method("upPage", &SRTabViewElementInspector::upPage);
    c.method("downPage", &SRTabViewElementInspector::downPage);
    c.method("extractValues", &SRTabViewElementInspector::extractValues);
    c.method("updateDisplayedBoxes", &SRTabViewElementInspector::updateDisplayedBoxes);
    c.method("updateComboBoxContent", &SRTabViewElementInspector::updateComboBoxContent););

namespace {

// An identifier that is not a string gives null, which callers treat as an unknown column.
String* columnIdentifierOf(TableColumn* column) { return column ? as<String>(column->identifier()) : nullptr; }

// The box of the list whose key ("identifier" or "name") is the text; nil when none is.
UIForm* boxWith(const Array* boxes, const String* text, bool byIdentifier)
{
    // A null list or null text ends the loop at once, so callers need not test either. With
    // duplicate keys the first box in the list wins.
    for (size_t index = 0; boxes && text && index < boxes->count(); ++index)
        if (auto* box = as<UIForm>(boxes->objectAtIndex(index)))
            if (String* key = byIdentifier ? box->identifier() : box->name(); key && key->isEqualToString(text))
                return box;
    return nullptr;
}

} // namespace

SRTabViewElementInspector::SRTabViewElementInspector() = default;
SRTabViewElementInspector::~SRTabViewElementInspector() = default;

Ref<String> SRTabViewElementInspector::smibName() const { return "TabViewElementInspector"_s; }

TabViewElementCarrier* SRTabViewElementInspector::tabViewElementCarrier() const { return as<TabViewElementCarrier>(componentCarrier()); }

UITabViewElement* SRTabViewElementInspector::tabViewElement() const { return as<UITabViewElement>(component()); }

void SRTabViewElementInspector::inspectorFormLoaded()
{
    // Made even if the table outlet is missing. This single cell serves the whole "box" column, so
    // its choices have to follow the selected row.
    comboCell_ = make<ComboBoxCell>(*String::string());
    comboCell_->setBordered(false);
    comboCell_->setBezeled(false);
    comboCell_->setDrawsBackground(false);
    comboCell_->setSelectable(true);
    comboCell_->setEditable(true);
    if (TableView* table = pagesTableView()) {
        if (TableColumn* boxes = table->tableColumnWithIdentifier(*"box"_s))
            boxes->setDataCell(comboCell_.get());
        table->setDataSource(this);
        table->setDelegate(this);
        // Removing and moving act on the selected row, so the user should not be able to clear the
        // selection.
        table->setAllowsEmptySelection(false);
    }
}

void SRTabViewElementInspector::activateClientUserInfo(Object* client, Dictionary* userInfo)
{
    Object* controller = userInfo ? userInfo->objectForKey(*"formController"_s) : nullptr;
    // Only a controller that adopts the boxes protocol is kept. Without one the pages can still be
    // edited, but each is offered an empty list of boxes.
    dataSource_ = dynamic_cast<TabViewElementInspectorBoxesProtocol*>(controller) ? controller : nullptr;
    if (!dataSource_)
        SRLog("No dataSource for TabViewInspector...");
    // Must come before tabViewElement(), which reads the component of the client just activated.
    activateClient(client);
    UITabViewElement* element = tabViewElement();
    if (!element)
        return;
    TableView* table = pagesTableView();
    if (table) {
        // Reloaded first, so that the row count and selection tested next belong to the new
        // element. An existing selection is kept; otherwise the first page is selected.
        table->reloadData();
        if (table->numberOfRows() > 0 && table->selectedRow() < 0)
            table->selectRow(0, false);
    }
    // Fills the cache that updateComboBoxContent reads, so the two calls cannot change places.
    updateDisplayedBoxes();
    updateComboBoxContent();
    showFlag(hexpandButton(), element->horizontallyExpandable());
    showFlag(vexpandButton(), element->verticallyExpandable());
}

void SRTabViewElementInspector::attributesSwitchClicked()
{
    if (UITabViewElement* element = tabViewElement()) {
        element->setHorizontallyExpandable(flagShown(hexpandButton()));
        element->setVerticallyExpandable(flagShown(vexpandButton()));
        postComponentDidChange();
    }
}

Array* SRTabViewElementInspector::availableBoxesInRow(long row) const
{
    // Rows without an entry, such as -1 for no selection, give null. The map owns the array, so
    // the pointer ends with the next updateDisplayedBoxes.
    auto found = boxesByRow_.find(row);
    return found != boxesByRow_.end() ? found->second.get() : nullptr;
}

void SRTabViewElementInspector::updateDisplayedBoxes()
{
    // Cleared before the element is tested, so no rows of a previous element remain when there is
    // none now.
    boxesByRow_.clear();
    UITabViewElement* element = tabViewElement();
    auto* source = dynamic_cast<TabViewElementInspectorBoxesProtocol*>(dataSource_.get());
    for (size_t page = 0; element && page < element->numberOfPages(); ++page) {
        UIForm* form = element->uiformForPageAtIndex(page);
        UIDisplayGroup* anchor = form ? form->anchorDisplayGroup() : nullptr;
        // A page without a form or anchor group asks with a null entity name and leaves the answer
        // to the source.
        Ref<Array> boxes = source ? source->availableBoxesForEntityName(anchor ? anchor->entityName() : nullptr) : nullptr;
        // A missing answer becomes an empty array, so every page has an entry.
        boxesByRow_[static_cast<long>(page)] = boxes ? boxes : Array::array();
    }
}

void SRTabViewElementInspector::updateComboBoxContent()
{
    // The cell exists only after inspectorFormLoaded.
    if (!comboCell_)
        return;
    comboCell_->removeAllItems();
    TableView* table = pagesTableView();
    // Without a selected row there are no boxes, and the combo cell stays empty after the removal
    // above.
    Array* boxes = table ? availableBoxesInRow(table->selectedRow()) : nullptr;
    std::vector<Ref<Object>> names;
    // Boxes without a name are left out, so positions in the combo cell need not match those in
    // the array. An edit therefore finds its box by name.
    for (size_t index = 0; boxes && index < boxes->count(); ++index)
        if (auto* box = as<UIForm>(boxes->objectAtIndex(index)); box && box->name())
            names.emplace_back(box->name());
    comboCell_->addItemsWithObjectValues(std::move(names));
}

void SRTabViewElementInspector::pagesChanged(long selectedRow)
{
    // The reload comes before the range test, which needs the new row count. An index of -1 leaves
    // the selection as the table has it.
    if (TableView* table = pagesTableView()) {
        table->reloadData();
        if (selectedRow >= 0 && selectedRow < table->numberOfRows())
            table->selectRow(selectedRow, false);
    }
    updateDisplayedBoxes();
    updateComboBoxContent();
    postComponentDidChange();
}

void SRTabViewElementInspector::addPage()
{
    Ref<UITabViewElement> element = tabViewElement();
    TableView* table = pagesTableView();
    if (!element || !table)
        return;
    const long selected = table->selectedRow();
    // With row 0 selected the new page goes to index 1; without a selection it goes to 0.
    const size_t index = table->numberOfRows() > 0 && selected >= 0 ? static_cast<size_t>(selected) + 1 : 0;
    // Both bounds must lead to the same page. If the table still has row 4 selected but only two
    // pages exist, the page goes in at min(5, 2) = 2; the count is then 3, and the label goes to
    // min(5, 3 - 1) = 2.
    element->insertPageAtIndex(std::min(index, element->numberOfPages()));
    element->setLabelForPageAtIndex(String::withUTF8("Untitled").get(), std::min(index, element->numberOfPages() - 1));
    // The old row stays selected, because the new page was put after it.
    pagesChanged(selected);
}

void SRTabViewElementInspector::removePage()
{
    Ref<UITabViewElement> element = tabViewElement();
    TableView* table = pagesTableView();
    const long selected = table ? table->selectedRow() : -1;
    if (!element || selected < 0 || static_cast<size_t>(selected) >= element->numberOfPages())
        return;
    element->removePageAtIndex(static_cast<size_t>(selected));
    // Removing the last of three pages selects min(2, 2 - 1) = 1; removing the only page gives
    // min(0, -1) = -1, so nothing is selected. The cast comes before the subtraction because an
    // unsigned 0 - 1 would wrap around.
    pagesChanged(std::min<long>(selected, static_cast<long>(element->numberOfPages()) - 1));
}

void SRTabViewElementInspector::upPage()
{
    Ref<UITabViewElement> element = tabViewElement();
    TableView* table = pagesTableView();
    const long selected = table ? table->selectedRow() : -1;
    // Row 0 has nothing above it and -1 means no selection; one comparison refuses both.
    if (!element || selected <= 0 || static_cast<size_t>(selected) >= element->numberOfPages()) {
        Application::beep();
        return;
    }
    element->movePageAtIndex(static_cast<size_t>(selected), static_cast<size_t>(selected - 1));
    // The selection moves along to the destination index, so repeated clicks keep moving the same
    // page.
    pagesChanged(selected - 1);
}

void SRTabViewElementInspector::downPage()
{
    Ref<UITabViewElement> element = tabViewElement();
    TableView* table = pagesTableView();
    const long selected = table ? table->selectedRow() : -1;
    // Of three pages, row 1 may move (2 < 3) and row 2 is refused (3 >= 3).
    if (!element || selected < 0 || static_cast<size_t>(selected) + 1 >= element->numberOfPages()) {
        Application::beep();
        return;
    }
    element->movePageAtIndex(static_cast<size_t>(selected), static_cast<size_t>(selected + 1));
    pagesChanged(selected + 1);
}

long SRTabViewElementInspector::numberOfRowsInTableView(TableView* tableView)
{
    if (tableView != pagesTableView())
        return SRComponentInspector::numberOfRowsInTableView(tableView);
    UITabViewElement* element = tabViewElement();
    return element ? static_cast<long>(element->numberOfPages()) : 0;
}

Object* SRTabViewElementInspector::tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row)
{
    if (tableView != pagesTableView())
        return SRComponentInspector::tableViewObjectValueForTableColumnRow(tableView, column, row);
    UITabViewElement* element = tabViewElement();
    String* identifier = columnIdentifierOf(column);
    if (!element || !identifier || row < 0 || static_cast<size_t>(row) >= element->numberOfPages())
        return String::string().get();
    const auto page = static_cast<size_t>(row);
    // The element stores a box's identifier but the table shows its name. The lookup goes by
    // identifier here and by name when the cell is edited; an identifier matching none of the
    // row's boxes leaves the cell without a name.
    String* shown = nullptr;
    if (identifier->isEqualToASCII("label"))
        shown = element->labelForPageAtIndex(page);
    else if (identifier->isEqualToASCII("box"))
        if (UIForm* box = boxWith(availableBoxesInRow(row), element->boxIdentifierForPageAtIndex(page), true))
            shown = box->name();
    return shown ? shown : String::string().get();
}

void SRTabViewElementInspector::tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn* column, long row)
{
    Ref<UITabViewElement> element = tabViewElement();
    String* identifier = columnIdentifierOf(column);
    auto* text = as<String>(value);
    if (tableView != pagesTableView() || !element || !identifier || row < 0 || static_cast<size_t>(row) >= element->numberOfPages())
        return;
    const auto page = static_cast<size_t>(row);
    if (identifier->isEqualToASCII("label")) {
        element->setLabelForPageAtIndex(text, page);
    } else if (identifier->isEqualToASCII("box")) {
        // The edited text is matched against the names offered for this row. If two boxes share a
        // name, the identifier of the first is stored.
        UIForm* box = boxWith(availableBoxesInRow(row), text, false);
        if (!box)
            SRLog("No box named %@ among %lu boxes: the page shows its own form", text, static_cast<unsigned long>(availableBoxesInRow(row) ? availableBoxesInRow(row)->count() : 0));
        // A name that matches no box clears the page's stored identifier instead of keeping the
        // earlier choice.
        element->setBoxIdentifierForPageAtIndex(box ? box->identifier() : nullptr, page);
    }
    postComponentDidChange();
}

void SRTabViewElementInspector::tableViewSelectionDidChange(Notification* notification)
{
    // The sender is compared because this object also answers for tables of its base class. Each
    // row can have different boxes, so the shared combo cell is refilled with every new selection.
    if (notification && notification->object() == pagesTableView())
        updateComboBoxContent();
}
