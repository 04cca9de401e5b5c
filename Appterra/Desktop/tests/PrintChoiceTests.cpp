/*
 * Checks how one of several candidate document classes is picked for a print: through a modal
 * window, by a tool that asks nobody, and in a whole desktop application run as a child process.
 * The window test calls chooseDocumentClass, which returns only once its modal loop ends, so
 * timers set up beforehand press the buttons from inside that loop. The tool test works on a text
 * in this process, while the last test starts the probe with the same template bundle and compares
 * what it prints.
 */
#include "DesktopTestSupport.h"

#include "Appterra/Desktop/Printing/DesktopPrintInteraction.h"
#include "Appterra/Printing/DocumentClassChoice.h"
#include "Appterra/Printing/PrintManager.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Windows/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const choiceTemplates = TEST_FIXTURES_DIR "/ChoiceTemplates.bundle";

// Held past the window's end: the checks read the parts after the choice has closed it.
struct ChoiceWindowParts {
    // Null when no window was key; the other parts are then null as well.
    Ref<Window> window;
    Ref<Matrix> matrix;
    Ref<Button> ok;
    Ref<Button> cancel;
};

ChoiceWindowParts choiceWindowParts()
{
    ChoiceWindowParts parts;
    parts.window = Application::sharedApplication().keyWindow();
    if (!parts.window)
        return parts;
    // Looks at the direct subviews alone. Buttons are told apart by title: "OK" fills ok and any
    // other title fills cancel, so with a third button the later one in subview order would win.
    for (const auto& view : parts.window->contentView()->subviews()) {
        if (auto* matrix = as<Matrix>(view.get()))
            parts.matrix = Ref<Matrix>(matrix);
        else if (auto* button = as<Button>(view.get()))
            (button->title()->utf8() == "OK" ? parts.ok : parts.cancel) = Ref<Button>(button);
    }
    return parts;
}

std::vector<double> rectNumbers(const Rect& rect) { return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height}; }

// Runs the probe, a desktop application in miniature, and answers its standard output.
std::string runPrintChoiceProbe(const char* answer)
{
    Ref<Data> output;
    Ref<Data> error;
    int status = Task::run(*String::withUTF8(PRINT_CHOICE_PROBE),
        Array::withObjects({String::withUTF8(choiceTemplates), String::withUTF8(answer)}).get(), nullptr, &output, &error);
    // A failing probe is reported with its error output, but its standard output is still
    // returned, so the caller's comparison runs too.
    EXPECT_EQ(status, 0) << (error ? std::string(error->view()) : "");
    return output ? std::string(output->view()) : "";
}

} // namespace

