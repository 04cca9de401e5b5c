/*
 * Binds the general assignment page to boxes, while selection, panel handling and button states
 * stay in the base class.
 */
#pragma once

#include "Quarivo/ModelEditor/DBCAssignmentPage.h"

// The page "Boxes": the boxes assigned to each user, shown by name.
class DBCBoxController : public DBCAssignmentPage {
    OBJECT_CLASS(DBCBoxController)
public:
    DBCBoxController();
    ~DBCBoxController() override;

    Ref<String> title() const override;
    // Both getters forward to the base page and read column 1. With two boxes chosen, the list has
    // two identifiers while the single getter returns nil.
    std::vector<Ref<String>> selectedUserBoxIdentifiers() const { return selectedUserEntryIdentifiers(); }
    Ref<String> selectedUserBoxIdentifier() const { return selectedUserEntryIdentifier(); }

protected:
    const char* panelTitleKey() const override { return "Add Boxes"; }
    std::vector<PageTableColumn> panelColumns() const override;
    Ref<Array> fetchAllEntries(QuarivoController& store) const override;
    Ref<Array> fetchEntriesOfUser(QuarivoController& store, const String& user) const override;
    void assign(QuarivoController& store, const String& identifier, const String& user, bool add) const override;
    Ref<String> entryText(const Dictionary& entry) const override;
};
