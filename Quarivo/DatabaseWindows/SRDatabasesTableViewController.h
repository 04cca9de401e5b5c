#pragma once

#include "Appterra/Desktop/DatabaseWindows/FBDatabasesTableViewController.h"

class GSMarkupCarrier;

// The database monitor ("Database Monitor"): the application kit's databases table, its window
// built from the form the kit names (nibName), whose carrier it owns; the form's buttons send the
// kit's actions. The table and its scroll view have the container views' light blue. Without the
// form the kit's own window stands in. One per process (sharedController). Main thread only.
class SRDatabasesTableViewController : public FBDatabasesTableViewController {
    OBJECT_CLASS(SRDatabasesTableViewController)
public:
    static SRDatabasesTableViewController& sharedController();
    SRDatabasesTableViewController();
    ~SRDatabasesTableViewController() override;

protected:
    void loadInterface() override;

private:
    Ref<GSMarkupCarrier> markupCarrier_;
};
