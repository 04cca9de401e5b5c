/*
 * Turns the embedded database selected in a form into a running database controller, shows its
 * model editor or form, and carries saves back into the record. openModel and run both get their
 * controller from databaseController(), which makes it on first use; shutdown drops it, so the
 * next use starts afresh. Two notifications lead to the shared SDMImbeddedDatabaseManager: saves
 * of editing contexts in this process, and feedback reports that name the selected record. The
 * master, clone and list controllers add the creation of records and the copying of a schema.
 */
#include "Docuvane/Desktop/SDMImbeddedDatabaseControllers.h"

#include "Appterra/Connections/FBConnectionController.h"
#include "Baserik/Logging/SRLog.h"
#include "Desivo/Forms/UIForm.h"
#include "Docuvane/Desktop/SDMImbeddedDatabaseManager.h"
#include "Docuvane/Desktop/SDMNamedRecords.h"
#include "Docuvane/Desktop/SRApplicationControllerLocalExtension.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVGlobalID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Text/TextView.h"
#include "Quarivo/DatabaseWindows/SRDatabaseController.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Sessions/FBSessionController.h"

// The registered names have to agree with the form descriptions in SDMImbeddedDatabaseForms.h:
// "openModel" is the outlet of an Action connection there, and "setImbeddedDatabaseDisplayGroup:"
// belongs to the aspect imbeddedDatabaseDisplayGroup. Rename both sides together.
DEFINE_CLASS(SDMImbeddedDatabaseController, NativeSuperController,
    c.method("openModel", &SDMImbeddedDatabaseController::openModel);
    c.method("run", &SDMImbeddedDatabaseController::run);
    c.method("shutdown", &SDMImbeddedDatabaseController::shutdown);
    c.method("startApp", &SDMImbeddedDatabaseController::startApp);
    c.method("imbeddedDatatbaseRemoteDatabaseFeedback:", &SDMImbeddedDatabaseController::imbeddedDatatbaseRemoteDatabaseFeedback);
    c.keySetter("setImbeddedDatabaseDisplayGroup:", &SDMImbeddedDatabaseController::setImbeddedDatabaseDisplayGroup);
    c.keySetter("setCodingProjectsDisplayGroup:", &SDMImbeddedDatabaseController::setCodingProjectsDisplayGroup););

DEFINE_CLASS(SDMImbeddedDatabaseMasterController, SDMImbeddedDatabaseController,
    c.method("createClone", &SDMImbeddedDatabaseMasterController::createClone);
    c.method("createCodingProject", &SDMImbeddedDatabaseMasterController::createCodingProject);
    c.keySetter("setTableView:", &SDMImbeddedDatabaseMasterController::setTableView);
    c.keySetter("setClonesDisplayGroup:", &SDMImbeddedDatabaseMasterController::setClonesDisplayGroup););

DEFINE_CLASS(SDMExperimentController, SDMImbeddedDatabaseMasterController, );

DEFINE_CLASS(SDMImbeddedDatabaseCloneController, SDMImbeddedDatabaseController,
    c.method("showMaster", &SDMImbeddedDatabaseCloneController::showMaster);
    c.method("updateSchema", &SDMImbeddedDatabaseCloneController::updateSchema);
    c.keySetter("setTextView:", &SDMImbeddedDatabaseCloneController::setTextView););

DEFINE_CLASS(SDMImbeddedDatabasesController, NativeSuperController,
    c.method("add", &SDMImbeddedDatabasesController::add);
    c.keySetter("setTableView:", &SDMImbeddedDatabasesController::setTableView);
    c.keySetter("setImbeddedDatabaseDisplayGroup:", &SDMImbeddedDatabasesController::setImbeddedDatabaseDisplayGroup););

namespace {

// Shared by createClone and add, so a clone and a master are asked for under the same title.
constexpr const char* NewDatabasePanelTitle = "New Imbedded Database";

Ref<Object> emptyText() { return String::withUTF8(""); }

// A missing group gives nil just as a selection that is no OVObject does, so callers need a single
// test.
OVObject* selectedRecord(OVDisplayGroup* group) { return group ? as<OVObject>(group->selectedObject()) : nullptr; }

} // namespace

SDMImbeddedDatabaseController::SDMImbeddedDatabaseController() = default;

