/*
 * Edits a display group: its fetch and selection switches, identifier, property and action keys,
 * qualifier and sort keys. Activation fills the controls from the group and its entity. The
 * switches and the identifier are stored together by extractValues(), while the table edits go
 * straight into the group's own lists through listOfTable(). The qualifier alone is edited in two
 * steps: typing only enables a button, and qualifierQualify() checks the text against the entity
 * before storing it. Sort keys are dictionaries, so the ascending switch has to follow the
 * selection of the sorting table.
 */
#include "Quarivo/Designer/SRDisplayGroupInspector.h"

#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/CarrierKindProtocols.h"
#include "Quarivo/CarrierForms/ComponentCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/Designer/ElementInspectorControls.h"
#include "Quarivo/Designer/GetKeyController.h"
#include "Quarivo/Designer/KeyBrowser.h"

#include <limits>
#include <string>

// The qualifier text view gets this object as its delegate, hence the adopted protocol. The two
// double-click methods must stay registered under these names, because inspectorFormLoaded() looks
// their selectors up by the same strings.
DEFINE_CLASS(SRDisplayGroupInspector, SRComponentInspector,
    c.adopts<TextViewDelegate>();
    OUTLET_SETTER(SRDisplayGroupInspector, PropertyTableView, propertyTableView);
    OUTLET_SETTER(SRDisplayGroupInspector, ActionTableView, actionTableView);
    OUTLET_SETTER(SRDisplayGroupInspector, SingleValueField, singleValueField);
    OUTLET_SETTER(SRDisplayGroupInspector, ActionField, actionField);
    OUTLET_SETTER(SRDisplayGroupInspector, EntityNameField, entityNameField);
    OUTLET_SETTER(SRDisplayGroupInspector, IdentifierField, identifierField);
    OUTLET_SETTER(SRDisplayGroupInspector, QualifierKeyBrowser, qualifierKeyBrowser);
    OUTLET_SETTER(SRDisplayGroupInspector, QualifierTextView, qualifierTextView);
    OUTLET_SETTER(SRDisplayGroupInspector, QualifierButton, qualifierButton);
    OUTLET_SETTER(SRDisplayGroupInspector, SortingKeyBrowser, sortingKeyBrowser);
    OUTLET_SETTER(SRDisplayGroupInspector, SortingTableView, sortingTableView);
    OUTLET_SETTER(SRDisplayGroupInspector, SortingAscendingSwitch, sortingAscendingSwitch);
    OUTLET_SETTER(SRDisplayGroupInspector, FetchOnLoadSwitch, fetchOnLoadSwitch);
    OUTLET_SETTER(SRDisplayGroupInspector, ObserveObjectsSwitch, observeObjectsSwitch);
    OUTLET_SETTER(SRDisplayGroupInspector, AutoSelectSwitch, autoSelectSwitch);
    OUTLET_SETTER(SRDisplayGroupInspector, DelayedSwitch, delayedSwitch);
    c.method("extractValues", &SRDisplayGroupInspector::extractValues);
    c.method("addSingleValue", &SRDisplayGroupInspector::addSingleValue);
    c.method("removeSingleValue", &SRDisplayGroupInspector::removeSingleValue);
    c.method("addAction", &SRDisplayGroupInspector::addAction);
    c.method("removeAction", &SRDisplayGroupInspector::removeAction);
    c.method("qualifierKeyDoubleClicked", &SRDisplayGroupInspector::qualifierKeyDoubleClicked);
    c.method("qualifierQualify", &SRDisplayGroupInspector::qualifierQualify);
    c.method("sortingKeyDoubleClicked", &SRDisplayGroupInspector::sortingKeyDoubleClicked);
    c.method("addSortKey", &SRDisplayGroupInspector::addSortKey);
    c.method("sortAscendingSwitchClicked", &SRDisplayGroupInspector::sortAscendingSwitchClicked);
    c.method("updateAscendingSwitch", &SRDisplayGroupInspector::updateAscendingSwitch););

Ref<String> SRDisplayGroupInspector::smibName() const { return "DisplayGroupInspector"_s; }

UIDisplayGroup* SRDisplayGroupInspector::displayGroup() const { return as<UIDisplayGroup>(component()); }

// The entity comes from the carrier, not from the group. The cast asks for an interface, so any
// kind of carrier that implements it will do; the result is null for other carriers, and callers
// have to allow for that.
OVEntity* SRDisplayGroupInspector::entity() const
{
    auto* carrier = dynamic_cast<DisplayGroupCarrierProtocol*>(componentCarrier());
    return carrier ? carrier->entity() : nullptr;
}

