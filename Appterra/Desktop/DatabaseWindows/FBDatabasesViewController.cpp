/*
 * Carries out the menu and button actions of a databases window on whatever its subclass reports
 * as selected, and keeps the window in step with the monitor. An action arrives by selector, asks
 * the virtual selection methods for its databases and calls their controllers or the manager. The
 * actions other than deleteDatabase run inside runShowingFailure, which turns an exception into an
 * alert. Changes come back by notification, not from the actions: the observers set up in the
 * constructor lead to updateDisplayObjects, which is empty in this class. The protected helpers
 * sort, store and locate the controllers for the subclass that overrides it.
 */
#include "Appterra/Desktop/DatabaseWindows/FBDatabasesViewController.h"

#include "Appterra/Connections/FBConnectionController.h"
#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Databases/FBDatabasesManager.h"
#include "Appterra/Desktop/DatabaseWindows/FBCreateDatabaseController.h"
#include "Appterra/Desktop/Panels/FBSelectDatabaseController.h"
#include "Appterra/Framework/AppterraResources.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Windows/Window.h"

#include <exception>

DEFINE_NOTIFICATION_NAME(DatabasesViewControllerDidBecomeKeyNotification);

// Menu items and validateMenuItem match these operations by their text, so a renamed entry has to
// change there too. "delete:" is bound to demonitorDatabase: it takes a database off the monitor,
// whereas "deleteDatabase:" asks and then deletes the database itself.
DEFINE_CLASS(FBDatabasesViewController, Object,
    c.adopts<WindowDelegate>();
    c.adopts<MenuItemValidation>();
    c.method("monitorDatabase:", &FBDatabasesViewController::monitorDatabase);
    c.method("demonitorDatabase:", &FBDatabasesViewController::demonitorDatabase);
    c.method("delete:", &FBDatabasesViewController::demonitorDatabase);
    c.method("startDatabase:", &FBDatabasesViewController::startDatabase);
    c.method("stopDatabase:", &FBDatabasesViewController::stopDatabase);
    c.method("newDatabase:", &FBDatabasesViewController::newDatabase);
    c.method("deleteDatabase:", &FBDatabasesViewController::deleteDatabase);
    c.method("connect:", &FBDatabasesViewController::connect);
    c.method("connectToSchema:", &FBDatabasesViewController::connectToSchema);
    c.method("administer:", &FBDatabasesViewController::administer);
    c.method("updateDisplayObjects", &FBDatabasesViewController::updateDisplayObjects);
    c.method("updateDisplayedDatabases:", &FBDatabasesViewController::updateDisplayedDatabases);
    c.keyAccessor("isVisible", &FBDatabasesViewController::isVisible););

namespace {

// The kit's text of a resource or message, its resources registered first.
Ref<String> kitText(const char* ident)
{
    appterraResourcesBundle();
    return SRErrorManager::messageForErrorIdent(*String::withUTF8(ident), appterraProjectKey());
}

Ref<String> kitMessage(int code)
{
    appterraResourcesBundle();
    return SRErrorManager::messageForErrorCode(code, appterraProjectKey());
}

// The application's own "Ok" when its main bundle has one, else the kit's.
Ref<String> applicationOkText()
{
    appterraResourcesBundle();
    // The process name stands where kitText passes appterraProjectKey(), which is what makes the
    // application's text the first choice.
    return SRErrorManager::messageForErrorIdent(*"Ok"_s, *ProcessInfo::processInfo().processName());
}

} // namespace

// The list starts empty rather than nil, so displayedIndexesOf can read it before the first
// refresh.
FBDatabasesViewController::FBDatabasesViewController() : databaseControllers_(MutableArray::array())
{
    // The controller owns the observations, so a strong reference in the block would keep it alive
    // for good. strong() holds it for the length of one refresh, and a notification that comes
    // after its end does nothing.
    WeakRef<FBDatabasesViewController> weakSelf(this);
    auto refresh = [weakSelf](Notification& notification) {
        if (Ref<FBDatabasesViewController> controller = weakSelf.strong())
            controller->updateDisplayedDatabases(&notification);
    };
    auto& center = NotificationCenter::defaultCenter();
    // Neither observation names the manager, so setDatabasesManager leaves them as they are. The
    // tokens are kept for as long as the controller lives.
    observations_.push_back(center.observe(&FBMMonitoredDatabasesChangedNotification, nullptr, refresh));
    observations_.push_back(center.observe(&FBMDatabaseStatusChangedNotification, nullptr, refresh));
}

