/*
 * Adds the table-wide settings, namely the flags, both expansions and the class name, to the
 * inherited columns page. One list, tableFlags, ties each button to its getter and setter;
 * activateClient() walks it to fill the buttons and attributesSwitchClicked() walks it to store
 * them, so loading and storing cover the same flags. Text edits arrive in controlTextDidChange(),
 * and added or removed columns are passed on to the carrier. OVOBTableViewElementInspector reuses
 * all this but cuts the tabs down to the columns page.
 */
#include "Quarivo/Designer/SRTableViewElementInspector.h"

#include "Desivo/Elements/UITableViewElement.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/CarrierForms/TableViewElementCarrier.h"
#include "Quarivo/Designer/ElementInspectorControls.h"

DEFINE_CLASS(SRTableViewElementInspector, SRTableColumnsInspector,
    OUTLET_SETTER(SRTableViewElementInspector, DraggingEnabledSwitch, draggingEnabledSwitch);
    OUTLET_SETTER(SRTableViewElementInspector, AllowsMultipleSelectionSwitch, allowsMultipleSelectionSwitch);
    OUTLET_SETTER(SRTableViewElementInspector, AllowsEmptySelectionSwitch, allowsEmptySelectionSwitch);
    OUTLET_SETTER(SRTableViewElementInspector, AllowsDeletionSwitch, allowsDeletionSwitch);
    OUTLET_SETTER(SRTableViewElementInspector, ConfirmDeletionSwitch, confirmDeletionSwitch);
    OUTLET_SETTER(SRTableViewElementInspector, PlainWebTableSwitch, plainWebTableSwitch);
    OUTLET_SETTER(SRTableViewElementInspector, SubmitAfterChangingSelectionSwitch, submitAfterChangingSelectionSwitch);
    OUTLET_SETTER(SRTableViewElementInspector, SortOrderingsModifiableSwitch, sortOrderingsModifiableSwitch);
    OUTLET_SETTER(SRTableViewElementInspector, HexpandButton, hexpandButton);
    OUTLET_SETTER(SRTableViewElementInspector, VexpandButton, vexpandButton);
    OUTLET_SETTER(SRTableViewElementInspector, ClassNameField, classNameField);
    c.method("attributesSwitchClicked", &SRTableViewElementInspector::attributesSwitchClicked);
    c.method("sizeToFit", &SRTableViewElementInspector::sizeToFit););
DEFINE_CLASS(OVOBTableViewElementInspector, SRTableViewElementInspector, c.method("setTableView:", &OVOBTableViewElementInspector::setTableView););

namespace {

// The table's flags in the order of the attributes page.
using TableFlagGetter = bool (UITableViewElement::*)() const noexcept;
using TableFlagSetter = void (UITableViewElement::*)(bool);
// Holds member pointers, not objects, so one constant list serves every inspector and element; the
// loops bind them with this->* and element->*.
struct TableFlag {
    Button* (SRTableViewElementInspector::*button)() const;
    TableFlagGetter get;
    TableFlagSetter set;
};

// A further flag needs its outlet and one row here; loading and storing then pick it up without
// other changes. A row that pairs the getter of one flag with the setter of another would
// overwrite the wrong flag on the next click.
constexpr TableFlag tableFlags[] = {
    {&SRTableViewElementInspector::draggingEnabledSwitch, &UITableViewElement::draggingEnabled, &UITableViewElement::setDraggingEnabled},
    {&SRTableViewElementInspector::allowsMultipleSelectionSwitch, &UITableViewElement::allowsMultipleSelection, &UITableViewElement::setAllowsMultipleSelection},
    {&SRTableViewElementInspector::allowsEmptySelectionSwitch, &UITableViewElement::allowsEmptySelection, &UITableViewElement::setAllowsEmptySelection},
    {&SRTableViewElementInspector::allowsDeletionSwitch, &UITableViewElement::allowsDeletion, &UITableViewElement::setAllowsDeletion},
    {&SRTableViewElementInspector::confirmDeletionSwitch, &UITableViewElement::confirmDeletion, &UITableViewElement::setConfirmDeletion},
    {&SRTableViewElementInspector::plainWebTableSwitch, &UITableViewElement::plainWebTable, &UITableViewElement::setPlainWebTable},
    {&SRTableViewElementInspector::submitAfterChangingSelectionSwitch, &UITableViewElement::submitAfterChangingSelection,
        &UITableViewElement::setSubmitAfterChangingSelection},
    {&SRTableViewElementInspector::sortOrderingsModifiableSwitch, &UITableViewElement::sortOrderingsModifiable, &UITableViewElement::setSortOrderingsModifiable},
    {&SRTableViewElementInspector::hexpandButton, &UITableViewElement::horizontallyExpandable, &UITableViewElement::setHorizontallyExpandable},
    {&SRTableViewElementInspector::vexpandButton, &UITableViewElement::verticallyExpandable, &UITableViewElement::setVerticallyExpandable},
};

} // namespace

