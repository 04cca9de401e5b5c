/*
 * Checks a column browser against a small folder tree: choosing a path by code, by mouse and by
 * arrow keys, and the drawing of its cells. A fixture puts the browser in a shown window, gives it
 * a matrix class and the tree as delegate, and loads the first column before a test begins. The
 * tests then call the browser or post input to the window, and read the result from the path, the
 * columns, the senders kept by an action recorder or the pixels of a column's picture.
 */
#include "ControlsTestSupport.h"
#include "GuiTestSupport.h"
#include "ListsTestSupport.h"
#include "ViewPictureSupport.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Windows/Window.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A matrix class of the kind a higher layer chooses for its columns; counts the clicks it sees.
class CountingMatrix : public Matrix {
    OBJECT_CLASS(CountingMatrix)
public:
    // Static because the browser makes its matrices itself from the class. The count runs over all
    // columns and all tests in the process, so a test resets it before it counts.
    static inline int mouseDowns = 0;
    void mouseDown(Event* event) override
    {
        ++mouseDowns;
        // Selecting the cell and sending the action are left to the base class, so the click has
        // to go on to it.
        Matrix::mouseDown(event);
    }
};

struct BrowserWindow {
    Ref<Window> window = makeShownWindow(makeRect(100, 100, 450, 220));
    Ref<Browser> browser = make<Browser>(makeRect(0, 0, 450, 220));
    Ref<FolderTree> tree = make<FolderTree>();

    BrowserWindow()
    {
        // Set before the first column is loaded, so that column zero is already made with this
        // class.
        EXPECT_TRUE(browser->setMatrixClass(CountingMatrix::staticClass()));
        browser->setDelegate(tree.get());
        window->contentView()->addSubview(*browser);
        browser->loadColumnZero();
    }
    // The body runs before the members are released, so the window closes while the browser and
    // the tree still exist.
    ~BrowserWindow() { window->close(); }

    // The middle of a row of a column, in pixels from the content's top left.
    std::pair<double, double> rowPoint(long column, long row) const
    {
        Rect frame = browser->frameOfColumn(column);
        // Takes rows as 18 pixels high: the middle of row 1 lies 1 * 18 + 9 = 27 below the
        // column's top.
        return {frame.midX() - 8, frame.minY() + row * 18 + 9};
    }
    void click(std::pair<double, double> point, int times = 1)
    {
        for (int count = 0; count < times; ++count) {
            postMousePress(*window, point.first, point.second);
            postMouseRelease(*window, point.first, point.second);
        }
        // All presses are queued before any is delivered, so with times = 2 they arrive together
        // and count as a double click.
        deliverPostedInput();
    }
    void press(int key)
    {
        pressKey(*window, key);
    }
};

} // namespace

DEFINE_CLASS(CountingMatrix, Matrix);

TEST(Browsers, SetPathSelectsColumnByColumnAndAMissingPathChangesNothing)
{
    BrowserWindow view;
    // Column 0 lists the root, column 1 the contents of a, column 2 those of b.
    EXPECT_TRUE(view.browser->setPath(*"/a/b"_s));
    EXPECT_EQ(view.browser->path()->utf8(), "/a/b");
    EXPECT_EQ(view.browser->selectedCellInColumn(0)->stringValue()->utf8(), "a");
    EXPECT_EQ(view.browser->selectedCellInColumn(1)->stringValue()->utf8(), "b");
    EXPECT_EQ(view.browser->numberOfColumns(), 3) << "the branch b opened its column";
    EXPECT_EQ(view.browser->loadedCellAtRowColumn(0, 2)->stringValue()->utf8(), "d");
    EXPECT_EQ(view.browser->titleOfColumn(2)->utf8(), "b");

    EXPECT_FALSE(view.browser->setPath(*"/a/nothing"_s));
    EXPECT_EQ(view.browser->path()->utf8(), "/a/b");
    EXPECT_EQ(view.browser->numberOfColumns(), 3);

    view.browser->setPathSeparator(*"::"_s);
    // The separator also leads the path. As c is a leaf, only the columns of the root and of a
    // remain.
    EXPECT_TRUE(view.browser->setPath(*"::a::c"_s));
    EXPECT_EQ(view.browser->path()->utf8(), "::a::c");
    EXPECT_EQ(view.browser->numberOfColumns(), 2) << "a leaf opens no column";

    for (long column = 0; column < view.browser->numberOfColumns(); ++column)
        EXPECT_EQ(&view.browser->matrixInColumn(column)->objectClass(), &CountingMatrix::staticClass());
    EXPECT_FALSE(view.browser->setMatrixClass(ScrollView::staticClass())) << "a view that is no matrix is refused";
}