// Defaulted here because the header only declares ObserverToken, and destroying the vector of
// tokens needs the full type.
FBDatabasesViewController::~FBDatabasesViewController() = default;

// With these defaults the actions on a selection do nothing: forEachSelected takes nil for an
// empty list, and connect ends without a connection.
FBDatabaseController* FBDatabasesViewController::selectedDatabaseController() const { return nullptr; }
Ref<Array> FBDatabasesViewController::selectedDatabaseControllers() const { return nullptr; }
bool FBDatabasesViewController::isVisible() const { return false; }

void FBDatabasesViewController::setDatabasesManager(FBDatabasesManager* manager) { manager_ = manager; }

// Resolved at each call, so nil in manager_ goes on meaning the shared manager.
FBDatabasesManager& FBDatabasesViewController::databasesManager() const { return manager_ ? *manager_ : FBDatabasesManager::sharedManager(); }

Ref<Array> FBDatabasesViewController::databaseControllers() const { return databaseControllers_; }

Ref<Array> FBDatabasesViewController::sortedMonitoredDatabaseControllers() const
{
    // The order in the array counts: host decides, and database only separates entries of one
    // host. Thus (a, stock) and (a, crm) stay side by side, with no entry of host b between them.
    auto orderings = Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"host"_s, true), SRSortOrdering::sortOrderingWithKey(*"database"_s, true)});
    return sortedArrayUsingSortOrderings(*databasesManager().databaseControllers(), orderings.get());
}

void FBDatabasesViewController::setDisplayedDatabaseControllers(const Array& controllers)
{
    // The list gets an array of its own, so later changes to the caller's array do not reach it.
    // An array handed out earlier by databaseControllers() keeps its old contents.
    databaseControllers_ = as<MutableArray>(controllers.mutableCopy());
}

// Walking the shown list on the outside gives ascending positions, and the break reports each
// position once even if a controller is passed twice. Controllers are compared by identity, not by
// host and name: with A, B, C, D shown, the controllers D, B and an unlisted X give 1 and 3. Nil
// gives no positions.
std::vector<size_t> FBDatabasesViewController::displayedIndexesOf(const Array* controllers) const
{
    std::vector<size_t> indexes;
    const auto& shown = databaseControllers_->elements();
    for (size_t index = 0; controllers && index < shown.size(); ++index) {
        for (const auto& controller : controllers->elements()) {
            if (controller.get() == shown[index].get()) {
                indexes.push_back(index);
                break;
            }
        }
    }
    return indexes;
}

void FBDatabasesViewController::updateDisplayedDatabases(Notification*) { updateDisplayObjects(); }

// Runs the action at once on the main thread. The controller holds a reference to itself
// throughout, since an action may run a modal panel or cause a refresh in which its last outside
// reference goes. Exceptions of other types than the two caught here pass on to the caller.
template <class Action>
void FBDatabasesViewController::runShowingFailure(OkSource okSource, const Action& action)
{
    assertMainThread();
    Ref<FBDatabasesViewController> keep(this);
    Ref<String> reason;
    try {
        action();
        return;
    } catch (const Exception& exception) {
        // The reason is retained because the alert runs after the handler, when the exception may
        // already be gone.
        reason = Ref<String>(const_cast<String*>(&exception.reason()));
    } catch (const std::exception& exception) {
        reason = String::withUTF8(exception.what());
    }
    auto ok = okSource == OkSource::MainBundle ? applicationOkText() : kitText("Ok");
    SRAlertPanel::runAlertPanel(*ProcessInfo::processInfo().processName(), *reason, *ok, *""_s);
}

// The selection is asked for once, before the first action, so a refresh caused by one database
// does not change which ones follow. Elements that are no database controllers are passed over. An
// exception ends the loop: if the second of three raises, the third is left untouched.
template <class Action>
void FBDatabasesViewController::forEachSelected(const Action& action)
{
    auto selected = selectedDatabaseControllers();
    for (const auto& element : selected ? selected->elements() : Array::Elements {}) {
        if (auto* controller = as<FBDatabaseController>(element.get()))
            action(*controller);
    }
}

void FBDatabasesViewController::monitorDatabase(Object*)
{
    runShowingFailure(OkSource::MainBundle, [this] {
        FBSelectDatabaseController& chooser = FBSelectDatabaseController::controller();
        // Set before each run, nil included, so the chooser does not go on with a manager it was
        // given earlier.
        chooser.setDatabasesManager(manager_.get());
        chooser.runModal();
    });
}

