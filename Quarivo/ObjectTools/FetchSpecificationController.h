#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Platform/Gui/Windows/WindowDelegate.h"

class FetchSpecification;
class FetchSpecificationCarrier;
class GSMarkupCarrier;
class Notification;
class OVDisplayGroup;
class OVEditingContext;
class OVEntity;
class TableView;
class TextField;
class Window;

// The query window of a saved query (form "FetchSpecification"): the class's name, the qualifier
// text, the result list built from the query's columns, the record count, and the commands: the
// key picker appending a key path to the qualifier, Fetch, the column inspector (Add Column), a new
// object, Export (the selected rows as tab-separated text), PDF (the selected rows as a LaTeX table),
// Save and Revert of the desktop's context. A double click on a row opens that object's viewer.
//
// The qualifier text is split into the parts the database evaluates (the auxiliary qualifier of the
// group's data source) and those evaluated in memory (the group's own qualifier); one that does not
// parse is told with the parser's reason and nothing is fetched. The query's text, column widths
// and order and the window's size live in the query item, which announces their changes to the
// desktop.
//
// Printing reads the keys "title" and "tableContent"; every other key answers nil.
//
// Ownership: the markup carrier (window and outlets), the result carrier and the display group. The
// query item is not owned: it owns the controller and tells it shutdown when it goes. Main thread only.
class FetchSpecificationController : public Object, public WindowDelegate, public ControlTextEditingDelegate {
    OBJECT_CLASS(FetchSpecificationController)
public:
    FetchSpecificationController();
    ~FetchSpecificationController() override;

    // The window of the query; nil when the form cannot be loaded (logged).
    static Ref<FetchSpecificationController> initWithFetchSpecification(FetchSpecification& query);
    // Titled with the query's name, key and front.
    void showMainWin();

    Window* mainWin() const { return mainWin_.get(); }
    FetchSpecification* fetchSpecification() const { return fetchSpecification_.get(); }
    FetchSpecificationCarrier* carrier() const { return carrier_.get(); }
    TextField* nameField() const { return nameField_.get(); }
    TableView* tableView() const { return tableView_.get(); }
    TextField* qualifierTextField() const { return qualifierTextField_.get(); }
    TextField* numberOfRecordsField() const { return numberOfRecordsField_.get(); }
    // The queried entity: the class's entity in the loaded application of the desktop's context.
    OVEntity* entity() const;
    OVEditingContext* editingContext() const;
    // Made on first use over the queried entity and bound to the result list.
    OVDisplayGroup* displayGroup();

    void fetch();
    void rowDoubleClicked();
    void createObject();
    // The key picker over the queried entity (attributes and to-one relationships); the picked
    // path is appended to the qualifier text.
    void addToQualifier();
    // The column inspector for the result list.
    void addToColumnList();
    // The selected rows: one line each, the columns' texts joined by tabs (a column's formatter
    // when it has one, else the value's text with line feeds as spaces), no header and no line feed
    // after the last line.
    Ref<String> tabSeparatedText();
    // Asks where to save tabSeparatedText, writes it there and opens it.
    void exportCSV();
    // Prints the selected rows through the query's LaTeX template; the PDF's path, nil when the
    // print failed.
    Ref<String> generatePDF();
    Ref<String> title() const;
    // The selected rows as a table of the supertabular package.
    Ref<String> tableContent();
    Ref<Object> valueForUndefinedKey(const String& key) override;
    void updateCachedDerivedProperties();
    void save(Object* sender);
    void revert(Object* sender);
    // The item goes: stops observing and forgets it.
    void shutdown();

    // The column list changed: bindings and group go, the columns are rebuilt.
    void componentDidChange(Notification* notification);
    void controlTextDidChange(Notification* notification) override;
    void controlTextDidEndEditing(Notification* notification) override;
    // The new size goes into the query as "<width>#<height>".
    void windowDidResize(Notification* notification) override;
    // The qualifier field shows the query's text.
    void windowDidBecomeKey(Notification* notification) override;
    void storeDidChange(Notification* notification);
    void storeDidSave(Notification* notification);
    void storeDidRevert(Notification* notification);

private:
    bool load(FetchSpecification& query);
    void installCarrier();
    void applySavedWindowSize();
    void observe();
    void dropDisplayGroup();
    void announceChange();

    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<Window> mainWin_;
    WeakRef<FetchSpecification> fetchSpecification_;
    Ref<FetchSpecificationCarrier> carrier_;
    WeakRef<TextField> nameField_;
    WeakRef<TableView> tableView_;
    WeakRef<TextField> qualifierTextField_;
    Ref<OVDisplayGroup> displayGroup_;
    WeakRef<TextField> numberOfRecordsField_;
};