SDMImbeddedDatabaseController::~SDMImbeddedDatabaseController()
{
    // After shutdown() the pointer is nil and nothing is left to do here; this covers a controller
    // destroyed while its database is still open.
    if (databaseController_)
        databaseController_->shutdown();
}

OVObject* SDMImbeddedDatabaseController::selectedImbeddedDatabase() const { return selectedRecord(imbeddedDatabaseDisplayGroup()); }

SRDatabaseController* SDMImbeddedDatabaseController::databaseController()
{
    // The model editor and the running form share this one controller until shutdown() clears it.
    if (databaseController_)
        return databaseController_.get();
    OVObject* record = selectedImbeddedDatabase();
    // A nil selection is handed on as it is; the missing dictionary is the sign of failure.
    // Nothing has been stored by then, so a later call tries again.
    Ref<MutableDictionary> dictionary = SDMImbeddedDatabaseManager::sharedManager().connectionDictionaryBringingUp(record);
    if (!dictionary) {
        Application::beep();
        return nullptr;
    }
    databaseController_ = make<SRDatabaseController>();
    databaseController_->initWithConnectionDic(*dictionary, true);
    databaseController_->setShowForms(true);
    // No sender is named, so the handler is not tied to one context; it passes the saved context
    // on with the record selected at that moment. The lambda holds a bare this, so the
    // registration must not outlive the controller.
    saveObservation_ = NotificationCenter::defaultCenter().observe(&OVEditingContextDidSaveChangesNotification, nullptr, [this](Notification& notification) {
        if (auto* saved = as<OVEditingContext>(notification.object().get()))
            SDMImbeddedDatabaseManager::sharedManager().readBackSaveOfContext(*saved, selectedImbeddedDatabase());
    });
    return databaseController_.get();
}

void SDMImbeddedDatabaseController::openModel()
{
    SRDatabaseController* database = databaseController();
    if (!database)
        return;
    // An editor that exists already is used again, so a second click on Model shows the same one
    // instead of making another.
    Ref<FBConnectionController> editor(database->anyConnectionControllerWithKindOfClassName(*"FBModelController"_s));
    if (!editor)
        editor = database->newConnectionControllerOfClassNamed(*"FBModelController"_s);
    if (!editor) {
        Application::beep();
        return;
    }
    editor->showMainWin();
}

void SDMImbeddedDatabaseController::run()
{
    SRDatabaseController* database = databaseController();
    if (!database)
        return;
    Ref<FBSessionController> session(as<FBSessionController>(database->anyConnectionControllerWithKindOfClassName(*"FBSessionController"_s)));
    if (!session)
        session = as<FBSessionController>(database->newConnectionControllerOfClassNamed(*"FBSessionController"_s).get());
    UIForm* form = session ? session->designatedForm() : nullptr;
    // Each test guards the next: the form needs a session, and the identifier is dereferenced only
    // once it is known to exist. A nil window therefore stands for every miss on the way, and one
    // check below handles them together.
    FBMarkupController* window = form && form->isResizable() && form->identifier() ? session->markupControllerForFormWithIdentifier(*form->identifier())
                                                                                   : nullptr;
    if (!window) {
        SRLog("The embedded database has no single resizable form to run");
        Application::beep();
        return;
    }
    window->showMainWin();
}

void SDMImbeddedDatabaseController::shutdown()
{
    // The manager is told first, while the selection can still be read and before the superclass
    // shuts down.
    SDMImbeddedDatabaseManager::sharedManager().closeAndRemoveFileSystemDatabaseForImbeddedDatabase(selectedImbeddedDatabase());
    if (databaseController_)
        databaseController_->shutdown();
    // Without this a later databaseController() would hand out the controller that was just shut
    // down.
    databaseController_ = nullptr;
    // The save handler belongs to the dropped controller and is registered anew with the next one.
    // The feedback observation stays, since awakeFromSleep made it.
    saveObservation_.reset();
    NativeSuperController::shutdown();
}

void SDMImbeddedDatabaseController::startApp()
{
    OVObject* database = selectedImbeddedDatabase();
    OVObject* project = selectedRecord(codingProjectsDisplayGroup());
    // A null value in the record is turned into nil before the cast, so a project without a name
    // ends in the beep below.
    auto* name = project ? as<String>(nilForNull(project->valueForKey(*"name"_s).get())) : nullptr;
    if (!database || !name || !SDMImbeddedDatabaseManager::sharedManager().startEditingApplication(*database, *name))
        Application::beep();
}