void FBDatabasesViewController::demonitorDatabase(Object*)
{
    runShowingFailure(OkSource::MainBundle, [this] {
        forEachSelected([this](FBDatabaseController& controller) {
            // The names are taken out before the removal, which may drop the controller they come
            // from. A database without a name or host is skipped, while a missing adaptor is
            // passed on as nil.
            auto database = controller.database();
            auto host = controller.host();
            auto adaptor = controller.adaptorName();
            if (database && host)
                databasesManager().removeMonitoredDatabase(*database, adaptor.get(), *host);
        });
    });
}

void FBDatabasesViewController::startDatabase(Object*)
{
    runShowingFailure(OkSource::MainBundle, [this] {
        forEachSelected([](FBDatabaseController& controller) {
            controller.setOptions(""_s.get());
            controller.startDatabaseAndWait();
        });
    });
}

// Nothing here touches the display; a changed status reaches the window through the status
// notification.
void FBDatabasesViewController::stopDatabase(Object*)
{
    runShowingFailure(OkSource::MainBundle, [this] { forEachSelected([](FBDatabaseController& controller) { controller.stopDatabase(); }); });
}

void FBDatabasesViewController::newDatabase(Object*)
{
    runShowingFailure(OkSource::Kit, [] { FBCreateDatabaseController::controller().runModalAdvanced(false); });
}

void FBDatabasesViewController::deleteDatabase(Object*)
{
    assertMainThread();
    auto answer = SRAlertPanel::runAlertPanel(*kitText("DeleteDatabase"), *kitText("DeleteDatabaseMessage"), *kitMessage(14), *kitMessage(13));
    // The default button means keep: any other answer goes on to the deletion. The order of the
    // two button texts above has to agree with this test.
    if (answer == SRAlertPanel::Answer::DefaultButton)
        return;
    Ref<FBDatabasesViewController> keep(this);
    forEachSelected([](FBDatabaseController& controller) { controller.deleteDatabase(); });
}

void FBDatabasesViewController::connect(Object*)
{
    runShowingFailure(OkSource::Kit, [this] {
        if (Ref<FBDatabaseController> controller = selectedDatabaseController()) {
            // Set before the connection is made, and set by connectToSchema as well: the flag
            // stays on the database controller, so an action that left it alone would inherit the
            // choice of the one before.
            controller->setShowForms(true);
            controller->newConnectionController();
        }
    });
}

void FBDatabasesViewController::connectToSchema(Object*)
{
    runShowingFailure(OkSource::Kit, [this] {
        if (Ref<FBDatabaseController> controller = selectedDatabaseController()) {
            controller->setShowForms(false);
            controller->newConnectionController();
        }
    });
}

void FBDatabasesViewController::administer(Object*)
{
    runShowingFailure(OkSource::Kit, [this] {
        Ref<FBDatabaseController> controller = selectedDatabaseController();
        if (!controller)
            return;
        // The administration window is a connection controller of its own class, found by name.
        auto administration = controller->newConnectionControllerOfClassNamed(*"DatabaseManager"_s);
        if (!administration)
            return;
        // The static type does not promise this operation, so it is asked for at run time. It
        // comes before showMainWin so that the pages exist when the window appears.
        const Selector createPages("createTabViewItems");
        if (administration->respondsToSelector(createPages))
            administration->perform(createPages);
        administration->showMainWin();
    });
}

// Decides for menu items only. An item without an action stays enabled, the button operations are
// refused whatever is selected, and an operation in neither list, such as "newDatabase:", is
// enabled.
bool FBDatabasesViewController::validateMenuItem(MenuItem* item)
{
    auto action = item ? item->action() : std::nullopt;
    if (!action)
        return true;
    for (const char* buttonsOnly : {"startDatabase:", "stopDatabase:", "connect:"}) {
        if (*action == Selector(buttonsOnly))
            return false;
    }
    // Removing (also as Edit's Delete) and administering act on the selected database: without one
    // their items would do nothing.
    for (const char* onSelection : {"demonitorDatabase:", "delete:", "administer:"}) {
        if (*action == Selector(onSelection))
            return selectedDatabaseController() != nullptr;
    }
    return true;
}

void FBDatabasesViewController::windowDidBecomeKey(Notification*)
{
    // The controller goes along as the sender, which lets an observer tell which databases window
    // came to the front.
    NotificationCenter::defaultCenter().postNotificationName(DatabasesViewControllerDidBecomeKeyNotification, this);
}
