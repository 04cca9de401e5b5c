// The application kit in a process that counts as a desktop application (its folder ends in
// ".app"), offscreen:
//
//     KitProbe log-on <database name> <answer>...
//         Logs on to a FrontBase database on this host; the log-on panel is answered in turn by the
//         answers, each a password confirmed for the user "root", or "cancel". Writes the status
//         read, how often the panel asked ("asked: 2") and the result ("result: ROOT", the meta
//         controller's user, or "result: nil" and whether a meta controller was left).
//     KitProbe administer <database name> <password>
//         Opens the administration window of a FrontBase database on this host as the databases
//         window does; the log-on panel is confirmed with the password (asked again, cancelled).
//         Writes the user proposed and whether it can be changed ("proposed: _SYSTEM | fixed"),
//         the alerts shown ("alert: ..."), then the meta controller's user and the classes of window
//         and meta controller ("result: _SYSTEM | DatabaseManager | QuarivoController").
//     KitProbe output-message
//         Outputs an empty message on the main thread and "from a thread" on another thread, then
//         asks with the alternate button first and chooses the first button. Writes the texts of
//         each alert shown ("alert: <title> | <message> | <buttons>"), what the error manager
//         buffered, and the question's answer.
//     KitProbe wait-for-database <status>...
//         Starts the database Sales on a host whose status questions are answered in turn by the
//         statuses (the last one again once they are used up), and counts the waits instead of
//         sleeping. Writes what the progress panel shows at each wait ("wait: <title> | <message>
//         | <Cancel enabled or greyed> | <shown or hidden>"), the result ("started: yes") and
//         whether the panel is on screen after ("panel: hidden").
//     KitProbe hung-exec-service <port> <service process id>
//         Reaches the host 127.0.0.2 through the exec service on the port, makes the database file
//         Stock there and reads its status; then stops the service (SIGSTOP, a service that no
//         longer answers) and reads the status again, pressing the progress panel's Cancel once the
//         panel has shown for ten passes of its loop; then lets the service go on (SIGCONT) and
//         reads the status once more. Writes each status ("status: 2"), what the panel showed
//         ("panel: <title> | <message> | <Cancel enabled or greyed>"), whether the loop went on
//         while waiting, whether the panel is hidden after, and whether the exec connection is kept.
//     KitProbe screenshots <folder>
//         Shows the log-on panel, the preferences window, the progress panel, an alert, the
//         exec-password panel and the database chooser, and writes a PNG of each into the folder.
#include "Appterra/Connections/FBConnectionController.h"
#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Databases/FBDatabasesManager.h"
#include "Appterra/Databases/DatabaseWaiting.h"
#include "Appterra/Databases/FBHostController.h"
#include "Appterra/Databases/SRHostManager.h"
#include "Appterra/Desktop/Framework/AppterraDesktop.h"
#include "Appterra/Desktop/Panels/ConnectController.h"
#include "Appterra/Desktop/Panels/FBSelectDatabaseController.h"
#include "Appterra/Desktop/Panels/PreferencesController.h"
#include "Appterra/Desktop/Panels/ProgressIndicatorController.h"
#include "Appterra/Desktop/Panels/SRErrorManagerExtension.h"
#include "Appterra/Framework/Appterra.h"
#include "Appterra/Meta/FBMetaController.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Panel.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

// The query framework's meta controller arrives later; until then the administration window's
// meta controller class is this one, which adds nothing.
class QuarivoController : public FBMetaController {
    OBJECT_CLASS(QuarivoController)
};
DEFINE_CLASS(QuarivoController, FBMetaController, );

namespace {

// Runs the block in every pass of a modal run, until the safety time ran out.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void()> block)
        : timer_(make<Timer>(0.05, true, [block](Timer&) { block(); }))
        , safety_(make<Timer>(60, false, [](Timer&) {
            std::cout << "nobody answered" << std::endl;
            Application::sharedApplication().abortModal();
        }))
    {
        RunLoop::main().addTimer(*timer_, ModalPanelRunLoopMode);
        RunLoop::main().addTimer(*safety_, ModalPanelRunLoopMode);
    }
    ~ModalAnswerer()
    {
        timer_->invalidate();
        safety_->invalidate();
    }

private:
    Ref<Timer> timer_;
    Ref<Timer> safety_;
};

std::string answerAlertWithFirstButton();