void SRDisplayGroupInspector::inspectorFormLoaded()
{
    for (TableView* table : {propertyTableView(), actionTableView(), sortingTableView()})
        if (table) {
            table->setDataSource(this);
            table->setDelegate(this);
        }
    // Pairs each browser with the action for its double click, so that both are wired by one loop
    // and a missing browser is simply skipped.
    const std::pair<KeyBrowser*, const char*> browsers[] = {
        {qualifierKeyBrowser(), "qualifierKeyDoubleClicked"}, {sortingKeyBrowser(), "sortingKeyDoubleClicked"}};
    for (const auto& [browser, action] : browsers)
        if (browser) {
            browser->awakeFromSleep();
            browser->setTarget(this);
            browser->setDoubleAction(Selector::existing(action));
        }
    if (TextView* text = qualifierTextView())
        text->setDelegate(this);
}

void SRDisplayGroupInspector::activateClient(Object* client)
{
    SRComponentInspector::activateClient(client);
    UIDisplayGroup* group = displayGroup();
    if (!group)
        return;
    OVEntity* entity = this->entity();
    showText(entityNameField(), entity ? entity->name().get() : nullptr);
    if (TextField* field = identifierField())
        field->setObjectValue(group->identifier().get());
    // Both browsers get the entity at each activation, even a null one, so they do not go on
    // offering the keys of the group shown before.
    for (KeyBrowser* browser : {qualifierKeyBrowser(), sortingKeyBrowser()})
        if (browser)
            browser->setEntity(entity, true, false, true);
    if (TextView* text = qualifierTextView())
        text->setString(group->qualifier() ? *group->qualifier() : *String::string());
    // Text and stored qualifier agree at this point, so there is nothing to apply. The button is
    // disabled after the text is set and stays so until textDidChange().
    if (Button* button = qualifierButton())
        button->setEnabled(false);
    for (TableView* table : {propertyTableView(), actionTableView(), sortingTableView()})
        if (table)
            table->reloadData();
    // Called after the tables are reloaded, so the switch is judged by the new group's sort keys
    // and the selection as it then stands.
    updateAscendingSwitch();
    showFlag(fetchOnLoadSwitch(), group->fetchOnLoad());
    showFlag(observeObjectsSwitch(), group->observeObjects());
    showFlag(autoSelectSwitch(), group->autoSelect());
    showFlag(delayedSwitch(), group->delayed());
}

// Accepts plain decimal digits from 1 to 2147483647 that no other control of the form uses. Signs,
// spaces and empty text are refused, while leading zeros pass: "007" gives 7. The result parameter
// is also written when the number is valid but taken, so it counts only if the method returns
// true.
bool SRDisplayGroupInspector::acceptsIdentifier(const String& text, int32_t& identifier) const
{
    const std::string digits = text.utf8();
    // At most ten digits means at most 9999999999, which fits a long long, so the conversion below
    // cannot overflow or throw.
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long long value = std::stoll(digits);
    // Ten digits can still exceed the range: "2147483648" passes the length test and is refused
    // here, as is "0".
    if (value <= 0 || value > std::numeric_limits<int32_t>::max())
        return false;
    identifier = static_cast<int32_t>(value);
    // Each step towards the form may be null. Without a form there is nothing to compare with, and
    // the number is accepted.
    FBFormContentView* view = componentCarrier() ? componentCarrier()->formContentView() : nullptr;
    UIForm* form = view && view->formContent() ? view->formContent()->form() : nullptr;
    Ref<UIControl> holder = form ? form->controlForIdentifier(identifier) : nullptr;
    // The group may hold the number itself. This lets "007" through for a group whose identifier
    // is already 7.
    return !holder || holder.get() == displayGroup();
}

// Stores the four switches first, then the identifier if it was changed. A refused identifier does
// not hold back the switches, and the change is announced in either case.
void SRDisplayGroupInspector::extractValues()
{
    Ref<UIDisplayGroup> group = displayGroup();
    if (!group)
        return;
    group->setFetchOnLoad(flagShown(fetchOnLoadSwitch()));
    group->setObserveObjects(flagShown(observeObjectsSwitch()));
    group->setAutoSelect(flagShown(autoSelectSwitch()));
    group->setDelayed(flagShown(delayedSwitch()));
    if (TextField* field = identifierField()) {
        Ref<String> typed = field->stringValue();
        Ref<String> current = group->identifierString();
        // A group without an identifier and an empty field count as unchanged, so switch clicks on
        // such a group do not beep. Clearing the field of a group that has an identifier is a
        // change, and acceptsIdentifier() refuses the empty text.
        const bool unchanged = current ? typed->isEqualToString(current.get()) : typed->length() == 0;
        int32_t identifier = 0;
        if (!unchanged && acceptsIdentifier(*typed, identifier)) {
            group->setNewIdentifier(identifier);
        } else if (!unchanged) {
            // On refusal the group keeps its identifier and the field goes back to showing it.
            Application::beep();
            field->setObjectValue(group->identifier().get());
        }
    }
    postComponentDidChange();
}