TEST(PrintChoice, TheWindowOffersEachCandidateAndOnlyOKChooses)
{
    Application& application = desktopApplication();
    auto interaction = as<DesktopPrintInteraction>(PrintManager::interaction());
    ASSERT_TRUE(interaction) << "the library's initialisation installs the desktop's interaction";
    auto candidates = Array::withObjects({"letter-blue"_s, "letter-green"_s, "letter-red"_s});
    struct Case {
        const char* name;
        // -1 leaves the selection as the window opened it, so the first case also proves that the
        // first row starts out selected.
        long row;
        bool confirm;
        const char* expected;
    };
    const Case cases[] = {
        {"OK on the first row", -1, true, "letter-blue"},
        {"OK on another row", 2, true, "letter-red"},
        {"Cancel", 1, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChoiceWindowParts seen;
        std::vector<std::string> titles;
        std::vector<int> tags;
        // Must be scheduled before chooseDocumentClass, and in the modal mode, to fire while that
        // call blocks. The closure writes to this iteration's locals by reference.
        auto answer = after(0.05, ModalPanelRunLoopMode, [&] {
            seen = choiceWindowParts();
            // Leaves the modal loop when a part is missing; the assertion after the call then
            // reports it.
            if (!seen.matrix || !seen.ok || !seen.cancel)
                return application.abortModal();
            for (long row = 0; row < seen.matrix->numberOfRows(); ++row) {
                titles.push_back(seen.matrix->cellAtRowColumn(row, 0)->title()->utf8());
                tags.push_back(seen.matrix->cellAtRowColumn(row, 0)->tag());
            }
            if (c.row >= 0)
                seen.matrix->selectCellAtRowColumn(c.row, 0);
            (c.confirm ? seen.ok : seen.cancel)->performClick(nullptr);
        });
        // Ends the loop after 10 seconds if the click did not, so a dead button fails the test
        // instead of hanging it.
        auto safety = after(10, ModalPanelRunLoopMode, [&] { application.abortModal(); });
        auto chosen = interaction->chooseDocumentClass(candidates.get());
        // Left running, this timer could abort the modal loop of a later case.
        safety->invalidate();
        ASSERT_TRUE(seen.matrix && seen.ok && seen.cancel) << "a key window with the candidates, OK and Cancel";
        EXPECT_EQ(titles, (std::vector<std::string> {"letter-blue", "letter-green", "letter-red"}));
        EXPECT_EQ(tags, (std::vector<int> {0, 1, 2}));
        EXPECT_EQ(rectNumbers(seen.matrix->frame()), (std::vector<double> {10, 50, 380, 45}));
        Rect cancel = seen.cancel->frame();
        Rect ok = seen.ok->frame();
        EXPECT_EQ(rectNumbers(cancel).at(0), 10);
        EXPECT_EQ(rectNumbers(cancel).at(1), 10);
        // Cancel starts at 10, so OK begins exactly where Cancel ends: a Cancel 80 wide puts OK at
        // 90.
        EXPECT_EQ(ok.origin.x, cancel.size.width + 10) << "OK follows Cancel";
        EXPECT_EQ(ok.origin.y, cancel.origin.y);
        Size content = seen.window->contentRectForFrame().size;
        EXPECT_EQ(content.width, ok.origin.x + ok.size.width + 10);
        // The content's height is the buttons' top edge, then 20, then the 45 of the three
        // candidates' matrix.
        EXPECT_EQ(content.height, ok.origin.y + ok.size.height + 20 + 45);
        EXPECT_FALSE(seen.window->isVisible()) << "the window goes once answered";
        EXPECT_EQ(chosen ? chosen->utf8() : "(nil)", c.expected ? c.expected : "(nil)");
    }
}

TEST(PrintChoice, AToolTakesTheLastCandidateWithoutAWindow)
{
    desktopApplication();
    // A local static registers the bundle once per process, even when the test is repeated in the
    // same run.
    static const bool registered = [] {
        registerResourceBundle(Bundle::bundleWithPath(*String::withUTF8(choiceTemplates)).get(), "AppterraDesktopChoiceTests"_s.get());
        return true;
    }();
    ASSERT_TRUE(registered);
    // With the desktop's interaction installed, the missing window cannot be put down to some
    // other interaction.
    ASSERT_TRUE(as<DesktopPrintInteraction>(PrintManager::interaction()));
    size_t windowsBefore = Application::sharedApplication().windows().size();
    auto text = MutableString::withUTF8("\\documentclass[a4paper]{choiceletter}\n");
    auto resources = MutableArray::array();
    // Rewrites the text in place: the class name gains "-b", the last candidate's ending, while
    // the options in brackets stay.
    ASSERT_TRUE(applyDocumentClassChoice(*text, *resources));
    EXPECT_EQ(text->utf8(), "\\documentclass[a4paper]{choiceletter-b}\n");
    EXPECT_EQ(resources->count(), 1u);
    EXPECT_EQ(Application::sharedApplication().windows().size(), windowsBefore) << "a tool asks nobody";
}

// The probe is a desktop application: two candidates open the choice window, Cancel abandons the
// print without a message, OK typesets with the chosen candidate.
TEST(PrintChoice, ADesktopApplicationAsksWhichCandidateToPrintWith)
{
    struct Case {
        const char* answer;
        const char* result;
    };
    // Each result is what follows the shared "offered" line. Answer "0" gives choiceletter-a, the
    // first candidate, where the tool above took choiceletter-b.
    const Case cases[] = {
        {"cancel", "result: nil\nmessages: \n"},
        {"0", "result: choiceletter-a\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(runPrintChoiceProbe(c.answer), std::string("offered: choiceletter-a choiceletter-b\n") + c.result);
    }
}
