#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Windows/WindowDelegate.h"
#include "Quarivo/FormWindows/PrivilegeSwitches.h"

class Button;
class ComboBox;
class EnterpriseObject;
class FBAssociation;
class GSMarkupCarrier;
class Matrix;
class Notification;
class OVDisplayGroup;
class OVEditingContext;
class OVObject;
class TableView;
class TextField;
class Window;

// The permissions editor of one persistent object (form "EnterpriseObjectPermissionsEditor"): its
// owner and group (chosen among the users and groups; only a super user may change them), its
// class, the nine privilege switches, and the object's extra privilege rows for single users and
// groups with an access level (0 read, 1 update, 2 delete). The owner and super users may add and
// delete those rows and set their levels; an entity without such rows ("objectPrivileges") shows
// the list disabled.
// Nothing is stored before Save; the window's edited mark follows the context.
//
// Ownership: the markup carrier (window and outlets), the display groups and the associations.
// The desktop item that opened it is not owned. Main thread only.
class EnterpriseObjectPermissionsController : public Object, public WindowDelegate {
    OBJECT_CLASS(EnterpriseObjectPermissionsController)
public:
    EnterpriseObjectPermissionsController();
    ~EnterpriseObjectPermissionsController() override;

    // nil when the form cannot be loaded (logged).
    static Ref<EnterpriseObjectPermissionsController> initWithEditingContext(OVEditingContext& context);
    // The editor of the item's object, in that object's context.
    static Ref<EnterpriseObjectPermissionsController> initWithEnterpriseObject(EnterpriseObject& item);

    // nil is ignored.
    void setObject(OVObject* object);
    OVObject* object() const;
    OVEditingContext* editingContext() const { return editingContext_.get(); }
    // Titled with the object's text, key and front.
    void showMainWin();

    void displayProperties();
    // The switches' action: the object's privileges become what they show.
    void grabProperties();
    // The user (group) chosen in its combo box gets a row of level 0; one listed already, none
    // chosen, or a user who is neither owner nor super user, beeps.
    void addUser();
    void addGroup();
    void save(Object* sender);
    void revert(Object* sender);

    void storeDidChange(Notification* notification);
    void storeDidSave(Notification* notification);
    void storeDidRevert(Notification* notification);

    Window* mainWin() const { return mainWin_.get(); }
    ComboBox* ownerComboBox() const { return ownerComboBox_.get(); }
    ComboBox* groupComboBox() const { return groupComboBox_.get(); }
    ComboBox* addUserComboBox() const { return addUserComboBox_.get(); }
    ComboBox* addGroupComboBox() const { return addGroupComboBox_.get(); }
    TextField* classField() const { return classField_.get(); }
    TableView* privilegesTableView() const { return privilegesTableView_.get(); }
    // The selected row's level: one radio button per level, tagged with it.
    Matrix* privRadio() const { return privRadio_.get(); }
    Button* addUserButton() const { return addUserButton_.get(); }
    Button* addGroupButton() const { return addGroupButton_.get(); }
    Button* privilegeSwitch(int index) const { return switches_.buttons[static_cast<size_t>(index)].get(); }
    OVDisplayGroup* usersDisplayGroup() const { return usersDisplayGroup_.get(); }
    OVDisplayGroup* groupsDisplayGroup() const { return groupsDisplayGroup_.get(); }
    OVDisplayGroup* privilegesDisplayGroup() const { return privilegesDisplayGroup_.get(); }

private:
    bool load(OVEditingContext& context);
    void bindCombo(ComboBox* comboBox, OVDisplayGroup* titles, const char* titleKey, OVDisplayGroup* chosenIn, const char* chosenKey,
        bool enabled);
    bool isSuperUser() const;
    // The owner and super users add rows and set their levels.
    bool mayEditRows() const;
    void addRow(OVDisplayGroup& candidates, const char* key);

    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<Window> mainWin_;
    WeakRef<EnterpriseObject> enterpriseObject_;
    Ref<OVEditingContext> editingContext_;
    Ref<OVDisplayGroup> objectDisplayGroup_;
    Ref<OVDisplayGroup> usersDisplayGroup_;
    Ref<OVDisplayGroup> groupsDisplayGroup_;
    Ref<OVDisplayGroup> privilegesDisplayGroup_;
    std::vector<Ref<FBAssociation>> associations_;
    // Bound to the rows of the object shown; replaced with them.
    Ref<FBAssociation> radioAssociation_;
    WeakRef<ComboBox> ownerComboBox_;
    WeakRef<ComboBox> groupComboBox_;
    WeakRef<TextField> classField_;
    WeakRef<ComboBox> addUserComboBox_;
    WeakRef<ComboBox> addGroupComboBox_;
    WeakRef<Matrix> privRadio_;
    WeakRef<TableView> privilegesTableView_;
    PrivilegeSwitches switches_;
    WeakRef<Button> addUserButton_;
    WeakRef<Button> addGroupButton_;
};