// The database of the FrontBase server on this host.
Ref<FBDatabaseController> frontBaseDatabase(const std::string& databaseName)
{
    auto connectionDic = MutableDictionary::dictionary();
    connectionDic->setObjectForKey("FrontBase"_s.get(), "adaptorName");
    connectionDic->setObjectForKey("127.0.0.1"_s.get(), "hostName");
    connectionDic->setObjectForKey(String::withUTF8(databaseName).get(), "databaseName");
    auto database = make<FBDatabaseController>();
    database->initWithConnectionDic(*connectionDic, false);
    return database;
}

int logOn(const std::string& databaseName, std::deque<std::string> answers)
{
    int asked = 0;
    ModalAnswerer answerer([&] {
        ConnectController& panel = ConnectController::controller();
        // The panel is ordered out when a run ends: one answer per run. A refused log-on is told
        // in an alert.
        if (!panel.panel().isVisible()) {
            std::string alert = answerAlertWithFirstButton();
            if (!alert.empty())
                std::cout << "alert: " << alert << std::endl;
            return;
        }
        ++asked;
        std::string answer = answers.empty() ? "cancel" : answers.front();
        if (!answers.empty())
            answers.pop_front();
        if (answer == "cancel") {
            panel.cancelButton().performClick(nullptr);
            return;
        }
        panel.userNameComboBox().setStringValue(*"root"_s);
        panel.userPasswordField().setStringValue(*String::withUTF8(answer));
        panel.okButton().performClick(nullptr);
    });
    auto database = frontBaseDatabase(databaseName);
    std::cout << "status: " << database->status() << std::endl;

    auto connection = make<FBConnectionController>();
    bool loggedOn = connection->initWithDatabaseController(*database, nullptr, nullptr, nullptr);
    std::cout << "asked: " << asked << std::endl;
    if (!loggedOn) {
        std::cout << "result: nil" << std::endl;
        std::cout << "meta controller: " << (connection->metaController() ? "left" : "none") << std::endl;
        return 0;
    }
    std::cout << "result: " << connection->metaController()->currentUser()->utf8() << std::endl;
    connection->shutdown();
    return 0;
}

// The texts of the alert on screen (its title, its labels, its buttons from the first, the right-most,
// on) after clicking its first button; empty when there is no alert.
std::string answerAlertWithFirstButton()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto buttons = top->findChildren<QPushButton*>();
        if (!top->isVisible() || buttons.isEmpty())
            continue;
        std::string texts = top->windowTitle().toStdString();
        for (QLabel* label : top->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty())
                texts += " | " + label->text().replace(QLatin1Char('\n'), QLatin1String(" / ")).toStdString();
        }
        std::sort(buttons.begin(), buttons.end(), [top](QPushButton* left, QPushButton* right) {
            return left->mapTo(top, QPoint()).x() > right->mapTo(top, QPoint()).x();
        });
        texts += " |";
        for (QPushButton* button : buttons)
            texts += " [" + button->text().toStdString() + "]";
        buttons.front()->click();
        return texts;
    }
    return "";
}

// A host whose database answers the statuses of a script once it was asked to start.
class ScriptedStartHost : public SRHostManager {
    OBJECT_CLASS(ScriptedStartHost)
public:
    int32_t statusForDatabaseWithQualifiedDatabaseName(const String&) override
    {
        if (started && !script.empty()) {
            last = script.front();
            script.pop_front();
        }
        return last;
    }
    bool startDatabaseWithQualifiedDatabaseName(const String&) override { return started = true; }

    std::deque<int32_t> script;
    int32_t last = 0;
    bool started = false;
};

class ScriptedStartDatabase : public FBDatabaseController {
    OBJECT_CLASS(ScriptedStartDatabase)
public:
    Ref<ScriptedStartHost> host = make<ScriptedStartHost>();

protected:
    Ref<SRHostManager> makeHostManager(const String&) override { return host; }
};

DEFINE_CLASS(ScriptedStartHost, SRHostManager, );
DEFINE_CLASS(ScriptedStartDatabase, FBDatabaseController, );

