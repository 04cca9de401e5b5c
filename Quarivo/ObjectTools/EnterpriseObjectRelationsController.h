#pragma once

#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Facetta/Browser/DORazuzeDadeverMatrix.h"
#include "Facetta/Browser/GSBrowser.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Windows/WindowDelegate.h"
#include "Quarivo/Desktop/EnterpriseObject.h"

#include <map>
#include <string>

class GSMarkupCarrier;
class Image;
class Notification;
class OVDisplayGroup;
class OVEditingContext;
class OVObject;
class TableView;
class TextView;
class Window;

// The raw inspector of one persistent object (form "EnterpriseObjectRelations"): a column browser
// that walks the object's attributes and relationships to any depth (even columns list property
// names, odd columns the value or values under the name selected before), the table of the
// object's generic links with their remark, and the commands that replace a value, remove an
// object from a relationship, refresh an object, repair a missing class id and open any object
// reached. Replacing needs a power user, removing and the repair a super user; nothing is saved
// before Save. The window's edited mark follows the context.
//
// Ownership: the markup carrier (window and outlets), both display groups, the icon cache and the
// items used to open objects. The desktop item that opened it is not owned. Main thread only.
class EnterpriseObjectRelationsController : public Object,
                                            public WindowDelegate,
                                            public BrowserDelegate,
                                            public DORazuzeDadeverMatrixDelegate,
                                            public TableCellManagerProtocol {
    OBJECT_CLASS(EnterpriseObjectRelationsController)
public:
    // What a browser column stands for: the object reached there and, when a property name or a
    // plain value is selected, its key.
    struct Place {
        Ref<Object> object;
        Ref<String> key;
    };

    EnterpriseObjectRelationsController();
    ~EnterpriseObjectRelationsController() override;

    // nil when the form cannot be loaded (logged).
    static Ref<EnterpriseObjectRelationsController> initWithEditingContext(OVEditingContext& context);
    // The editor of the item's object, in that object's context.
    static Ref<EnterpriseObjectRelationsController> initWithEnterpriseObject(EnterpriseObject& item);

    // nil is ignored.
    void setObject(OVObject* object);
    // Turns the window to another context: the shown object and its links are dropped until the
    // next setObject.
    void setEditingContext(OVEditingContext& context);
    OVObject* object() const;
    OVEditingContext* editingContext() const;
    // Titled with the object's text, key and front.
    void showMainWin();
    // Fetches the link rows again.
    void updateDisplay();
    void updateObject(Object* sender);
    void save(Object* sender);
    void revert(Object* sender);
    // Opens the object linked by the selected link row.
    void tableViewDoubleClicked();
    // Opens the object as a desktop item would; beeps when no item can be made for it.
    void createControllerForObject(Object* object);

    // Navigation by the browser's current selections (the row is not used).
    Place objectForColumnKey(long column) const;
    // The object of the column when nothing but an object is selected there.
    Ref<Object> objectForColumnRow(long column, long row) override;
    // Every attribute and relationship name of the object's entity, inherited ones included, sorted.
    static Ref<Array> propertyNamesForObject(OVObject& object);
    // The relationships with a value (to-one set, to-many not empty), those to "_" entities left out,
    // and the attributes with a value, each sorted by name.
    static Ref<Array> relationshipsForObject(OVObject& object);
    static Ref<Array> attributesForObject(OVObject& object);

    long browserNumberOfRowsInColumn(Browser* browser, long column) override;
    void browserWillDisplayCellAtRowColumn(Browser* browser, Cell* cell, long row, long column) override;
    void browserDoubleClicked();
    void browserShiftDoubleClicked();

    void tableViewWillDisplayCellForTableColumnObject(TableView* tableView, Cell* cell, TableColumn* column, Object* object) override;
    // The icon of the linked object, made once per file extension or entity and kept; nil for no
    // object.
    Ref<Image> cellImageForObjectCell(OVObject* object, Cell* cell);

    void storeDidChange(Notification* notification);
    void storeDidSave(Notification* notification);

    Window* mainWin() const { return mainWin_.get(); }
    GSBrowser* browser() const { return browser_.get(); }
    TableView* tableView() const { return tableView_.get(); }
    TextView* textView() const { return textView_.get(); }
    OVDisplayGroup* objectDisplayGroup() const { return objectDisplayGroup_.get(); }
    OVDisplayGroup* relationsDisplayGroup() const { return relationsDisplayGroup_.get(); }
    EnterpriseObject* enterpriseObject() const { return enterpriseObject_.get(); }
    size_t cachedIconCount() const { return iconDic_.size(); }

private:
    bool load(OVEditingContext& context);
    void bindLinksTable();
    // The text of a value cell and whether it leads nowhere further.
    void showValue(BrowserCell& cell, Object* value);
    // The browser's double click on a property name or a plain value.
    void actOnKeyColumn(long column, const Place& place);
    bool repairClassID(OVObject& owner, const String& foreignKey);
    void refreshColumn(long column, Object* listed);
    void replaceValue(long column);
    bool currentUserIs(bool (OVEditingContext::*right)(const String&) const, OVEditingContext* context) const;

    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<Window> mainWin_;
    WeakRef<GSBrowser> browser_;
    WeakRef<TableView> tableView_;
    WeakRef<TextView> textView_;
    WeakRef<EnterpriseObject> enterpriseObject_;
    Ref<OVEditingContext> editingContext_;
    Ref<OVDisplayGroup> objectDisplayGroup_;
    Ref<OVDisplayGroup> relationsDisplayGroup_;
    Ref<FBAssociation> remarkAssociation_;
    std::map<std::string, Ref<Image>> iconDic_;
    std::map<std::string, Ref<EnterpriseObject>> enterpriseObjectDic_;
};
