#pragma once

#include "Platform/Gui/Text/TextViewDelegate.h"
#include "Quarivo/Designer/InspectorOutlets.h"
#include "Quarivo/Designer/SRComponentInspector.h"

class Button;
class KeyBrowser;
class MutableDictionary;
class OVEntity;
class TextField;
class TextView;
class UIDisplayGroup;

// The inspector of display groups (DisplayGroupCarrier, AnchorDisplayGroupCarrier): the identifier
// and four flags, the keys offered to single-value connections, the action names, the qualifier
// text and the sort keys, each written into the description and announced (adding a sort key
// alone is not: the next announced change carries it). The entity is asked of the carrier at
// every use. An identifier is stored only when it is a positive 32-bit integer that no other part
// of the form carries, a qualifier only when it parses against the entity; either refusal beeps
// and keeps what was stored. Outlets are weak.
class SRDisplayGroupInspector : public SRComponentInspector, public TextViewDelegate {
    OBJECT_CLASS(SRDisplayGroupInspector)
    INSPECTOR_OUTLET(TableView, propertyTableView)
    INSPECTOR_OUTLET(TableView, actionTableView)
    INSPECTOR_OUTLET(TextField, singleValueField)
    INSPECTOR_OUTLET(TextField, actionField)
    INSPECTOR_OUTLET(TextField, entityNameField)
    INSPECTOR_OUTLET(TextField, identifierField)
    INSPECTOR_OUTLET(KeyBrowser, qualifierKeyBrowser)
    INSPECTOR_OUTLET(TextView, qualifierTextView)
    INSPECTOR_OUTLET(Button, qualifierButton)
    INSPECTOR_OUTLET(KeyBrowser, sortingKeyBrowser)
    INSPECTOR_OUTLET(TableView, sortingTableView)
    INSPECTOR_OUTLET(Button, sortingAscendingSwitch)
    INSPECTOR_OUTLET(Button, fetchOnLoadSwitch)
    INSPECTOR_OUTLET(Button, observeObjectsSwitch)
    INSPECTOR_OUTLET(Button, autoSelectSwitch)
    INSPECTOR_OUTLET(Button, delayedSwitch)
public:
    Ref<String> smibName() const override;
    void inspectorFormLoaded() override;
    void activateClient(Object* client) override;
    UIDisplayGroup* displayGroup() const;
    // The carrier's entity; nil for a bare description.
    OVEntity* entity() const;

    // The four flags and the identifier.
    void extractValues();
    void addSingleValue();
    void removeSingleValue();
    void addAction();
    void removeAction();
    // The qualifier browser's key path in place of the text view's selection.
    void qualifierKeyDoubleClicked();
    // Stores the qualifier text when it parses; an empty text removes it.
    void qualifierQualify();
    void textDidChange(Notification* notification) override;
    // The sorting browser's key path, or the key picker's, as a new sort key.
    void sortingKeyDoubleClicked();
    void addSortKey();
    void sortAscendingSwitchClicked();
    void updateAscendingSwitch();
    // Removes the selected sort key while the sort table has the focus.
    void deleteSelection(Object* sender) override;

    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    void tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn* column, long row) override;
    void tableViewSelectionDidChange(Notification* notification) override;

private:
    // The list a table shows; nil for a table of the connections page.
    MutableArray* listOfTable(TableView* tableView) const;
    MutableDictionary* selectedSortKey() const;
    void addKey(MutableArray& list, TableView* table, TextField* field);
    void removeSelectedKey(MutableArray& list, TableView* table);
    void appendSortKey(UIDisplayGroup& group, const String& key);
    // Whether the identifier may be stored: positive, 32 bits, no other part's.
    bool acceptsIdentifier(const String& text, int32_t& identifier) const;
};
