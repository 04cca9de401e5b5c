/*
 * Starts the application for the kit's window tests and finds Qt buttons in its windows. The
 * screen setting enters the environment while the program loads; desktopApplication() then makes
 * the application and initialises the kit on its first call. visiblePushButtonTitled() searches
 * the ordered list that visiblePushButtons() builds.
 */
#include "DesktopTestSupport.h"

#include "Appterra/Desktop/Framework/AppterraDesktop.h"
#include "Appterra/Framework/Appterra.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>

namespace {

// Set while the program loads, before the window layer's test environment makes the offscreen
// application, which keeps an offscreen platform named already: placement tests need a known
// screen.
const int desktopScreenConfigured = setenv("QT_QPA_PLATFORM", "offscreen:configfile=" TEST_FIXTURES_DIR "/screen.json", 1);

} // namespace

Application& desktopApplication()
{
    // The static's initialiser runs once, so later calls only return the reference. The shared
    // application is obtained before either framework is initialised.
    static Application& application = [] () -> Application& {
        Application& shared = Application::sharedApplication();
        Appterra::initialize_Appterra();
        AppterraDesktop::initialize_AppterraDesktop();
        return shared;
    }();
    return application;
}

std::vector<QPushButton*> visiblePushButtons()
{
    std::vector<QPushButton*> buttons;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        auto inWindow = top->findChildren<QPushButton*>();
        // Positions are mapped to the top-level window because a button's own x counts from its
        // parent, so buttons in different containers could not be compared by it.
        std::sort(inWindow.begin(), inWindow.end(), [top](QPushButton* left, QPushButton* right) {
            return left->mapTo(top, QPoint()).x() < right->mapTo(top, QPoint()).x();
        });
        for (auto* button : inWindow) {
            if (button->isVisible())
                buttons.push_back(button);
        }
    }
    return buttons;
}

QPushButton* visiblePushButtonTitled(const char* title)
{
    for (auto* button : visiblePushButtons()) {
        if (button->text() == QString::fromUtf8(title))
            return button;
    }
    return nullptr;
}

Ref<String> textOrNil(const char* text) { return text ? String::withUTF8(text) : nullptr; }