Ref<String> SRTableViewElementInspector::smibName() const { return "TableViewElementInspector"_s; }

// Null when the carrier is of another kind; sizeToFit() and columnsChanged() then do nothing.
TableViewElementCarrier* SRTableViewElementInspector::tableViewElementCarrier() const { return as<TableViewElementCarrier>(componentCarrier()); }

void SRTableViewElementInspector::inspectorFormLoaded()
{
    // The inherited part wires the columns table and the format and aspect fields; the class name
    // field joins them, so all three report to controlTextDidChange().
    SRTableColumnsInspector::inspectorFormLoaded();
    if (TextField* field = classNameField())
        field->setDelegate(this);
}

void SRTableViewElementInspector::activateClient(Object* client)
{
    SRTableColumnsInspector::activateClient(client);
    UITableViewElement* element = tableElement();
    if (!element)
        return;
    showText(classNameField(), element->instanceOf());
    // The reload comes before updateEditableFormat() below, which reads the row count and the
    // selected row from this table.
    if (TableView* table = columnTableView())
        table->reloadData();
    for (const TableFlag& flag : tableFlags)
        showFlag((this->*flag.button)(), (element->*flag.get)());
    updateEditableFormat();
}

// Any click stores all ten flags, not just the one clicked. The others write back what their
// buttons show, so this relies on activateClient() having filled the buttons from the same
// element.
void SRTableViewElementInspector::attributesSwitchClicked()
{
    Ref<UITableViewElement> element = tableElement();
    if (!element)
        return;
    for (const TableFlag& flag : tableFlags)
        ((*element).*flag.set)(flagShown((this->*flag.button)()));
    postComponentDidChange();
}

// The notification is not consulted: whichever field was typed in, the class name and the selected
// column's format and aspect are all stored from what the fields show.
void SRTableViewElementInspector::controlTextDidChange(Notification*)
{
    Ref<UITableViewElement> element = tableElement();
    if (!element)
        return;
    element->setInstanceOf(storedText(classNameField()).get());
    // Returns early without a selected column, so a class name can be edited with no column
    // selected. It posts nothing itself, which leaves the one announcement to the next line.
    storeColumnFields();
    postComponentDidChange();
}

void SRTableViewElementInspector::sizeToFit()
{
    if (TableViewElementCarrier* carrier = tableViewElementCarrier())
        carrier->sizeToFit();
}

// Called by addColumn() and removeColumn() once the element has changed, so the carrier sees the
// new set of columns.
void SRTableViewElementInspector::columnsChanged()
{
    if (TableViewElementCarrier* carrier = tableViewElementCarrier())
        carrier->modifiedColumns();
}

void OVOBTableViewElementInspector::setTableView(Object*)
{
    // The result is dropped; the call is made for its effect, before tabView() is read.
    inspectorView();
    TabView* tabs = tabView();
    // Requiring exactly three tabs makes a repeated call harmless: the first leaves one tab, and
    // the next finds one instead of three and returns before it could remove the columns page.
    if (!tabs || tabs->numberOfTabViewItems() != 3)
        return;
    // Index 0 is removed twice because the tabs move up: after the first removal the former second
    // tab is at 0. What remains is the third, the columns page.
    tabs->removeTabViewItem(*tabs->tabViewItemAtIndex(0));
    tabs->removeTabViewItem(*tabs->tabViewItemAtIndex(0));
    tabs->setNeedsDisplay(true);
}