int waitForDatabase(const std::deque<int32_t>& statuses)
{
    ProgressIndicatorController& progress = ProgressIndicatorController::sharedController();
    setDatabaseWaitStep([&](double) {
        std::cout << "wait: " << progress.panel().title()->utf8() << " | " << progress.messageField().stringValue()->utf8() << " | "
                  << (progress.cancelButton().isEnabled() ? "Cancel enabled" : "Cancel greyed") << " | "
                  << (progress.panel().isVisible() && progress.indicator().isAnimating() ? "shown" : "hidden") << std::endl;
    });
    auto connectionDic = MutableDictionary::dictionary();
    connectionDic->setObjectForKey("FrontBase"_s.get(), "adaptorName");
    connectionDic->setObjectForKey("db.example"_s.get(), "hostName");
    connectionDic->setObjectForKey("Sales"_s.get(), "databaseName");
    auto database = make<ScriptedStartDatabase>();
    database->initWithConnectionDic(*connectionDic, false);
    database->host->script = statuses;
    bool started = database->startDatabaseAndWait();
    setDatabaseWaitStep(nullptr);
    std::cout << "started: " << (started ? "yes" : "no") << std::endl;
    std::cout << "panel: " << (progress.panel().isVisible() ? "shown" : "hidden") << std::endl;
    return 0;
}

int outputMessages()
{
    ModalAnswerer answerer([] {
        std::string alert = answerAlertWithFirstButton();
        if (alert.empty())
            Application::sharedApplication().abortModal();
        std::cout << "alert: " << alert << std::endl;
    });
    SRErrorManager::clear();
    SRErrorManager::outputMessage(*""_s);
    std::thread([] { SRErrorManager::outputMessage(*"from a thread"_s); }).join();
    std::cout << "buffered: " << SRErrorManager::message()->utf8() << std::endl;
    long answer = SRErrorManagerExtension::alertMessage(*"Replace the file?"_s, false, *"Keep"_s, *"Replace"_s);
    std::cout << "answer: " << answer << std::endl;
    return 0;
}

// The visible top-level widget whose title is the window's, grabbed into the folder.
void grabWindow(Window& window, const std::string& folder, const char* name)
{
    RunLoop::main().runOnce(0.1);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle().toStdString() == window.title()->utf8()) {
            std::string path = folder + "/" + name + ".png";
            std::cout << (widget->grab().save(QString::fromStdString(path)) ? "wrote " : "could not write ") << path << std::endl;
            return;
        }
    }
    std::cout << "no widget for " << name << std::endl;
}

// The administration window as the databases window opens it: the log-on panel proposes a user
// and is confirmed without a password; the window's tabs are made and it is shown by name.
int administer(const std::string& databaseName, const std::string& password)
{
    bool asked = false;
    ModalAnswerer answerer([&] {
        ConnectController& panel = ConnectController::controller();
        if (!panel.panel().isVisible()) {
            std::string alert = answerAlertWithFirstButton();
            if (!alert.empty())
                std::cout << "alert: " << alert << std::endl;
            return;
        }
        // A refused password asks again: the second question is cancelled, so a wrong password
        // ends the probe instead of asking forever.
        if (asked) {
            panel.cancelButton().performClick(nullptr);
            return;
        }
        asked = true;
        std::cout << "proposed: " << panel.userNameComboBox().stringValue()->utf8() << " | "
                  << (panel.userNameComboBox().isEnabled() ? "changeable" : "fixed") << std::endl;
        panel.userPasswordField().setStringValue(*String::withUTF8(password));
        panel.okButton().performClick(nullptr);
    });
    auto database = frontBaseDatabase(databaseName);
    auto manager = database->newConnectionControllerOfClassNamed(*"DatabaseManager"_s);
    if (!manager) {
        std::cout << "result: nil" << std::endl;
        return 0;
    }
    manager->perform(Selector("createTabViewItems"));
    manager->perform(Selector("showMainWin"));
    std::cout << "result: " << manager->metaController()->currentUser()->utf8() << " | " << manager->className() << " | "
              << manager->metaController()->className() << std::endl;
    manager->shutdown();
    return 0;
}

