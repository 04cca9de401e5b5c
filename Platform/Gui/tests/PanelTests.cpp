/*
 * Drives save panels, open panels, drawers, sliders and progress indicators and checks what they
 * report back. The panel tests block in a modal run, so they first set a timer in
 * ModalPanelRunLoopMode that types, confirms or cancels from inside that run; the save panel tests
 * add a guard and invalidate it once the run returns. The drawer tests post mouse input to the
 * drawer's own window and deliver it in steps, because a drawer that grows may move under the
 * pointer. The slider and progress tests call the controls directly and read the values back.
 */
#include "ControlsTestSupport.h"
#include "GuiTestSupport.h"

#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Controls/Slider.h"
#include "Platform/Gui/Panels/Drawer.h"
#include "Platform/Gui/Panels/DrawerDelegate.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Platform/Gui/Windows/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A folder of its own for each test, removed afterwards.
struct TemporaryFolder {
    std::filesystem::path path;
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "panels-XXXXXX").string();
        // mkdtemp writes the final name over the X's in the buffer it is given, so the pattern has
        // to be a writable string rather than a literal.
        path = mkdtemp(pattern.data());
    }
    // Takes the contents along with the folder, so tests need not delete the files they create in
    // it.
    ~TemporaryFolder() { std::filesystem::remove_all(path); }
    Ref<String> text() const { return String::withUTF8(path.string()); }
};

} // namespace

