#pragma once

// The ground of the controller's tests: a fresh home folder, the application's resources as the
// program's, and controllers launched there whose modal runs are answered as a person would: the
// connect panel with the next scripted answer (else as it stands), every alert with its default
// button.

#include "Appterra/Desktop/Panels/ConnectController.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Tessarine/Controller/Controller.h"
#include "Tessarine/tests/TessarineTestSupport.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    struct Answer {
        std::string userName;
        std::string password;
    };
    // A new controller on the home folder, launched; its modal runs are answered meanwhile.
    void launch();
    // The controller goes as at the end of the program.
    void quit();
    // The database file the defaults name.
    Ref<String> databaseFile() const;
    // The rows of the file that the query counts, read with SQLite directly.
    long long countInFile(const char* sql) const;
    // The settings file of the program in the home folder, as a dictionary (empty when none).
    Ref<Dictionary> settingsFile() const;
    // From now on reported messages are collected in `messages` instead of shown (the launch
    // installs the desktop's output, so this follows it).
    void collectMessages();

    ScratchFolder folder;
    std::optional<ScopedHome> home;
    LogCapture log;
    std::deque<Answer> answers;
    // Alerts are answered with their alternate button ("OK" beside the default "Cancel").
    bool confirmsAlerts = false;
    // What the connect panel showed as user at each of its runs.
    std::vector<std::string> shownUsers;
    // The texts of each alert answered.
    std::vector<std::string> alerts;
    std::vector<std::string> messages;
    Ref<Menu> formMenu;
    Ref<Controller> controller;

private:
    void answerModalRun();
    Ref<Timer> responder_;
};
