#pragma once

#include "Quarivo/ModelEditor/DBCAssignmentPage.h"

class PopUpButton;

// The page "Forms": the forms assigned to each user ("-W-" for a web form, else "-A-", the group or
// "None", then the name), the access level of the chosen user for the single chosen form (the level
// pop-up, an item per level, its index and tag the level), and the whole list of assignments
// written to and read from a privileges file (".orvprivs", an OpenStep property-list array).
class DBCFormController : public DBCAssignmentPage {
    OBJECT_CLASS(DBCFormController)
public:
    DBCFormController();
    ~DBCFormController() override;

    Ref<String> title() const override;
    void browserClicked() override;
    std::vector<Ref<String>> selectedUserFormIdentifiers() const { return selectedUserEntryIdentifiers(); }
    Ref<String> selectedUserFormIdentifier() const { return selectedUserEntryIdentifier(); }

    // The store's level of the chosen user for the single chosen form, kept in its entry; -1
    // without a single chosen form.
    int32_t selectedUserFormAccesslevel();
    void setSelectedUserFormAccesslevel(int32_t level);
    // Selects the level's item, none for -1, and enables the pop-up only for a level.
    void updateLevelPoUp();
    void levelPopUpClicked(Object* sender);
    void setPrivilegesForUsers(Object* sender);

    // The privileges file chosen in a save or open panel in the home folder; a failed write, and
    // a file that is no property-list array, are reported and change nothing. The page shows what
    // an import stored.
    void exportPrivileges(Object* sender);
    void importPrivileges(Object* sender);
    // What export: and import: do once the file is chosen; NO when reported as failed.
    bool exportPrivilegesToFile(const String& path);
    bool importPrivilegesFromFile(const String& path);

    PopUpButton& levelPopUp() const { return *levelPopUp_; }

protected:
    void makeViews() override;
    const char* panelTitleKey() const override { return "Add Forms"; }
    std::vector<PageTableColumn> panelColumns() const override;
    Ref<Array> fetchAllEntries(QuarivoController& store) const override;
    Ref<Array> fetchEntriesOfUser(QuarivoController& store, const String& user) const override;
    void assign(QuarivoController& store, const String& identifier, const String& user, bool add) const override;
    Ref<String> entryText(const Dictionary& entry) const override;
    Object* panelValue(const Dictionary& entry, const String& column) const override;

private:
    Ref<PopUpButton> levelPopUp_;
};