void SDMImbeddedDatabaseController::awakeFromSleep()
{
    // Registered here and not in databaseController(), so reports are heard even when the database
    // was never opened in this process.
    feedbackObservation_ = NotificationCenter::defaultCenter().observe(&ImbeddedDatatbaseRemoteDatabaseFeedbackNotification, nullptr,
        [this](Notification& notification) { imbeddedDatatbaseRemoteDatabaseFeedback(&notification); });
}

void SDMImbeddedDatabaseController::imbeddedDatatbaseRemoteDatabaseFeedback(Notification* notification)
{
    Dictionary* userInfo = notification ? notification->userInfo().get() : nullptr;
    Ref<OVGlobalID> reported = userInfo ? OVGlobalID::globalIDWithStringRepresentation(as<String>(userInfo->objectForKey("globalID"))) : nullptr;
    OVObject* database = selectedImbeddedDatabase();
    Ref<Object> primaryKey = database ? database->primaryKey() : nullptr;
    // The key is rebuilt from the report's text, so it is compared by value and not by address. A
    // report for key 7 while record 8 is selected is ignored without a beep, as is one with a
    // missing part: the report may concern another record.
    if (!reported || !reported->primaryKey() || !primaryKey || !reported->primaryKey()->isEqual(primaryKey.get()))
        return;
    SDMImbeddedDatabaseManager::sharedManager().readAndSaveFileSystemDatabaseForImbeddedDatabase(database);
}

void SDMImbeddedDatabaseMasterController::setTableView(Object* view) { tableView_ = as<TableView>(view); }

void SDMImbeddedDatabaseMasterController::createClone()
{
    // In the master form this group is the detail group of the master's clones, whereas add()
    // gives the same helper the list of masters.
    createNamedRecordInGroup(clonesDisplayGroup(), formController(), NewDatabasePanelTitle, emptyText().get(), "Name", "name");
}

void SDMImbeddedDatabaseMasterController::createCodingProject()
{
    OVObject* database = selectedImbeddedDatabase();
    if (!database) {
        Application::beep();
        return;
    }
    // The leading "::" below picks the free function; without it the name would find this method,
    // which takes no arguments.
    auto* name = as<String>(nilForNull(database->valueForKey(*"name"_s).get()));
    ::createCodingProject(database->editingContext(), name, database, formController());
}

void SDMImbeddedDatabaseCloneController::setTextView(Object* view) { textView_ = as<TextView>(view); }

void SDMImbeddedDatabaseCloneController::showMaster()
{
    OVObject* clone = selectedImbeddedDatabase();
    // The clone reaches its master through the back reference of the master's "clones" relation; a
    // clone without one ends in the beep.
    Ref<Object> master = clone ? nilForNull(clone->valueForKey(*"backTo_ImbeddedDatabaseMaster_clones"_s).get()) : nullptr;
    FBMarkupController* window = formController();
    if (!master || !window) {
        Application::beep();
        return;
    }
    window->openViewerForObject(master.get(), nullptr, false);
}

void SDMImbeddedDatabaseCloneController::updateSchema()
{
    OVObject* clone = selectedImbeddedDatabase();
    auto* master = clone ? as<OVObject>(nilForNull(clone->valueForKey(*"backTo_ImbeddedDatabaseMaster_clones"_s).get())) : nullptr;
    SDMImbeddedDatabaseManager& manager = SDMImbeddedDatabaseManager::sharedManager();
    Ref<Dictionary> masterDictionary = master ? manager.orvantaDictionaryForImbeddedDatabase(master) : nullptr;
    // The master's dictionary is read in full before the clone is written, so a missing one leaves
    // the clone untouched. A master was found only through a clone, so clone is not nil when it is
    // passed here.
    if (!masterDictionary || !manager.writeOrvantaDictionaryForImbeddedDatabase(*masterDictionary, clone))
        Application::beep();
}

void SDMImbeddedDatabasesController::setTableView(Object* view) { tableView_ = as<TableView>(view); }

void SDMImbeddedDatabasesController::add()
{
    createNamedRecordInGroup(imbeddedDatabaseDisplayGroup(), formController(), NewDatabasePanelTitle, emptyText().get(), "Name", "name");
}
