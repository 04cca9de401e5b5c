#pragma once

#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class OVDisplayGroup;
class OVEntity;
class OVObject;

// The Roles page of a company's viewer: the company's debitor and creditor accounts, and for each
// side the roles such accounts can take, those the selected account holds in black, the others in
// light grey. Assume gives the selected account the selected role and opens the role's form, Open
// opens it (not with unsaved changes: the form must read what is stored); a role whose form is not
// in this database is taken all the same, and opening it beeps. The page refreshes on a change of
// the company only while it is shown. Its outlets are connected by the form's markup.
class Contacts_CompanyRolesController : public NativeSuperController, public TableCellManagerProtocol {
    OBJECT_CLASS(Contacts_CompanyRolesController)
public:
    void awakeFromSleep() override;
    void pageDidBecomeKey();
    void pageDidResignKey();
    void updateDisplayedRoles();

    void tableViewWillDisplayCellForTableColumnObject(TableView* tableView, Cell* cell, TableColumn* column, Object* role) override;

    void assumeDebitorRole(Object* sender);
    void assumeCreditorRole(Object* sender);
    void openDebitor(Object* sender);
    void openCreditor(Object* sender);

    // The roles the side's accounts can take, by name; nil before the page woke.
    OVDisplayGroup* debitorRolesDisplayGroup() const { return debitors_.roles.get(); }
    OVDisplayGroup* creditorRolesDisplayGroup() const { return creditors_.roles.get(); }

    // Outlets.
    void setCompanyDisplayGroup(OVDisplayGroup* group) { companyDisplayGroup_ = group; }
    void setCreditorDisplayGroup(OVDisplayGroup* group) { creditors_.accounts = group; }
    void setDebitorDisplayGroup(OVDisplayGroup* group) { debitors_.accounts = group; }
    void setAvailableCreditorRolesTableView(TableView* table) { creditors_.table = table; }
    void setAvailableDebitorRolesTableView(TableView* table) { debitors_.table = table; }

private:
    // One side of the page: the accounts, the roles they can take and the table showing those.
    struct Side {
        WeakRef<OVDisplayGroup> accounts;
        WeakRef<TableView> table;
        Ref<OVDisplayGroup> roles;
        const char* companyKey;
        bool isDebitor;
    };

    void buildRoles(Side& side);
    void assumeRole(Side& side);
    void openRole(Side& side);
    // The entity of the selected role of the side's accounts; nil without a selected role.
    OVEntity* selectedRoleEntity(Side& side) const;

    WeakRef<OVDisplayGroup> companyDisplayGroup_;
    Side debitors_ {{}, {}, nullptr, "contactId", true};
    Side creditors_ {{}, {}, nullptr, "companyId", false};
    bool pageIsKey_ = false;
    ObserverToken companyChanged_;
};
