#pragma once

#include "Facetta/Controls/GSTextField.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class Notification;
class OVDisplayGroup;
class OVObject;

// The menu editor of the website form: the selected website's menu tree in a column browser (an
// entry is found among its siblings by its title, the later one of equal titles), the selected
// entry in the menu display group for its fields, and buttons that add, rename, remove, move and
// lift entries. A page dropped on the page field becomes the selected entry's page; another record
// beeps. Reading the menu writes nothing but sort indexes that differ from the entries' places.
//
// The browser, the display groups and the page field are the form's (outlets). Main thread only.
class SRWebsiteMenuController : public NativeSuperController, public BrowserDelegate, public GSTextFieldDragAndDropHandler {
    OBJECT_CLASS(SRWebsiteMenuController)
public:
    ~SRWebsiteMenuController() override;

    void setBrowser(Object* browser) { browser_ = as<Browser>(browser); }
    void setWebsiteDisplayGroup(OVDisplayGroup* group) { websiteDisplayGroup_ = group; }
    void setMenuDisplayGroup(OVDisplayGroup* group) { menuDisplayGroup_ = group; }
    void setPageField(Object* field) { pageField_ = as<GSTextField>(field); }
    Browser* browser() const { return browser_.get(); }
    OVDisplayGroup* websiteDisplayGroup() const { return websiteDisplayGroup_.get(); }
    OVDisplayGroup* menuDisplayGroup() const { return menuDisplayGroup_.get(); }
    GSTextField* pageField() const { return pageField_.get(); }

    void awakeFromSleep() override;

    // The selected website's root entry; nil without website or menu.
    OVObject* rootMenu() const;
    // The entry's submenus by "sortIndex"; each one's "sortIndex" becomes its place where it differs.
    static Ref<Array> menusForMenu(OVObject& menu);
    // The entry at the browser's path, or the root entry.
    OVObject* selectedMenu() const;
    // Shows the entry in the browser (a path the browser cannot show is ignored).
    void selectMenu(OVObject* menu);

    // Actions.
    void browserClicked();
    void browserDoubleClicked();
    void addMenuItem();
    void removeMenuItem();
    void selectLeft();
    void moveUp();
    void moveDown();
    void menuUp();

    // A value of the shown entry changed: the browser shows it anew, the entry still selected.
    void subjectChanged(Notification& notification);
    void displayGroupDidChangeSelection(Notification& notification);

    long browserNumberOfRowsInColumn(Browser* browser, long column) override;
    void browserWillDisplayCellAtRowColumn(Browser* browser, Cell* cell, long row, long column) override;

    Ref<Array> acceptedPboardTypesInTextField(GSTextField* field) override;
    void textFieldConcludeDragWithPasteboardForPboardType(GSTextField* field, Pasteboard* pasteboard, String* type) override;

private:
    // The entries shown in the column: the root's children, then each selected cell's children.
    Ref<Array> menusInColumn(long column) const;
    void move(long step);
    // The browser filled again and the entry selected in it.
    void showMenu(OVObject* menu);

    WeakRef<Browser> browser_;
    WeakRef<OVDisplayGroup> websiteDisplayGroup_;
    WeakRef<OVDisplayGroup> menuDisplayGroup_;
    WeakRef<GSTextField> pageField_;
    bool ignoreSubjectChanged_ = false;
    ObserverToken subjectObservation_;
    ObserverToken selectionObservation_;
};
