/*
 * Runs modal windows and alerts on the main thread and checks the code each run answers, what may
 * happen during it and how a failing event handler is reported. A modal run blocks its caller, so
 * whatever ends or disturbs it is scheduled beforehand on a timer in the modal mode. Log lines are
 * caught through a sink that each test installs and removes. A view that throws on a click serves
 * as a detector: a log line means the click arrived, silence means it did not.
 */
#include "GuiTestSupport.h"

#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/AlertPanel.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Platform/Gui/Windows/Window.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

class ThrowingView : public View {
    OBJECT_CLASS(ThrowingView)
public:
    ThrowingView() : View(makeRect(0, 0, 100, 100)) {}
    // Leaves the handler by exception on every press; the text is looked for in the log line
    // later.
    void mouseDown(Event* event) override { throw InvalidArgumentException("the view refuses the click"); }
};

} // namespace

DEFINE_CLASS(ThrowingView, View);

TEST(ModalRuns, AModalRunAnswersHowItWasEndedWhileDefaultModeTimersWait)
{
    // One way of ending a run, called from inside that run, and the answer it must produce.
    struct Case {
        const char* name;
        std::function<void(Application&, Window&)> end;
        long expected;
    };
    const Case cases[] = {
        {"stopModal", [](Application& application, Window&) { application.stopModal(); }, RunStoppedResponse},
        {"abortModal", [](Application& application, Window&) { application.abortModal(); }, RunAbortedResponse},
        {"stopModalWithCode", [](Application& application, Window&) { application.stopModalWithCode(7); }, 7},
        {"closing the modal window", [](Application&, Window& window) { window.close(); }, RunAbortedResponse},
        {"stopping with a code, then closing", [](Application& application, Window& window) {
             // The first ending counts: closing alone would answer RunAbortedResponse, but the
             // code 3 is already set.
             application.stopModalWithCode(3);
             window.close();
         },
            3},
    };
    Application& application = Application::sharedApplication();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = make<Panel>(makeRect(100, 100, 200, 100), TitledWindowMask | ClosableWindowMask);
        std::vector<std::string> happenings;
        // Due at 0.05 seconds, before the modal timer at 0.1, yet expected last: its mode is not
        // served until the modal run is over.
        auto defaultTimer = after(0.05, DefaultRunLoopMode, [&] { happenings.push_back("default-mode timer"); });
        auto modalTimer = after(0.1, ModalPanelRunLoopMode, [&] {
            happenings.push_back("modal timer");
            c.end(application, *panel);
        });
        // The block is handed over without waiting for it to run. A waiting call would deadlock
        // here, because the main thread sits in join() and serves no loop. After the join the
        // block is certainly queued, which is why it comes first in the expected order.
        std::thread worker([&] { RunLoop::performOnMainThread([&] { happenings.push_back("work from a thread"); }, false); });
        worker.join();

        long answer = application.runModalForWindow(*panel);
        happenings.push_back("modal run returned");

        EXPECT_EQ(answer, c.expected);
        // A timer that fires once becomes invalid afterwards, so this waits until the default-mode
        // timer has had its turn.
        EXPECT_TRUE(runUntil([&] { return !defaultTimer->isValid(); }));
        EXPECT_EQ(happenings, (std::vector<std::string> {"work from a thread", "modal timer", "modal run returned", "default-mode timer"}));
        EXPECT_EQ(application.modalWindow(), nullptr);
        panel->close();
    }
}

TEST(ModalRuns, InputToOtherWindowsIsNotTakenDuringAModalRun)
{
    Application& application = Application::sharedApplication();
    auto document = makeShownWindow(makeRect(100, 100, 200, 100));
    auto thrower = make<ThrowingView>();
    document->contentView()->addSubview(*thrower);
    std::vector<std::string> logged;
    // The sink refers to a local vector and must be removed before that vector goes out of scope.
    setLogLineSink([&](std::string_view line) { logged.emplace_back(line); });
    auto panel = make<Panel>(makeRect(400, 100, 200, 100), TitledWindowMask);
    auto click = after(0.02, ModalPanelRunLoopMode, [&] {
        // The point lies inside the 100 by 100 view, so a delivered click would throw and leave a
        // log line.
        postMousePress(*document, 10, 90);
        postMouseRelease(*document, 10, 90);
    });
    // The gap between 0.02 and 0.2 seconds gives a wrongly delivered click time to show up before
    // the run ends.
    auto stop = after(0.2, ModalPanelRunLoopMode, [&] { application.stopModal(); });
    EXPECT_EQ(application.runModalForWindow(*panel), RunStoppedResponse);
    setLogLineSink(nullptr);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(logged.empty()) << logged.front();
    panel->close();
    document->close();
}