// Returns the group's live list, so edits through the pointer change the group itself. The first
// two lists are edited as strings, the sorting list holds dictionaries, and callers must tell them
// apart. Null means that the table belongs to the base class or that no group is shown.
MutableArray* SRDisplayGroupInspector::listOfTable(TableView* tableView) const
{
    UIDisplayGroup* group = displayGroup();
    // Also keeps a null table from matching an outlet that is not set.
    if (!group || !tableView)
        return nullptr;
    if (tableView == propertyTableView())
        return &group->singleValueKeys();
    if (tableView == actionTableView())
        return &group->actionKeys();
    if (tableView == sortingTableView())
        return &group->sortKeys();
    return nullptr;
}

// Appends the placeholder name without looking for duplicates: two calls in a row leave two
// entries "Untitled", to be renamed in the table.
void SRDisplayGroupInspector::addKey(MutableArray& list, TableView* table, TextField* field)
{
    list.addObject(String::withUTF8("Untitled").get());
    if (table)
        table->reloadData();
    showText(field, nullptr);
    postComponentDidChange();
}

void SRDisplayGroupInspector::removeSelectedKey(MutableArray& list, TableView* table)
{
    const long row = table ? table->selectedRow() : -1;
    // No table or no selection gives -1. The sign is tested before the cast, and the upper bound
    // keeps a row the list no longer has from being removed. Past this test the table cannot be
    // null.
    if (row < 0 || static_cast<size_t>(row) >= list.count())
        return;
    list.removeObjectAtIndex(static_cast<size_t>(row));
    table->reloadData();
    postComponentDidChange();
}

void SRDisplayGroupInspector::addSingleValue()
{
    if (UIDisplayGroup* group = displayGroup())
        addKey(group->singleValueKeys(), propertyTableView(), singleValueField());
}

void SRDisplayGroupInspector::removeSingleValue()
{
    if (UIDisplayGroup* group = displayGroup())
        removeSelectedKey(group->singleValueKeys(), propertyTableView());
}

void SRDisplayGroupInspector::addAction()
{
    if (UIDisplayGroup* group = displayGroup())
        addKey(group->actionKeys(), actionTableView(), actionField());
}

void SRDisplayGroupInspector::removeAction()
{
    if (UIDisplayGroup* group = displayGroup())
        removeSelectedKey(group->actionKeys(), actionTableView());
}

void SRDisplayGroupInspector::qualifierKeyDoubleClicked()
{
    TextView* text = qualifierTextView();
    KeyBrowser* browser = qualifierKeyBrowser();
    // Replaces the selected text with the key path; with an empty selection the path is inserted
    // at the caret.
    if (text && browser)
        text->replaceCharactersInRange(text->selectedRange(), *browser->keyPath());
}

void SRDisplayGroupInspector::textDidChange(Notification*)
{
    // Typing stores nothing. It only makes the button available that leads to qualifierQualify().
    if (Button* button = qualifierButton())
        button->setEnabled(true);
}

// Stores the typed text as the qualifier if it can be parsed for the entity, and clears the
// qualifier if the text is empty. Parsing is only a test: the group receives the text, and the
// parsed object is dropped.
void SRDisplayGroupInspector::qualifierQualify()
{
    Ref<UIDisplayGroup> group = displayGroup();
    TextView* textView = qualifierTextView();
    if (!group || !textView)
        return;
    Ref<String> text = textView->string();
    if (text->length() > 0) {
        Ref<OVQualifier> qualifier;
        // Without an entity the qualifier stays null, so any text that is not empty is refused
        // with a beep.
        if (OVEntity* entity = this->entity()) {
            try {
                bool derived = false;
                qualifier = OVQualifier::qualifierWithQualifierString(*text, *entity, true, &derived);
            } catch (const Exception&) {
                // A parse error ends up as null, the same as having no result, so both are handled
                // by the one test below.
                qualifier = nullptr;
            }
        }
        if (!qualifier) {
            Application::beep();
            // Leaves before the button is disabled, so the text can be corrected and applied
            // again; the group keeps its old qualifier.
            return;
        }
        group->setQualifier(text.get());
    } else {
        group->setQualifier(nullptr);
    }
    if (Button* button = qualifierButton())
        button->setEnabled(false);
    postComponentDidChange();
}

// Adds a dictionary with the entry "key" only. There is no "ascending" entry until the switch is
// clicked, and updateAscendingSwitch() shows its absence as off.
void SRDisplayGroupInspector::appendSortKey(UIDisplayGroup& group, const String& key)
{
    auto sortKey = MutableDictionary::dictionary();
    // The key is copied, so the entry does not depend on the string object the browser or picker
    // handed out.
    sortKey->setObjectForKey(key.copy().get(), "key");
    group.sortKeys().addObject(sortKey.get());
    if (TableView* table = sortingTableView())
        table->reloadData();
}

