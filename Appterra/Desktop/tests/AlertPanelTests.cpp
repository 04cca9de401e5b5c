/*
 * Shows real modal alerts and answers each one from a timer, because the call that opens the panel
 * returns only when its modal run ends. A table pairs the titles passed in with the buttons
 * expected on screen, the answer given and the code returned.
 */
#include "DesktopTestSupport.h"

#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The titles of the visible alert's push buttons, left to right.
std::vector<std::string> visibleButtonTitles()
{
    std::vector<std::string> titles;
    for (auto* button : visiblePushButtons())
        titles.push_back(button->text().toStdString());
    return titles;
}

} // namespace

TEST(AlertPanel, EachGivenTitleMakesAButtonAnsweredInTheClassicCodes)
{
    Application& application = desktopApplication();
    struct Case {
        const char* defaultButton;
        const char* alternateButton;
        const char* otherButton;
        std::vector<std::string> buttons;
        const char* chosen;
        long expected;
    };
    // Codes follow the argument position, not the screen order: the third row shows its titles
    // reversed, and clicking the leftmost, "Cancel", gives -1.
    const Case cases[] = {
        {"OK", nullptr, nullptr, {"OK"}, "OK", 1},
        {"Save", "Don't Save", nullptr, {"Don't Save", "Save"}, "Don't Save", 0},
        {"Save", "Don't Save", "Cancel", {"Cancel", "Don't Save", "Save"}, "Cancel", -1},
        {"Save", nullptr, "Cancel", {"Cancel", "Save"}, "Save", 1},
        // A run ended with a code of no button answers that code.
        {"OK", nullptr, nullptr, {"OK"}, nullptr, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen ? c.chosen : "code 7");
        LogCapture log;
        std::vector<std::string> shown;
        // Must be scheduled before the blocking call, in the mode the modal run uses. Titles are
        // read before the click, while the panel is still up.
        auto answer = after(0.05, ModalPanelRunLoopMode, [&] {
            shown = visibleButtonTitles();
            if (!c.chosen)
                application.stopModalWithCode(7);
            else if (QPushButton* button = visiblePushButtonTitled(c.chosen))
                button->click();
        });
        // Nobody answered within the time: the run ends with a code no button has.
        auto safety = modalRunGuard(99);
        // The temporary strings live until this full expression ends, so the raw pointers last
        // through the modal run.
        long response = SRRunAlertPanel(&*"Save the changes?"_s, &*"They are lost otherwise."_s, textOrNil(c.defaultButton).get(),
            textOrNil(c.alternateButton).get(), textOrNil(c.otherButton).get());
        // Stops the guard from ending a later row's run.
        safety->invalidate();
        EXPECT_EQ(shown, c.buttons);
        EXPECT_EQ(response, c.expected);
        EXPECT_TRUE(log.contains("NSModalResponse response " + std::to_string(c.expected)));
    }
}