TEST(ModalRuns, AnExceptionInAnEventHandlerIsLoggedWithSelectorAndClass)
{
    auto window = makeShownWindow(makeRect(100, 100, 200, 100));
    auto thrower = make<ThrowingView>();
    window->contentView()->addSubview(*thrower);
    std::vector<std::string> logged;
    setLogLineSink([&](std::string_view line) { logged.emplace_back(line); });
    postMousePress(*window, 10, 90);
    postMouseRelease(*window, 10, 90);
    deliverPostedInput();
    setLogLineSink(nullptr);
    // One line for the press; the release adds none, and the exception does not escape from the
    // delivery.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("mouseDown:"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("ThrowingView"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("the view refuses the click"), std::string::npos) << logged[0];
    window->close();
}

// Escape and the close box answer the question's cancel button (the default unless the question
// names another, as "Save" / "Don't Save" / "Cancel" names "Cancel"); Return answers the default.
TEST(AlertPanels, DismissingAnAlertAnswersItsCancelButtonAndButtonsAnswerTheirOwn)
{
    struct Case {
        const char* name;
        std::function<void(Window&)> answer;
        long expected;
        // The button that Escape and the close box stand for; cases that leave it out use the
        // default button.
        AlertReturn cancelButton = AlertDefaultReturn;
    };
    auto clickButton = [](Window& alert, const char* label) {
        for (auto* button : topLevelWidgetOfWindow(alert)->findChildren<QPushButton*>()) {
            if (button->text() != label)
                continue;
            // Synthetic clicks take content pixels, so the button's centre is mapped from its own
            // coordinates to the content area.
            QPoint center = button->mapTo(contentAreaOfWindow(alert), button->rect().center());
            postMousePress(alert, center.x(), center.y());
            postMouseRelease(alert, center.x(), center.y());
            return;
        }
        // The alert stays open after this failure, and the guard below ends the run.
        ADD_FAILURE() << "no button " << label;
    };
    const Case cases[] = {
        {"Escape", [](Window& alert) { postKey(alert, Qt::Key_Escape, Qt::NoModifier, "\x1b"); }, AlertDefaultReturn},
        {"Return", [](Window& alert) { postKey(alert, Qt::Key_Return, Qt::NoModifier, "\r"); }, AlertDefaultReturn},
        {"close box", [](Window& alert) { alert.performClose(nullptr); }, AlertDefaultReturn},
        {"Delete button", [&](Window& alert) { clickButton(alert, "Delete"); }, AlertAlternateReturn},
        {"Keep button", [&](Window& alert) { clickButton(alert, "Keep"); }, AlertOtherReturn},
        {"Escape with Keep the cancel button", [](Window& alert) { postKey(alert, Qt::Key_Escape, Qt::NoModifier, "\x1b"); }, AlertOtherReturn,
            AlertOtherReturn},
        {"close box with Keep the cancel button", [](Window& alert) { alert.performClose(nullptr); }, AlertOtherReturn, AlertOtherReturn},
        {"Return with Keep the cancel button", [](Window& alert) { postKey(alert, Qt::Key_Return, Qt::NoModifier, "\r"); }, AlertDefaultReturn,
            AlertOtherReturn},
    };
    Application& application = Application::sharedApplication();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // runAlertPanel does not return until someone answers, so the answer must be scheduled
        // before the call, in the mode the alert runs in.
        auto answerTimer = after(0.05, ModalPanelRunLoopMode, [&] {
            Window* alert = application.keyWindow();
            // A failed ASSERT leaves just this block, not the test; the guard then ends the run.
            ASSERT_NE(alert, nullptr);
            c.answer(*alert);
        });
        // Nobody answers within the time: the test ends the run with a code no button has.
        auto safety = modalRunGuard(99);
        // Cancel is the default button, Delete the alternate and Keep the other. The temporary
        // strings live until the whole call has returned, so they last through the run.
        long answer = runAlertPanel(&*"Warning"_s, &*"Delete the rows?"_s, &*"Cancel"_s, &*"Delete"_s, &*"Keep"_s, c.cancelButton);
        // A guard left running could end the next case's alert with 99.
        safety->invalidate();
        EXPECT_EQ(answer, c.expected);
    }
}
