#pragma once

#include "Quarivo/Designer/InspectorOutlets.h"
#include "Quarivo/Designer/SRComponentInspector.h"

#include <map>

class Button;
class ComboBoxCell;
class TabViewElementCarrier;
class UITabViewElement;

// The inspector of tab views (TabViewElementCarrier): the pages with their labels and the boxes
// that may fill them, and both expansions. The boxes a page offers are those the form controller
// (the activation's "formController", adopting TabViewElementInspectorBoxesProtocol) has for the
// entity of the page's anchor display group; they are computed again on activation and after a page
// was added, removed or moved, so a row never offers another page's boxes. A page's box is named by
// the box's name and stored as its identifier; a name of no offered box clears it. Owns the box
// lists, the combo cell of the box column and the data source; outlets are weak.
class SRTabViewElementInspector : public SRComponentInspector {
    OBJECT_CLASS(SRTabViewElementInspector)
    INSPECTOR_OUTLET(TableView, pagesTableView)
    INSPECTOR_OUTLET(Button, hexpandButton)
    INSPECTOR_OUTLET(Button, vexpandButton)
public:
    SRTabViewElementInspector();
    ~SRTabViewElementInspector() override;

    Ref<String> smibName() const override;
    void inspectorFormLoaded() override;
    void activateClientUserInfo(Object* client, Dictionary* userInfo) override;
    TabViewElementCarrier* tabViewElementCarrier() const;
    UITabViewElement* tabViewElement() const;
    // The inspector window stays as it is.
    void deactivate() override {}

    void attributesSwitchClicked();
    // A new "Untitled" page after the selected one (at 0 without rows).
    void addPage();
    void removePage();
    // Beep at the first (last) row or without selection.
    void upPage();
    void downPage();
    // Announces the element; stores nothing.
    void extractValues() { postComponentDidChange(); }
    // The boxes a row's page may show; nil for a row without list.
    Array* availableBoxesInRow(long row) const;
    void updateDisplayedBoxes();
    // The combo cell offers the names of the selected row's boxes.
    void updateComboBoxContent();
    ComboBoxCell* comboCell() const { return comboCell_.get(); }

    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    void tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn* column, long row) override;
    void tableViewSelectionDidChange(Notification* notification) override;

private:
    // The page list changed: the table, the box lists and the combo cell anew, and the announcement.
    void pagesChanged(long selectedRow);

    Ref<Object> dataSource_;
    std::map<long, Ref<Array>> boxesByRow_;
    Ref<ComboBoxCell> comboCell_;
};
