#pragma once

// The ground of the application controller's tests: a temporary SQLite file with the meta rows of
// the application "Test" (modules A and B, forms, menu groups with a sort index, boxes, a group
// "Staff" with the user CLERK, a user GUEST without groups), a scripted log-on panel installed as
// the kit's panel, and a controller whose failed-attempt hook notes what it is asked.

#include "Appterra/Connections/FBLogOnPanel.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Quarivo/Application/SRApplicationController.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

class Menu;
class MenuItem;
class OVDatabaseEditingContext;

// Answers the log-on panel's runs from a script: each run takes the next answer (user name and
// password; an answer without user name cancels); runs beyond the script cancel.
class ScriptedLogOnPanel : public Object, public FBLogOnPanel {
    OBJECT_CLASS(ScriptedLogOnPanel)
public:
    struct Answer {
        const char* userName;
        const char* password;
    };
    void script(std::vector<Answer> answers) { pending_.assign(answers.begin(), answers.end()); }
    bool runModal() override;
    Ref<String> username() override { return current_.userName ? String::withUTF8(current_.userName) : nullptr; }
    Ref<String> password() override { return current_.password ? String::withUTF8(current_.password) : nullptr; }
    void setHostDatabasePort(Object* host, Object* database, Object* port) override { presetDatabase = database; }
    void setForcedUser(String* user) override { forcedUser = user; }
    int runs = 0;
    Ref<Object> presetDatabase;
    Ref<String> forcedUser;

private:
    std::deque<Answer> pending_;
    Answer current_ {nullptr, nullptr};
};

// Like the application executable, answers NO for a connection that was not made (unless told to
// keep the base's answer); notes every failed-attempt count it is asked about and gives up after
// `attemptsAllowed`.
class TestApplicationController : public SRApplicationController {
    OBJECT_CLASS(TestApplicationController)
public:
    bool createDatabaseConnectionWithConnectionDic(const Dictionary& connectionDictionary) override
    {
        if (raisesOnConnect)
            throw Exception("OVConnectionException", "The server went away");
        lastConnectionDictionary = MutableDictionary::withDictionary(connectionDictionary);
        bool answer = SRApplicationController::createDatabaseConnectionWithConnectionDic(connectionDictionary);
        return keepsBaseAnswer ? answer : databaseConnection() != nullptr;
    }
    bool shouldContinueAfterLoginAttemptsFailed(unsigned failedAttempts) override
    {
        askedCounts.push_back(failedAttempts);
        return failedAttempts < attemptsAllowed;
    }
    std::vector<unsigned> askedCounts;
    Ref<Dictionary> lastConnectionDictionary;
    unsigned attemptsAllowed = 1000;
    bool keepsBaseAnswer = false;
    bool raisesOnConnect = false;
};

class ApplicationControllerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the meta rows; with group forms the group "Staff" gets its forms and CLERK one form
    // of his own.
    void buildTestApplication(bool withGroupForms);
    // The log-on dictionary of the file, with the application "Test" unless told otherwise.
    Ref<Dictionary> connectionDictionary(const char* application = "Test") const;
    // Logs on through the scripted panel as the user (password "").
    void logOnAs(const char* user);
    // The titles of the form menu, a group as "Group: item, item".
    std::vector<std::string> menuTitles() const;
    // The menu item of the form titled so in the group titled so; nil when there is none.
    MenuItem* formItem(const char* group, const char* title) const;
    OVDatabaseEditingContext& context() const;
    // Moves the file to come into the user's database folder, where a log-on that names only the
    // database "Test" finds it.
    void placeFileInDatabaseFolder();

    ScratchFolder folder;
    ScopedHome home {*folder.path};
    ScopedUserDefault suppressed {"SuppressSQLAffirmation", "YES"_s};
    ScopedUserDefault application {"application", "Test"_s};
    ScopedUserDefault submissions {"suppressSubmissions", "YES"_s};
    Ref<String> file;
    std::optional<ScopedUserDefault> homeBasedDatabases;
    Ref<ScriptedLogOnPanel> panel;
    Ref<Menu> formMenu;
    Ref<TestApplicationController> controller;
};
