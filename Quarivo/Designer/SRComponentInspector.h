#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"
#include "Quarivo/Designer/ConnectionBrowser.h"
#include "Quarivo/Designer/SRInspectorProtocol.h"

#include <string>
#include <vector>

class ComponentCarrier;
class GSMarkupCarrier;
class GSTabView;
class GSWindow;
class SRConnectionPageController;
class UIComponent;
class UIConnection;
class UIControl;

// The base of the carrier inspectors: the subclass's form (smibName) is the attributes page
// (tag 0), the connections page shared by every kind is the second (tag 1), a columns page the
// third where the subclass has one. The connections page shows the connection kinds the carrier
// may own, a browser of the kind's aspects and of the outlets the potential target offers
// (following to-one relationships), and the component's connections; a double click connects or
// disconnects, writing straight into the form description and announcing
// FBComponentDidChangeNotification with the component.
//
// Ownership: its markup carrier, the connections page, the tab view, the client and its component;
// the outlets of the form are weak. Main thread only.
class SRComponentInspector : public Object,
                             public SRInspectorProtocol,
                             public BrowserDelegate,
                             public ConnectionBrowserDelegate,
                             public ConnectionTableViewDelegate,
                             public TableViewDataSource,
                             public TableViewDelegate,
                             public ComboBoxDataSource,
                             public TabViewDelegate,
                             public ControlTextEditingDelegate {
    OBJECT_CLASS(SRComponentInspector)
public:
    SRComponentInspector();
    ~SRComponentInspector() override;

    // The name of the subclass's form; nil in the base.
    virtual Ref<String> smibName() const { return nullptr; }
    // The form was loaded: a subclass makes itself the delegate of its text controls.
    virtual void inspectorFormLoaded() {}
    // A control of the subclass's form whose part of the attributes page (the part of the form's
    // outermost box that holds it) is shown as a third page (tag 2, "Columns"); nil: two pages.
    virtual View* columnsPageControl() { return nullptr; }

    void activateClient(Object* client) override;
    Object* client() const override;
    UIComponent* component() const { return component_.get(); }
    ComponentCarrier* componentCarrier() const { return componentCarrier_.get(); }
    void deactivate() override;
    void showPageWithTag(int tag) override;
    int tagOfCurrentPage() const override { return currentTag_; }
    View* inspectorView() override;
    TabView* tabView() const { return tabView_.get(); }
    GSWindow* mainWin() const;
    SRConnectionPageController* connectionPageController() const { return connectionPageController_.get(); }
    void tabViewDidSelectTabViewItem(TabView* tabView, TabViewItem* item) override;
    // Only on the connections page: removes the selected connection.
    void cut(Object* sender) override;
    void deleteSelection(Object* sender) override;

    // Posts FBComponentDidChangeNotification with the component.
    void postComponentDidChange();

    // The connections page (SRComponentInspectorConnections.cpp).
    long browserNumberOfRowsInColumn(Browser* browser, long column) override;
    void browserWillDisplayCellAtRowColumn(Browser* browser, Cell* cell, long row, long column) override;
    void browserCellSingleClicked(Object* sender);
    void browserCellDoubleClicked(Object* sender);
    void browserArrowClicked(Browser* browser, String* name) override;
    void connectionKindSelected(Object* sender);
    void connectionActionClicked(Object* sender) { browserCellDoubleClicked(sender); }
    void connectionDoubleClicked(Object* sender);
    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    long numberOfItemsInComboBox(ComboBox* comboBox) override;
    Object* comboBoxObjectValueForItemAtIndex(ComboBox* comboBox, long index) override;
    // The combo box's choice: a name of the path cuts the path after it, the root empties it.
    void comboBoxWillDismiss(Object* sender);
    void populateSelectionFromTableViewToBrowser() override;
    void populateSelectionFromBrowserToTableView();
    void updateBrowserPath() override;
    void createRubberband() override;
    // The connection prototype of the pop-up's kind; nil without kind or component.
    Ref<UIConnection> selectedConnectionClass() const;
    UIConnection* selectedConnection() const;
    UIControl* potentialTarget();
    Ref<String> currentOutlet() const;
    const std::vector<std::string>& propertyPath() const { return propertyPath_; }

private:
    void loadInspectorForm();
    void addColumnsPage(GSTabView& tabView);
    void wireConnectionPage();
    void activateConnectionPage();
    void reloadConnectionTable();
    void reloadCombo();
    Ref<Array> aspectsOfSelectedKind() const;
    Ref<Array> outletsOfSelectedAspect();
    Ref<String> selectedAspect() const;
    Ref<String> outletWithPath(const String& name) const;
    bool connectionKindIsOutlet() const;
    // Whether the kind accepts the target for the aspect, showing the invalid-target alert if not.
    bool targetIsValid(UIConnection& prototype, UIControl* target, Object* targetCarrier, const String& aspect);
    void removeConnection(UIConnection* connection);
    void replaceConnection(const String& aspect, const String* outlet, UIControl* target);

    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<GSWindow> mainWin_;
    Ref<TabView> tabView_;
    Ref<SRConnectionPageController> connectionPageController_;
    Ref<ComponentCarrier> componentCarrier_;
    Ref<UIComponent> component_;
    std::vector<std::string> propertyPath_;
    // The outlets of column 1 as last loaded, sorted.
    Ref<Array> outletsShown_;
    bool browserArrowClicked_ = false;
    int currentTag_ = 0;
    Ref<View> cachedContentView_;
};