void SRDisplayGroupInspector::sortingKeyDoubleClicked()
{
    if (UIDisplayGroup* group = displayGroup(); group && sortingKeyBrowser())
        appendSortKey(*group, *sortingKeyBrowser()->keyPath());
}

void SRDisplayGroupInspector::addSortKey()
{
    // The picker's modal run may move the designer's selection: the group is held.
    Ref<UIDisplayGroup> group = displayGroup();
    if (!group)
        return;
    // A null key from the picker means no choice, and no sort key is added.
    if (Ref<String> key = GetKeyController::controller().runForEntity(entity(), nullptr, true, false, true))
        appendSortKey(*group, *key);
}

// Returns the selected entry of the group's own list, so a value set on it changes the group at
// once. Null stands for no group, no selection, a row outside the list, or an entry that is not a
// mutable dictionary.
MutableDictionary* SRDisplayGroupInspector::selectedSortKey() const
{
    UIDisplayGroup* group = displayGroup();
    TableView* table = sortingTableView();
    const long row = table ? table->selectedRow() : -1;
    if (!group || row < 0 || static_cast<size_t>(row) >= group->sortKeys().count())
        return nullptr;
    return as<MutableDictionary>(group->sortKeys().objectAtIndex(static_cast<size_t>(row)));
}

void SRDisplayGroupInspector::updateAscendingSwitch()
{
    Button* button = sortingAscendingSwitch();
    if (!button)
        return;
    MutableDictionary* sortKey = selectedSortKey();
    button->setEnabled(sortKey != nullptr);
    // The direction is kept as the string "1" or "0". With a sort key selected the switch is
    // enabled, and it is on only for a number other than 0; a missing entry shows as off.
    auto* ascending = sortKey ? as<String>(sortKey->objectForKey(*"ascending"_s)) : nullptr;
    showFlag(button, ascending && ascending->intValue() != 0);
}

void SRDisplayGroupInspector::sortAscendingSwitchClicked()
{
    MutableDictionary* sortKey = selectedSortKey();
    if (!sortKey)
        return;
    // Writes the form that updateAscendingSwitch() reads back: switched on stores "1", whose
    // integer value 1 shows as on again.
    sortKey->setObjectForKey(String::withUTF8(flagShown(sortingAscendingSwitch()) ? "1" : "0").get(), "ascending");
    postComponentDidChange();
}

void SRDisplayGroupInspector::deleteSelection(Object*)
{
    TableView* table = sortingTableView();
    UIDisplayGroup* group = displayGroup();
    Window* window = table ? table->window() : nullptr;
    // Acts only while the sorting table has the focus. With the focus in the qualifier text, for
    // example, no sort key is removed even if one is selected.
    if (!group || !window || window->firstResponder() != table)
        return;
    removeSelectedKey(group->sortKeys(), table);
}

long SRDisplayGroupInspector::numberOfRowsInTableView(TableView* tableView)
{
    MutableArray* list = listOfTable(tableView);
    return list ? static_cast<long>(list->count()) : SRComponentInspector::numberOfRowsInTableView(tableView);
}

Object* SRDisplayGroupInspector::tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row)
{
    MutableArray* list = listOfTable(tableView);
    // Tables without a list here, such as those of the connections page, are answered by the base
    // class.
    if (!list)
        return SRComponentInspector::tableViewObjectValueForTableColumnRow(tableView, column, row);
    if (row < 0 || static_cast<size_t>(row) >= list->count())
        return nullptr;
    Object* entry = list->objectAtIndex(static_cast<size_t>(row));
    // A sort key shows the value of its "key" entry; the property and action names are strings and
    // are returned as they are.
    if (auto* sortKey = as<Dictionary>(entry))
        return sortKey->objectForKey(*"key"_s);
    return entry;
}

void SRDisplayGroupInspector::tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn*, long row)
{
    MutableArray* list = listOfTable(tableView);
    auto* text = as<String>(value);
    // The sort table shows its keys only; they are chosen in the browser or the key picker.
    if (!list || tableView == sortingTableView() || !text || row < 0 || static_cast<size_t>(row) >= list->count())
        return;
    // The name in the list is replaced by the new string, so the row keeps its place, and the
    // change is announced at once.
    list->replaceObjectAtIndex(static_cast<size_t>(row), text);
    postComponentDidChange();
}

void SRDisplayGroupInspector::tableViewSelectionDidChange(Notification* notification)
{
    // The inspector is the delegate of three tables, but only a selection in the sorting table
    // affects the switch.
    if (notification && notification->object() == sortingTableView())
        updateAscendingSwitch();
}