// A cell's text is drawn in its text colour, black unless set; the prototype's colour goes with
// its copies into every column. On the selection the text is white, whatever its colour.
TEST(Browsers, CellsDrawTheirTextInTheirTextColour)
{
    BrowserWindow view;
    auto inkOf = [&](Pixel ink) {
        Matrix& column = *view.browser->matrixInColumn(0);
        column.display();
        return Picture::of(column).count(ink);
    };
    const Pixel red = pixelOf(*Color::redColor());
    EXPECT_GT(inkOf(Pixel {0, 0, 0}), 5u) << "black by default";
    // No red yet, so the red counted after the reload comes from the prototype.
    EXPECT_EQ(inkOf(red), 0u);

    auto prototype = make<BrowserCell>();
    prototype->setTextColor(Color::redColor().get());
    view.browser->setCellPrototype(prototype.get());
    // The fixture loaded this column before the prototype was set; loading it again makes its
    // cells from the new one.
    view.browser->loadColumnZero();
    EXPECT_EQ(pixelOf(*as<BrowserCell>(view.browser->loadedCellAtRowColumn(0, 0))->textColor()), red) << "copies keep the colour";
    EXPECT_GT(inkOf(red), 5u);

    view.browser->selectRowInColumn(0, 0);
    const Picture selected = Picture::of(*view.browser->matrixInColumn(0));
    const PixelBounds blue = boundsOfPixels(*selected.bitmap(), [](const std::array<unsigned, 4>& pixel) {
        return pixel[0] < 100 && pixel[2] > 180;
    });
    // A negative top means that no pixel matched. The test then stops, because the bounds are the
    // search area of the next step.
    ASSERT_GE(blue.top, 0) << "the selection is drawn";
    // Searches only within the blue, as white elsewhere in the column would prove nothing about
    // the text.
    const PixelBounds white = boundsOfPixels(
        *selected.bitmap(), [](const std::array<unsigned, 4>& pixel) { return pixel[0] > 230 && pixel[1] > 230 && pixel[2] > 230; }, blue.left,
        blue.right, blue.top, blue.bottom);
    EXPECT_GE(white.top, 0) << "the text is white on the blue";
}

TEST(Browsers, ClicksReachTheMatrixClassAndSendTheActionOrTheDoubleAction)
{
    BrowserWindow view;
    auto target = make<ActionRecorder>();
    view.browser->setTarget(target.get());
    view.browser->setAction(Selector("takeAction:"));
    auto doubles = make<ActionRecorder>();
    CountingMatrix::mouseDowns = 0;

    view.click(view.rowPoint(0, 0));
    EXPECT_EQ(CountingMatrix::mouseDowns, 1);
    EXPECT_EQ(view.browser->path()->utf8(), "/a");
    EXPECT_EQ(view.browser->numberOfColumns(), 2);
    EXPECT_EQ(target->senders, (std::vector<Object*> {view.browser.get()}));
    for (long column = 0; column < view.browser->numberOfColumns(); ++column)
        EXPECT_EQ(&view.browser->matrixInColumn(column)->objectClass(), &CountingMatrix::staticClass()) << "column " << column;

    view.browser->setDoubleAction(Selector("takeAction:"));
    // A fresh recorder starts with no senders. Both selectors are the same, so it collects the
    // action and the double action alike.
    view.browser->setTarget(doubles.get());
    view.click(view.rowPoint(1, 1), 2);
    EXPECT_EQ(view.browser->path()->utf8(), "/a/c");
    EXPECT_EQ(doubles->senders.size(), 2u) << "the first click's action, then the double action";
}

TEST(Browsers, ArrowKeysMoveInAndAcrossColumns)
{
    BrowserWindow view;
    auto target = make<ActionRecorder>();
    view.browser->setTarget(target.get());
    view.browser->setAction(Selector("takeAction:"));
    ASSERT_TRUE(view.window->makeFirstResponder(view.browser.get()));

    struct Step {
        int key;
        const char* path;
    };
    // With nothing selected, Down takes the first row. Right enters the next column at its first
    // row, and Left returns to the parent, which is still selected there.
    const std::vector<Step> steps {
        {Qt::Key_Down, "/a"}, {Qt::Key_Right, "/a/b"}, {Qt::Key_Down, "/a/c"}, {Qt::Key_Left, "/a"}, {Qt::Key_Down, "/x"}, {Qt::Key_Up, "/a"},
    };
    for (const Step& step : steps) {
        view.press(step.key);
        EXPECT_EQ(view.browser->path()->utf8(), step.path);
    }
    EXPECT_EQ(target->senders.size(), steps.size());

    view.browser->setSendsActionOnArrowKeys(false);
    view.press(Qt::Key_Down);
    // The recorder stays at the six senders of the steps, one for each key, although a seventh key
    // was pressed.
    EXPECT_EQ(target->senders.size(), steps.size());
}
