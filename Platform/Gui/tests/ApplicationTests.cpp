/*
 * Tests the shared application from the outside: its run from launch to termination, the cursor
 * that pointer moves choose, and the icon its windows show. The run is driven by timers set
 * beforehand, the pointer by posted input, and the icon is read back from the Qt widget. All the
 * tests use the same application object, so the delegate and the icon are taken off again where
 * they were set.
 */
#include "GuiTestSupport.h"

#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/ApplicationDelegate.h"
#include "Platform/Gui/Application/Cursor.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes down the calls in the order they come and refuses to terminate until the test allows it.
class LaunchingDelegate : public Object, public ApplicationDelegate {
    OBJECT_CLASS(LaunchingDelegate)
public:
    void applicationWillFinishLaunching(Notification*) override { happenings.push_back("will finish"); }
    void applicationDidFinishLaunching(Notification*) override { happenings.push_back("did finish"); }
    bool applicationShouldTerminate(Application*) override
    {
        happenings.push_back("should terminate");
        return allowsTermination;
    }
    std::vector<std::string> happenings;
    bool allowsTermination = false;
};

// Shows the text cursor over its right half.
class TextAreaView : public View {
    OBJECT_CLASS(TextAreaView)
public:
    TextAreaView() : View(makeRect(0, 0, 100, 100)) {}
    void resetCursorRects() override { addCursorRect(makeRect(50, 0, 50, 100), Cursor::IBeamCursor()); }
};

} // namespace

DEFINE_CLASS(LaunchingDelegate, Object, c.adopts<ApplicationDelegate>(););
DEFINE_CLASS(TextAreaView, View);

TEST(ApplicationRun, TheRunLaunchesAndEndsWhenTheDelegateLetsItTerminate)
{
    Application& application = Application::sharedApplication();
    auto delegate = make<LaunchingDelegate>();
    application.setDelegate(delegate.get());
    // Fires first, while the delegate still refuses, so this terminate must leave the application
    // running.
    auto refused = make<Timer>(0.02, false, [&](Timer&) { application.terminate(nullptr); });
    RunLoop::main().addTimer(*refused);
    auto allowed = make<Timer>(0.05, false, [&](Timer&) {
        // Shows that the refusal at 0.02 seconds did not end the run.
        EXPECT_TRUE(application.isRunning());
        delegate->allowsTermination = true;
        application.terminate(nullptr);
    });
    // Both timers have to be in place before run(), which returns only once the application has
    // terminated.
    RunLoop::main().addTimer(*allowed);

    application.run();

    EXPECT_FALSE(application.isRunning());
    // One "should terminate" for each of the two calls, the refused and the allowed; the launch
    // calls come once and before them.
    EXPECT_EQ(delegate->happenings, (std::vector<std::string> {"will finish", "did finish", "should terminate", "should terminate"}));
    // The delegate lives only as long as this test, the application longer.
    application.setDelegate(nullptr);
}

TEST(ApplicationRun, CursorRectanglesSetTheCursorUnderThePointer)
{
    auto window = makeShownWindow(makeRect(100, 100, 100, 100));
    auto view = make<TextAreaView>();
    window->contentView()->addSubview(*view);
    // A known start, so the text cursor found below must come from the move.
    Cursor::arrowCursor().set();

    // The view's rectangle covers x from 50 to 100, so 75 lies inside it.
    postMouseMove(*window, 75, 50);
    deliverPostedInput();
    EXPECT_EQ(&Cursor::currentCursor(), &Cursor::IBeamCursor());

    // At 25 no rectangle holds the pointer, but the window has one, so Window::updateCursor goes
    // back to the arrow.
    postMouseMove(*window, 25, 50);
    deliverPostedInput();
    EXPECT_EQ(&Cursor::currentCursor(), &Cursor::arrowCursor());
    window->close();
}

// The application's icon stands for every window that has none of its own.
TEST(ApplicationIcon, IsShownByWindowsWithoutAnIconOfTheirOwn)
{
    Application& application = Application::sharedApplication();
    Ref<Image> icon = Image::imageWithSize(Size {16, 16});
    icon->lockFocus();
    Color::colorWithDeviceRed(1, 0, 0, 1)->set();
    BezierPath::fillRect(makeRect(0, 0, 16, 8)); // the lower half
    icon->unlockFocus();
    application.setApplicationIconImage(icon.get());
    EXPECT_EQ(application.applicationIconImage(), icon.get());
    auto window = make<Window>(makeRect(0, 0, 100, 100), TitledWindowMask);
    const QIcon shown = topLevelWidgetOfWindow(*window)->windowIcon();
    ASSERT_FALSE(shown.isNull()) << "the application's icon";
    const QImage pixels = shown.pixmap(16, 16).toImage();
    // Qt counts rows from the top, the drawing above from the bottom: row 12 of 16 is in the
    // lower, red half and row 3 in the upper. An upside-down conversion would fail both checks.
    EXPECT_EQ(pixels.pixelColor(8, 12), QColor(255, 0, 0)) << "the lower half is red, upright";
    EXPECT_EQ(pixels.pixelColor(8, 3).alpha(), 0) << "the upper half is clear";

    // Removes the icon for the tests that follow and checks that Qt's own default goes with it.
    application.setApplicationIconImage(nullptr);
    EXPECT_TRUE(QApplication::windowIcon().isNull());
}
