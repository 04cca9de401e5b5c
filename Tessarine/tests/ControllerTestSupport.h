#pragma once

// The ground of the controller's tests: a fresh home folder, the application's resources as the
// program's, and controllers launched there whose modal runs are answered as a person would: the
// connect panel with the next scripted answer (else as it stands), every alert with the next
// scripted button (else its default button).

#include "Appterra/Desktop/Panels/ConnectController.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"
#include "Tessarine/Controller/Controller.h"
#include "Tessarine/tests/TessarineTestSupport.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The views of a window's tree of a class, depth first.
template <class ViewClass>
void collectViews(View& view, std::vector<ViewClass*>& found)
{
    if (auto* match = as<ViewClass>(&view))
        found.push_back(match);
    for (const auto& subview : view.subviews())
        collectViews(*subview, found);
}

template <class ViewClass>
std::vector<ViewClass*> viewsIn(Window& window)
{
    std::vector<ViewClass*> found;
    collectViews(*window.contentView(), found);
    return found;
}

// The visible window of that title, nil when none shows.
inline Window* visibleWindowTitled(const std::string& title)
{
    for (const Ref<Window>& window : Application::sharedApplication().windows())
        if (window->isVisible() && window->title()->utf8() == title)
            return window.get();
    return nullptr;
}

inline Button* buttonIn(Window& window, const char* title)
{
    for (Button* button : viewsIn<Button>(window))
        if (button->title()->utf8() == title)
            return button;
    return nullptr;
}

// The editable text fields of the form, top to bottom.
inline std::vector<TextField*> fieldsIn(Window& window)
{
    std::vector<TextField*> fields;
    for (TextField* field : viewsIn<TextField>(window))
        if (field->isEditable())
            fields.push_back(field);
    // Each labelled field may lie in a view of its own: compared where they are in the window.
    const auto top = [](TextField* field) { return field->convertPointToView(field->bounds().origin, nullptr).y; };
    std::sort(fields.begin(), fields.end(), [&top](TextField* upper, TextField* lower) { return top(upper) > top(lower); });
    return fields;
}

class FBMarkupController;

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
    // The form of Forms → group → title, chosen as a person does: its markup window, nil when
    // there is none.
    FBMarkupController* openMenuForm(const char* group, const char* title, const char* identifier);
    // The database file the defaults name.
    Ref<String> databaseFile() const;
    // The rows of the file that the query counts, read with SQLite directly.
    long long countInFile(const char* sql) const;
    // The first column of the query's first row as text: "(null)" for no value, "(none)" for no row.
    std::string textInFile(const std::string& sql) const;
    // The settings file of the program in the home folder, as a dictionary (empty when none).
    Ref<Dictionary> settingsFile() const;
    // From now on reported messages are collected in `messages` instead of shown (the launch
    // installs the desktop's output, so this follows it).
    void collectMessages();

    ScratchFolder folder;
    std::optional<ScopedHome> home;
    LogCapture log;
    std::deque<Answer> answers;
    // The titles of the buttons the next alerts are answered with.
    std::deque<std::string> alertButtons;
    // How the next save and open panels are answered (a path chosen and OK, or Cancel); a panel
    // without an answer here is answered with Return.
    std::deque<std::function<void(SavePanel&)>> panelAnswers;
    // How the next other modal windows (panels of the program's own) are answered; an alert or
    // panel without an answer here is answered with Return.
    std::deque<std::function<void(Window&)>> windowAnswers;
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
