#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class OVDisplayGroup;
class OVObject;
class SRDatabaseController;
class TableView;
class TextView;

// The form controllers of embedded databases (SDM_ImbeddedDatabase records; see
// SDMImbeddedDatabaseManager). Their display groups and views are outlets of the forms; the form's
// window opens viewers. Main thread only.

// The common part: the selected database opened in this process (its model editor, its forms) and
// released again.
class SDMImbeddedDatabaseController : public NativeSuperController {
    OBJECT_CLASS(SDMImbeddedDatabaseController)
public:
    SDMImbeddedDatabaseController();
    ~SDMImbeddedDatabaseController() override;

    void setImbeddedDatabaseDisplayGroup(OVDisplayGroup* group) { imbeddedDatabaseDisplayGroup_ = group; }
    OVDisplayGroup* imbeddedDatabaseDisplayGroup() const { return imbeddedDatabaseDisplayGroup_.get(); }
    void setCodingProjectsDisplayGroup(OVDisplayGroup* group) { codingProjectsDisplayGroup_ = group; }
    OVDisplayGroup* codingProjectsDisplayGroup() const { return codingProjectsDisplayGroup_.get(); }
    OVObject* selectedImbeddedDatabase() const;

    // Made once: the cache file written (for a record without contents a new database is brought
    // up there and read back into the record), a database controller on it that shows forms; nil
    // with a beep when the file cannot be made. From then on every save on the file (of the model
    // editor, of the forms run) is read back into the record, so that none is lost when the file
    // is written again from the record.
    SRDatabaseController* databaseController();
    // The database's model editor, open or new.
    void openModel();
    // The database's only form in a session of its own; a beep when that form cannot be resized.
    void run();
    // Forgets the cache file of the selected database (the file stays) and closes its connections.
    void shutdown() override;
    // The editing program of the selected code project on the selected database; a beep when it
    // cannot be started.
    void startApp();

    // Listens to the save reports of editing programs.
    void awakeFromSleep() override;
    // A report for the selected database reads its cache file back into it.
    void imbeddedDatatbaseRemoteDatabaseFeedback(Notification* notification);

private:
    WeakRef<OVDisplayGroup> imbeddedDatabaseDisplayGroup_;
    WeakRef<OVDisplayGroup> codingProjectsDisplayGroup_;
    Ref<SRDatabaseController> databaseController_;
    ObserverToken feedbackObservation_;
    ObserverToken saveObservation_;
};

// A master database: its clones take over its model and forms.
class SDMImbeddedDatabaseMasterController : public SDMImbeddedDatabaseController {
    OBJECT_CLASS(SDMImbeddedDatabaseMasterController)
public:
    void setTableView(Object* view);
    void setClonesDisplayGroup(OVDisplayGroup* group) { clonesDisplayGroup_ = group; }
    OVDisplayGroup* clonesDisplayGroup() const { return clonesDisplayGroup_.get(); }

    // A clone named in the input panel, opened in its viewer.
    void createClone();
    // A code project of the database, named and made from a template in the code-project dialog.
    void createCodingProject();

private:
    WeakRef<TableView> tableView_;
    WeakRef<OVDisplayGroup> clonesDisplayGroup_;
};

// A master controller under another name, for the forms of experiments.
class SDMExperimentController : public SDMImbeddedDatabaseMasterController {
    OBJECT_CLASS(SDMExperimentController)
};

// A clone: it shows its master and takes over the master's model and forms.
class SDMImbeddedDatabaseCloneController : public SDMImbeddedDatabaseController {
    OBJECT_CLASS(SDMImbeddedDatabaseCloneController)
public:
    void setTextView(Object* view);

    void showMaster();
    // Copies the master's class model and forms into the clone, after the confirmation every
    // schema change asks; Cancel changes nothing. A beep when there is no master or it fails.
    void updateSchema();

private:
    WeakRef<TextView> textView_;
};

// The list of embedded databases: new ones are named in the input panel and open in their viewer.
class SDMImbeddedDatabasesController : public NativeSuperController {
    OBJECT_CLASS(SDMImbeddedDatabasesController)
public:
    void setTableView(Object* view);
    void setImbeddedDatabaseDisplayGroup(OVDisplayGroup* group) { imbeddedDatabaseDisplayGroup_ = group; }
    OVDisplayGroup* imbeddedDatabaseDisplayGroup() const { return imbeddedDatabaseDisplayGroup_.get(); }

    void add();

private:
    WeakRef<TableView> tableView_;
    WeakRef<OVDisplayGroup> imbeddedDatabaseDisplayGroup_;
};