int hungExecService(int port, pid_t service)
{
    UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(port).get(), *"ExecService_PORT"_s);
    setDatabaseWaitStep([](double) {});
    auto host = make<SRHostManager>();
    if (!host->initWithHost(*"127.0.0.2"_s) || !host->createDatabase(*"Stock"_s, *"SQLite"_s)) {
        std::cout << "host: unreachable" << std::endl;
        return 0;
    }
    auto readStatus = [&] {
        const int32_t status = host->statusForDatabaseWithQualifiedDatabaseName(*"[SQLite]::Stock"_s);
        std::cout << "status: " << status << std::endl;
    };
    readStatus();

    ::kill(service, SIGSTOP);
    ProgressIndicatorController& progress = ProgressIndicatorController::sharedController();
    int passes = 0;
    auto cancelLater = make<Timer>(0.05, true, [&](Timer&) {
        if (!progress.panel().isVisible())
            return;
        if (++passes == 1)
            std::cout << "panel: " << progress.panel().title()->utf8() << " | " << progress.messageField().stringValue()->utf8() << " | "
                      << (progress.cancelButton().isEnabled() ? "Cancel enabled" : "Cancel greyed") << std::endl;
        if (passes == 10)
            progress.cancelButton().performClick(nullptr);
    });
    RunLoop::main().addTimer(*cancelLater, ModalPanelRunLoopMode);
    readStatus();
    cancelLater->invalidate();
    std::cout << "loop: " << (passes >= 10 ? "went on" : "stood still") << " | panel: " << (progress.panel().isVisible() ? "shown" : "hidden")
              << " | exec connection: " << (host->hasExecConnection() ? "kept" : "dropped") << std::endl;

    ::kill(service, SIGCONT);
    readStatus();
    std::cout << "exec connection: " << (host->hasExecConnection() ? "kept" : "dropped") << std::endl;
    return 0;
}

int screenshots(const std::string& folder)
{
    ConnectController& connect = ConnectController::controller();
    connect.setHostDatabasePort("127.0.0.1"_s.get(), "Sales"_s.get(), nullptr);
    connect.seedFieldsWithValues();
    connect.panel().makeKeyAndOrderFront(nullptr);
    grabWindow(connect.panel(), folder, "log-on-panel");
    connect.panel().orderOut(nullptr);

    PreferencesController& preferences = PreferencesController::sharedController();
    preferences.addPage(GeneralPreferencesPageController::controller().get());
    preferences.showMainWin(nullptr);
    grabWindow(preferences.mainWin(), folder, "preferences");
    preferences.mainWin().orderOut(nullptr);

    ProgressIndicatorController& progress = ProgressIndicatorController::sharedController();
    progress.setTitle("Sales"_s.get());
    progress.setMessageDisplay("Waiting for the database Sales"_s.get(), true);
    progress.orderFront();
    grabWindow(progress.panel(), folder, "progress-panel");
    progress.hide();

    // The modal ones, each grabbed once it runs.
    const char* shot = "alert";
    ModalAnswerer answerer([&] {
        if (Window* window = Application::sharedApplication().keyWindow()) {
            grabWindow(*window, folder, shot);
            window->orderOut(nullptr);
            Application::sharedApplication().abortModal();
        }
    });
    SRErrorManager::outputMessage(*"The database Sales did not stop."_s);
    // The exec-password panel the desktop installed, as the monitor asks with it.
    shot = "exec-password-panel";
    FBHostController::passwordForHost("db.example"_s.get());
    shot = "database-chooser";
    FBSelectDatabaseController& chooser = FBSelectDatabaseController::controller();
    chooser.setShowAll(true);
    FBDatabasesManager::sharedManager().addMonitoredHost(*"localhost"_s);
    chooser.runModal();
    return 0;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    std::string mode = argumentCount > 1 ? arguments[1] : "";
    if ((mode != "log-on" || argumentCount < 4) && (mode != "administer" || argumentCount != 4) && mode != "output-message" && (mode != "wait-for-database" || argumentCount < 3)
        && (mode != "hung-exec-service" || argumentCount != 4) && (mode != "screenshots" || argumentCount != 3)) {
        std::cerr << "usage: KitProbe log-on <database name> <password or cancel>... | administer <database name> <password> | output-message | wait-for-database <status>... | "
                     "hung-exec-service <port> <service process id> | screenshots <folder>"
                  << std::endl;
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application::sharedApplication();
    Appterra::initialize_Appterra();
    AppterraDesktop::initialize_AppterraDesktop();
    if (mode == "log-on")
        return logOn(arguments[2], std::deque<std::string>(arguments + 3, arguments + argumentCount));
    if (mode == "administer")
        return administer(arguments[2], arguments[3]);
    if (mode == "output-message")
        return outputMessages();
    if (mode == "wait-for-database") {
        std::deque<int32_t> statuses;
        for (int index = 2; index < argumentCount; ++index)
            statuses.push_back(std::atoi(arguments[index]));
        return waitForDatabase(statuses);
    }
    if (mode == "hung-exec-service")
        return hungExecService(std::atoi(arguments[2]), static_cast<pid_t>(std::atoi(arguments[3])));
    return screenshots(arguments[2]);
}