TEST(SavePanels, AnsweredFromATimerTheyAppendTheRequiredTypeOrAnswerCancel)
{
    TemporaryFolder folder;
    // A null expectedName belongs to a cancelled run, for which the filename is not checked.
    struct Case {
        const char* typed;
        bool pressOK;
        long expectedAnswer;
        const char* expectedName;
    };
    // "report" gains the required type. "report.PDF" keeps its own ending, so the type is compared
    // without regard to case. "sub/../brief" comes back as brief.pdf directly in the folder,
    // although no folder named sub exists there.
    const Case cases[] = {
        {"report", true, 1, "report.pdf"},
        {"report.PDF", true, 1, "report.PDF"},
        {"sub/../brief", true, 1, "brief.pdf"},
        {"report", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        auto panel = SavePanel::savePanel();
        panel->setRequiredFileType("pdf"_s.get());
        // Set before the run starts, because runModalForDirectoryFile does not return until the
        // panel is answered. The references it captures stay valid, as the run ends within the
        // same pass of the loop.
        auto answer = after(0.05, ModalPanelRunLoopMode, [&] {
            panel->setNameFieldStringValue(*String::withUTF8(c.typed));
            if (c.pressOK)
                panel->ok(nullptr);
            else
                panel->cancel(nullptr);
        });
        auto safety = modalRunGuard(99);
        EXPECT_EQ(panel->runModalForDirectoryFile(folder.text().get(), nullptr), c.expectedAnswer) << c.typed;
        safety->invalidate();
        if (c.expectedName)
            EXPECT_EQ(panel->filename()->utf8(), (folder.path / c.expectedName).string());
        // Checked after a cancel as well: the directory must be a full path whichever way the
        // panel was left.
        EXPECT_TRUE(std::filesystem::path(panel->directory()->utf8()).is_absolute());
    }
}

TEST(SavePanels, AnExistingFileIsReplacedOnlyWhenThePersonAgrees)
{
    TemporaryFolder folder;
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the panel can look for it.
    std::ofstream(folder.path / "report.pdf") << "kept";
    auto panel = SavePanel::savePanel();
    panel->setRequiredFileType("pdf"_s.get());
    std::vector<std::string> happenings;
    // Two modal runs nest here. The outer timer fires in the panel's run and calls ok(), which
    // finds report.pdf and asks its question in a second run. The inner timer has to be set before
    // ok(), since ok() returns only when that question has been answered.
    auto pressOK = after(0.05, ModalPanelRunLoopMode, [&] {
        panel->setNameFieldStringValue(*"report"_s);
        // The question comes up in a modal run of its own; dismissing it keeps the file.
        auto dismiss = after(0.05, ModalPanelRunLoopMode, [&] {
            happenings.push_back("asked");
            Application::sharedApplication().abortModal();
        });
        panel->ok(nullptr);
        // Once the question is gone, the panel being the modal window again shows that ok() did
        // not end the panel's own run. The cancel that follows ends it, which gives the answer 0
        // below.
        happenings.push_back(Application::sharedApplication().modalWindow() == panel.get() ? "still open" : "closed");
        panel->cancel(nullptr);
    });
    auto safety = modalRunGuard(99);
    EXPECT_EQ(panel->runModalForDirectoryFile(folder.text().get(), nullptr), 0);
    safety->invalidate();
    // "asked" coming first shows that the question ran inside ok(), before it returned.
    EXPECT_EQ(happenings, (std::vector<std::string> {"asked", "still open"}));
}

// A person opens the panel and types the name at once, then Return: the keys reach the name field
// of the save panel and the path field of the open panel.
TEST(SavePanels, TheNameTypedAsThePanelOpensIsTheOneSaved)
{
    TemporaryFolder folder;
    std::ofstream(folder.path / "list.csv") << "a";
    struct Case {
        bool open;
        QString typed;
        const char* expectedName;
    };
    for (const Case& c : {Case {false, "Brief", "Brief.csv"}, {true, "list.csv", "list.csv"}}) {
        // An open panel is handled here through a SavePanel reference, so one body drives both
        // kinds.
        Ref<SavePanel> panel = c.open ? Ref<SavePanel>(OpenPanel::openPanel()) : SavePanel::savePanel();
        if (!c.open)
            panel->setRequiredFileType("csv"_s.get());
        // The name is not set through setNameFieldStringValue, so the result depends on the text
        // field having the keyboard focus as soon as the panel opens.
        auto type = after(0.1, ModalPanelRunLoopMode, [&] {
            postText(*panel, c.typed);
            postKey(*panel, Qt::Key_Return, Qt::NoModifier, "\r");
            postKey(*panel, Qt::Key_Return, Qt::NoModifier, "\r", true);
        });
        auto safety = modalRunGuard(99);
        EXPECT_EQ(panel->runModalForDirectoryFile(folder.text().get(), nullptr), 1) << c.expectedName;
        safety->invalidate();
        // "Brief" is completed to Brief.csv by the required type. "list.csv" names the file made
        // above and comes back unchanged.
        EXPECT_EQ(panel->filename()->utf8(), (folder.path / c.expectedName).string());
    }
}

TEST(OpenPanels, FoldersOnlyTakeFoldersAndTypesFilterFiles)
{
    TemporaryFolder folder;
    std::filesystem::create_directory(folder.path / "Belege");
    std::ofstream(folder.path / "liste.csv") << "a;b";
    struct Case {
        bool foldersOnly;
        std::vector<Ref<String>> types;
        const char* chosen;
        long expectedAnswer;
    };
    // With folders only, Belege is accepted and the file liste.csv refused. With files, liste.csv
    // passes the type csv and fails the type pdf. missing.txt names nothing in the folder and is
    // refused too.
    const Case cases[] = {
        {true, {}, "Belege", 1},
        {true, {}, "liste.csv", 0},
        {false, {"csv"_s}, "liste.csv", 1},
        {false, {"pdf"_s}, "liste.csv", 0},
        {false, {}, "missing.txt", 0},
    };
    for (const Case& c : cases) {
        auto panel = OpenPanel::openPanel();
        panel->setCanChooseDirectories(c.foldersOnly);
        panel->setCanChooseFiles(!c.foldersOnly);
        auto answer = after(0.05, ModalPanelRunLoopMode, [&] {
            panel->setNameFieldStringValue(*String::withUTF8(c.chosen));
            panel->ok(nullptr);
            // A refused choice keeps the panel open, chosen nothing, until it is cancelled.
            if (panel->filenames().empty())
                panel->cancel(nullptr);
        });
        EXPECT_EQ(panel->runModalForDirectoryFileTypes(folder.text().get(), nullptr, c.types), c.expectedAnswer) << c.chosen;
        if (c.expectedAnswer == 1) {
            // Stops the test here if the list has another size, because front() on an empty vector
            // is undefined.
            ASSERT_EQ(panel->filenames().size(), 1u);
            EXPECT_EQ(panel->filenames().front()->utf8(), (folder.path / c.chosen).string());
        }
    }
}

TEST(Drawers, ADrawerOpensBesideItsParentAndFollowsIt)
{
    auto parent = makeShownWindow(makeRect(100, 100, 300, 200));
    auto drawer = make<Drawer>(Size {120, 50}, MaxXEdge);
    drawer->setParentWindow(parent.get());
    drawer->open(nullptr);
    EXPECT_EQ(drawer->state(), DrawerOpenState);
    // The parent's right edge is at 100 + 300 = 400, where the drawer begins. It keeps its own
    // width of 120 but takes the parent's height of 200, not the 50 it was made with.
    EXPECT_EQ(drawer->window().frame(), makeRect(400, 100, 120, 200));
    parent->setFrameOrigin(Point {150, 120});
    EXPECT_EQ(drawer->window().frame(), makeRect(450, 120, 120, 200));
    // Closing the parent must also close the drawer and hide its window, without a call on the
    // drawer itself.
    parent->close();
    EXPECT_EQ(drawer->state(), DrawerClosedState);
    EXPECT_FALSE(drawer->window().isVisible());
}

// A drag on the outer edge (the left one of a drawer on the left) resizes the drawer as the delegate
// allows; a press inside the content leaves its size alone.
TEST(Drawers, APersonDragsTheOuterEdgeAndTheDelegateHasTheLastWord)
{
    // Records the widths it is offered and cuts them to 190 at most; the height passes through
    // unchanged.
    struct Capping : Object, DrawerDelegate {
        std::vector<double> proposedWidths;
        Size drawerWillResizeContentsToSize(Drawer*, Size proposed) override
        {
            proposedWidths.push_back(proposed.width);
            return Size {std::min(proposed.width, 190.0), proposed.height};
        }
    };
    struct Case {
        int edge;
        double grabX; // pixels from the drawer's content left at the press
        double outward; // pixels a move away from the parent goes
    };
    for (const Case& c : {Case {MaxXEdge, 118, 40}, Case {MinXEdge, 2, -40}}) {
        auto parent = makeShownWindow(makeRect(300, 100, 300, 200));
        auto drawer = make<Drawer>(Size {120, 50}, c.edge);
        Capping capping;
        // The delegate lives on the stack. This reference is never given back, so balanced retains
        // and releases elsewhere cannot bring its count to zero.
        capping.retain();
        drawer->setDelegate(&capping);
        drawer->setParentWindow(parent.get());
        drawer->open(nullptr);
        Window& window = drawer->window();
        // The parent spans 300 to 600. A drawer on the right has its left edge at 600, one on the
        // left has its right edge at 300, and that inner edge must not move during a resize.
        const double besideParent = c.edge == MaxXEdge ? 600 : 300;
        auto innerEdgeX = [&] { return c.edge == MaxXEdge ? window.frame().minX() : window.frame().maxX(); };

        // x = 60 is the middle of a content 120 wide, far from either edge. Nothing should move,
        // so the whole drag can be delivered at once.
        postMousePress(window, 60, 100);
        postMouseMove(window, 60 + c.outward, 100, Qt::LeftButton);
        postMouseRelease(window, 60 + c.outward, 100);
        deliverPostedInput();
        EXPECT_EQ(drawer->contentSize().width, 120) << "a press inside the content resizes nothing; edge " << c.edge;

        // On the right the pointer goes from 118 to 158, on the left from 2 to -38. Both are 40
        // outward, so 120 becomes 160. Each step is delivered before the next is posted, because
        // positions are relative to the window as it then stands.
        postMousePress(window, c.grabX, 100);
        deliverPostedInput();
        postMouseMove(window, c.grabX + c.outward, 100, Qt::LeftButton);
        deliverPostedInput();
        EXPECT_EQ(drawer->contentSize().width, 160) << c.edge;
        EXPECT_EQ(window.frame().size.width, 160);
        EXPECT_EQ(innerEdgeX(), besideParent) << "the drawer stays beside its parent";
        // The drawer moved under the pointer when it grew leftwards: the same outward distance again.
        const double grabNow = c.edge == MaxXEdge ? c.grabX + c.outward : c.grabX;
        // The right drawer's origin stayed, so the pointer goes on from 158 to 198. The left
        // drawer's origin moved 40 to the left, so the pointer is at 2 again and goes to -38. Both
        // propose 200, which the delegate cuts to 190.
        postMouseMove(window, grabNow + c.outward, 100, Qt::LeftButton);
        postMouseRelease(window, grabNow + c.outward, 100);
        deliverPostedInput();
        // Exactly one proposal for each move of the edge drag: the earlier press in the content
        // and the release at an unchanged position ask the delegate nothing.
        EXPECT_EQ(capping.proposedWidths, (std::vector<double> {160, 200})) << c.edge;
        EXPECT_EQ(drawer->contentSize().width, 190) << "the delegate's answer is taken";
        EXPECT_EQ(innerEdgeX(), besideParent);

        // After the mouse went up, moves resize nothing.
        postMouseMove(window, 60, 100);
        deliverPostedInput();
        EXPECT_EQ(drawer->contentSize().width, 190);
        parent->close();
    }
}

TEST(Drawers, ADelegateThatDoesNotAdoptTheProtocolIsRefused)
{
    auto drawer = make<Drawer>(Size {120, 50}, MaxXEdge);
    auto plain = make<Object>();
    // A plain Object can be passed in, but it does not adopt DrawerDelegate, so the delegate stays
    // null.
    drawer->setDelegate(plain.get());
    EXPECT_EQ(drawer->delegate(), nullptr);
}

TEST(Sliders, ASliderSnapsToTickMarksAndActsWhileDraggedWhenContinuous)
{
    auto target = make<ActionRecorder>();
    auto slider = make<Slider>(makeRect(0, 0, 200, 20));
    slider->setMinValue(10);
    slider->setMaxValue(20);
    slider->setNumberOfTickMarks(5);
    slider->setAllowsTickMarkValuesOnly(true);
    slider->setTarget(target.get());
    slider->setAction(Selector("takeAction:"));
    // Five marks from 10 to 20 are 2.5 apart. Position 0.3 means 13, which lies nearest to 12.5.
    // The second argument is false while dragging and true on release.
    slider->nativeMoved(0.3, false);
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 12.5);
    slider->nativeMoved(0.3, true);
    EXPECT_EQ(target->senders.size(), 1u) << "a continuous slider acts while dragged, not again on release";
    // Now the drag step must stay silent and only the release act, which takes the count from 1 to
    // 2. Position 0.9 means 19, nearer to 20 than to 17.5.
    slider->setContinuous(false);
    slider->nativeMoved(0.9, false);
    slider->nativeMoved(0.9, true);
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 20);
    EXPECT_EQ(target->senders.size(), 2u);
}

TEST(ProgressIndicators, TheValueStaysInsideItsRange)
{
    auto progress = make<ProgressIndicator>(makeRect(0, 0, 200, 20));
    progress->setIndeterminate(false);
    progress->setMaxValue(50);
    // Twice 30 would make 60, so the second step has to stop at the maximum of 50. The -5 below
    // stops at 0, the lower bound in force without any being set here.
    progress->incrementBy(30);
    progress->incrementBy(30);
    EXPECT_EQ(progress->doubleValue(), 50);
    progress->setDoubleValue(-5);
    EXPECT_EQ(progress->doubleValue(), 0);
}
