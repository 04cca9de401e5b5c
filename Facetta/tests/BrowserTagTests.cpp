/*
 * Checks the browser tag and the behaviour of the browser it makes, first through markup loads and
 * then with real mouse input in a shown window. Loads read attributes into a GSBrowser, whose
 * settings are compared one by one. The input tests post presses, moves and releases to a
 * BrowserWindow and look at the actions a recorder receives or at the drags caught before they
 * reach the desktop. One fixture shows a folder tree, the other articles fetched from a database
 * context. A column has to be loaded after its delegate is set, since the delegate supplies the
 * rows.
 */
#include "Facetta/Browser/DORazuzeDadeverMatrix.h"
#include "Facetta/Browser/GSBrowser.h"
#include "Facetta/Browser/GSBrowserMatrix.h"
#include "Facetta/Browser/GSMarkupTagBrowser.h"
#include "Facetta/LayoutViews/GSBoxView.h"
#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupDocument.h"
#include "Facetta/Markup/GSMarkupLoading.h"
#include "Facetta/Markup/GSMarkupTagTable.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "Baserik/tests/LogCapture.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Private/QtDragging.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Platform/Gui/tests/ListsTestSupport.h"

#include <QDrag>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Notes each double action it receives, with its sender.
class DoubleClickRecorder : public Object {
    OBJECT_CLASS(DoubleClickRecorder)
public:
    void plainDoubleClicked(Object* sender) { received.push_back({"plain", sender}); }
    void shiftDoubleClicked(Object* sender) { received.push_back({"shift", sender}); }
    void controlDoubleClicked(Object* sender) { received.push_back({"control", sender}); }

    struct Received {
        std::string action;
        // A bare pointer, meant for comparing identity; the recorder does not keep the sender
        // alive.
        Object* sender;
    };
    std::vector<Received> received;
};

// One column of the articles, each a leaf titled by its name; the object of a place is the article
// of the row unless `showsObjects` is off.
class ArticleColumn : public Object, public BrowserDelegate, public DORazuzeDadeverMatrixDelegate {
    OBJECT_CLASS(ArticleColumn)
public:
    Ref<Array> articles = Array::array();
    bool showsObjects = true;

    // Only the first column has rows, so whatever other column is asked for is empty.
    long browserNumberOfRowsInColumn(Browser*, long column) override { return column == 0 ? static_cast<long>(articles->count()) : 0; }
    void browserWillDisplayCellAtRowColumn(Browser*, Cell* cell, long row, long) override
    {
        // The row is used as an index without a check, which relies on the browser asking only for
        // rows counted above.
        auto* article = as<OVObject>(articles->objectAtIndex(static_cast<size_t>(row)));
        cell->setStringValue(*as<String>(article->valueForKey(*text("name")).get()));
        // The cast is unchecked and holds as long as the browser uses cells of the BrowserCell
        // family. Marked as a leaf, a row opens no further column when it is clicked.
        static_cast<BrowserCell*>(cell)->setLeaf(true);
    }
    Ref<Object> objectForColumnRow(long column, long row) override
    {
        // Null is the answer for another column, for a row out of range and while objects are
        // switched off, so the matrix sees one and the same sign for having nothing to drag.
        if (!showsObjects || column != 0 || row < 0 || row >= static_cast<long>(articles->count()))
            return nullptr;
        return Ref<Object>(articles->objectAtIndex(static_cast<size_t>(row)));
    }
};

// The drags handed to the desktop while it lives: answered with no drop, their pasteboard read.
struct CapturedDrags {
    CapturedDrags()
    {
        // The step holds a pointer to this object, which is why copying is deleted and the
        // destructor takes the step out again. Setting a step replaces the one before, so two
        // captures should not overlap.
        setSystemDragStep([this](QDrag& drag, Qt::DropActions supported) {
            // Mime data of another kind leaves only the offered mask filled in; the other members
            // stay zero or null and the drag is still counted.
            auto* data = dynamic_cast<const PasteboardMimeData*>(drag.mimeData());
            Drag captured {maskForQtDropActions(supported), 0, nullptr, nullptr, nullptr, nullptr};
            if (data) {
                // The pasteboard is read here, while the drag is under way, because a QDrag owns
                // its mime data and takes it along when it goes.
                Pasteboard& pasteboard = data->pasteboard();
                captured.localMask = data->localMask();
                captured.source = data->source();
                captured.types = pasteboard.types();
                captured.objectTexts = pasteboard.propertyListForType(*text("OVObjectsPboardType"));
                captured.string = pasteboard.stringForType(*text(PasteboardType::String));
            }
            drags.push_back(captured);
            // Reporting that nothing was dropped ends the drag at once, without entering the
            // system's own drag loop.
            return Qt::IgnoreAction;
        });
    }
    ~CapturedDrags() { setSystemDragStep({}); }
    CapturedDrags(const CapturedDrags&) = delete;
    CapturedDrags& operator=(const CapturedDrags&) = delete;

    struct Drag {
        unsigned otherMask;
        unsigned localMask;
        Object* source;
        Ref<Array> types;
        Ref<Object> objectTexts;
        Ref<String> string;
    };
    std::vector<Drag> drags;
};

// The two sizes give three columns of 100 points. The window is made 60 points higher, which
// leaves a free strip below the browser.
constexpr double browserWidth = 300;
constexpr double browserHeight = 200;
// Below the browser: a press there breaks a run of clicks and hits no column.
constexpr double outsideX = 290;
constexpr double outsideY = 250;

// A GSBrowser without titles at the top of a shown window: three columns 100 wide, rows 18 high.
struct BrowserWindow {
    explicit BrowserWindow(const Class* matrixClass = nullptr)
    {
        ensureApplication();
        window = makeShownWindow(makeRect(0, 0, browserWidth, browserHeight + 60));
        // Window coordinates count upwards, so an origin of 60 puts the browser at the top. Mouse
        // positions count pixels down from the top, and there the browser covers 0 to 200.
        browser = make<GSBrowser>(makeRect(0, 60, browserWidth, browserHeight));
        // Without titles the first row starts at the very top, which the row positions used for
        // clicks rely on.
        browser->setTitled(false);
        if (matrixClass)
            browser->setMatrixClass(*matrixClass);
        window->contentView()->addSubview(*browser);
    }
    ~BrowserWindow() { window->close(); }
    BrowserWindow(const BrowserWindow&) = delete;
    BrowserWindow& operator=(const BrowserWindow&) = delete;

    // The middle of a row of a column, in pixels from the content's top left.
    static double xOfColumn(long column) { return 100.0 * static_cast<double>(column) + 50; }
    // Row 0 is hit at 9 and row 1 at 27, the middles of rows 18 high; column 1 would be hit at 150
    // across.
    static double yOfRow(long row) { return 18.0 * static_cast<double>(row) + 9; }

    // Clicks at one place, with the number of presses given. The click outside comes first so that
    // an earlier call on the same row is not counted on into a double click. Input is only queued
    // until deliverPostedInput runs at the end, so the whole run arrives together.
    void click(long column, long row, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int clicks = 1)
    {
        postMousePress(*window, outsideX, outsideY);
        postMouseRelease(*window, outsideX, outsideY);
        for (int each = 0; each < clicks; ++each) {
            postMousePress(*window, xOfColumn(column), yOfRow(row), Qt::LeftButton, modifiers);
            postMouseRelease(*window, xOfColumn(column), yOfRow(row), Qt::LeftButton, modifiers);
        }
        deliverPostedInput();
    }

    // A press with the modifiers, a move of 30 points with the button held, the release.
    void drag(long column, long row, Qt::KeyboardModifiers modifiers)
    {
        postMousePress(*window, outsideX, outsideY);
        postMouseRelease(*window, outsideX, outsideY);
        postMousePress(*window, xOfColumn(column), yOfRow(row), Qt::LeftButton, modifiers);
        // The move goes 30 points in both directions, far enough to count as a drag and not as a
        // shaky click. It carries no modifiers, so the drag has to go by those of the press.
        postMouseMove(*window, xOfColumn(column) + 30, yOfRow(row) + 30, Qt::LeftButton);
        postMouseRelease(*window, xOfColumn(column) + 30, yOfRow(row) + 30, Qt::LeftButton, modifiers);
        deliverPostedInput();
    }

    Ref<Window> window;
    Ref<GSBrowser> browser;
};

// The carrier of a markup load of the objects.
Ref<GSMarkupCarrier> loadObjects(const std::string& objects)
{
    // The objects are wrapped into a full document first. The result can be null, which is why
    // callers check the carrier before using it.
    return loadGSMarkupFromStringTableAnchorObject(*String::withUTF8(objectsDocument(objects)), nullptr, nullptr, nullptr);
}

GSBrowser* browserNamed(GSMarkupCarrier& carrier, const char* name)
{
    return as<GSBrowser>(carrier.platformObjectForKey(text(name).get()));
}

// One "browser" tag with the attributes, loaded; the carrier keeps the browser.
struct LoadedBrowser {
    // A failed load leaves the browser null instead of crashing, so the test can report it with
    // its own assertion.
    explicit LoadedBrowser(const char* attributes)
        : carrier(loadObjects(std::string(R"(<browser id="b" )") + attributes + "/>"))
        , browser(carrier ? browserNamed(*carrier, "b") : nullptr)
    {
    }
    // Has to be declared before the browser: members are initialised in this order, and the
    // browser is looked up in the carrier. It also keeps the browser alive, as the pointer below
    // owns nothing.
    Ref<GSMarkupCarrier> carrier;
    GSBrowser* browser;
};

// A browser over the folder tree, its first column loaded.
class FolderBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The delegate goes first, because loading the column asks it for the rows.
        shown.browser->setDelegate(tree.get());
        shown.browser->loadColumnZero();
    }

    // Its constructor sets up the application, and being a member it does so before SetUp runs.
    BrowserWindow shown;
    Ref<FolderTree> tree = make<FolderTree>();
};

} // namespace

// The actions are sent by selector, so a method counts as answered only under the exact string
// given here, colon included.
DEFINE_CLASS(DoubleClickRecorder, Object,
    c.method("plainDoubleClicked:", &DoubleClickRecorder::plainDoubleClicked);
    c.method("shiftDoubleClicked:", &DoubleClickRecorder::shiftDoubleClicked);
    c.method("controlDoubleClicked:", &DoubleClickRecorder::controlDoubleClicked););
// Adopting both protocols is what lets the browser ask for rows and the matrix ask for objects. A
// delegate that adopts only the first is treated as showing no object.
DEFINE_CLASS(ArticleColumn, Object,
    c.adopts<BrowserDelegate>();
    c.adopts<DORazuzeDadeverMatrixDelegate>(););

// The "browser" tag made through a markup load, with its defaults and each attribute's effect.
TEST(BrowserTag, AttributesSetUpTheBrowser)
{
    ensureApplication();
    // The expected values are filled in by position in the cases below, so a new member has to be
    // added at the same place in each of them.
    struct Expected {
        Size minimum;
        bool titled;
        bool branchSelection;
        bool emptySelection;
        bool multipleSelection;
        bool titleFromPrevious;
        bool separates;
        bool arrowKeys;
        bool actionOnArrowKeys;
        bool horizontalScroller;
        double minColumnWidth;
        long maxVisibleColumns;
    };
    struct Case {
        const char* attributes;
        Expected expected;
    };
    // The first case has no attributes and pins the defaults. The second turns each setting away
    // from its default, and does so in different spellings: YES and 1 count as yes, N and 0 as no.
    const std::vector<Case> cases = {
        {"", {{80, 80}, false, true, false, false, true, true, true, true, true, 100, 3}},
        {R"(width="200" height="150" titled="yes" allowsBranchSelection="no" allowsEmptySelection="YES" allowsMultipleSelection="1"
            takesTitleFromPreviousColumn="no" separatesColumns="N" acceptsArrowKeys="0" sendsActionOnArrowKeys="no"
            hasHorizontalScroller="no" minColumnWidth="150" maxVisibleColumns="2")",
            {{200, 150}, true, false, true, true, false, false, false, false, false, 150, 2}},
        // Anything but yes or no is unset; numbers of 0 or less leave the browser's own.
        {R"(titled="maybe" allowsBranchSelection="maybe" allowsEmptySelection="maybe" minColumnWidth="0" maxVisibleColumns="-2")",
            {{80, 80}, false, true, false, false, true, true, true, true, true, 100, 3}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.attributes);
        LoadedBrowser loaded(test.attributes);
        GSBrowser* browser = loaded.browser;
        ASSERT_TRUE(browser);
        const Expected& expected = test.expected;
        // The width and height attributes set this minimum and not the frame checked at the end.
        // The second case has a minimum of 200 by 150 and yet a frame of 2 * 150 = 300 by 100.
        EXPECT_EQ(minimumSizeForContent(*browser), expected.minimum);
        EXPECT_EQ(browser->isTitled(), expected.titled);
        EXPECT_EQ(browser->allowsBranchSelection(), expected.branchSelection);
        EXPECT_EQ(browser->allowsEmptySelection(), expected.emptySelection);
        EXPECT_EQ(browser->allowsMultipleSelection(), expected.multipleSelection);
        EXPECT_EQ(browser->takesTitleFromPreviousColumn(), expected.titleFromPrevious);
        EXPECT_EQ(browser->separatesColumns(), expected.separates);
        EXPECT_EQ(browser->acceptsArrowKeys(), expected.arrowKeys);
        EXPECT_EQ(browser->sendsActionOnArrowKeys(), expected.actionOnArrowKeys);
        EXPECT_EQ(browser->hasHorizontalScroller(), expected.horizontalScroller);
        EXPECT_EQ(browser->minColumnWidth(), expected.minColumnWidth);
        EXPECT_EQ(browser->maxVisibleColumns(), expected.maxVisibleColumns);
        // Checked in each case because no attribute here names a matrix class, so the browser's
        // own has to stay.
        EXPECT_EQ(browser->matrixClass().name(), "GSBrowserMatrix");
        // Made 100 high, then fitted: as wide as its visible columns at their minimum width.
        EXPECT_EQ(browser->frame().size, (Size {expected.minColumnWidth * static_cast<double>(expected.maxVisibleColumns), 100}));
    }
}

TEST(BrowserTag, TheTitleIsTakenAsWrittenAndTheDoubleActionOnlyWhenRegistered)
{
    ensureApplication();
    // Starts before the load, since the selector that nobody registered is reported while the tag
    // sets up its browser.
    LogCapture log;
    // The entity is resolved by the XML parser, so the title holds a plain ampersand.
    auto carrier = loadObjects(R"(<browser id="known" title="Kunden &amp; Orte" doubleAction="plainDoubleClicked:"/>)"
                               R"(<browser id="unknown" doubleAction="eraseEverythingNobodyRegistered:"/>)");
    ASSERT_TRUE(carrier);
    GSBrowser* known = browserNamed(*carrier, "known");
    GSBrowser* unknown = browserNamed(*carrier, "unknown");
    ASSERT_TRUE(known && unknown);
    EXPECT_EQ(known->titleOfColumn(0)->utf8(), "Kunden & Orte");
    ASSERT_TRUE(known->doubleAction());
    EXPECT_EQ(known->doubleAction()->name(), "plainDoubleClicked:");
    // A name nobody registered leaves the action unset, and the log names it, so a misspelt action
    // in markup can be found.
    EXPECT_FALSE(unknown->doubleAction());
    EXPECT_TRUE(log.containsText("eraseEverythingNobodyRegistered:"));
}

// Only a class of the matrix (or cell) family is taken; anything else leaves the default.
TEST(BrowserTag, MatrixAndCellClassesMustBeOfTheirFamily)
{
    ensureApplication();
    struct Case {
        const char* attributes;
        const char* matrixClass;
        const char* cellClass;
    };
    // Button exists but is no matrix and is turned down just like a name that does not exist. The
    // last case crosses the families: Matrix is accepted as a matrix class but not as a cell
    // class.
    const std::vector<Case> cases = {
        {R"(matrixClass="DORazuzeDadeverMatrix")", "DORazuzeDadeverMatrix", "BrowserCell"},
        {R"(matrixClass="Matrix")", "Matrix", "BrowserCell"},
        {R"(matrixClass="Button")", "GSBrowserMatrix", "BrowserCell"},
        {R"(matrixClass="NoSuchMatrixAnywhere" cellClass="NoSuchCellAnywhere")", "GSBrowserMatrix", "BrowserCell"},
        {R"(cellClass="ButtonCell")", "GSBrowserMatrix", "ButtonCell"},
        {R"(cellClass="Matrix")", "GSBrowserMatrix", "BrowserCell"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.attributes);
        LoadedBrowser loaded(test.attributes);
        GSBrowser* browser = loaded.browser;
        ASSERT_TRUE(browser);
        EXPECT_EQ(browser->matrixClass().name(), test.matrixClass);
        EXPECT_EQ(browser->cellPrototype()->className(), test.cellClass);
    }
}

// In a box the browser measures what the markup gave and grows only where its tag says "expand".
TEST(BrowserTag, InABoxTheBrowserGrowsOnlyWhereItsAlignmentExpands)
{
    ensureApplication();
    auto carrier = loadObjects(R"(<hbox id="row"><browser id="grows" width="120" height="90" halign="expand" valign="expand"/>)"
                               R"(<browser id="stays" width="60" height="50"/></hbox>)");
    ASSERT_TRUE(carrier);
    auto* row = as<GSHBox>(carrier->platformObjectForKey(text("row").get()));
    ASSERT_TRUE(row);
    // 120 + 5 + 60 = 185 across, and the taller browser's 90 down.
    EXPECT_EQ(row->minimumSizeForContent(), (Size {185, 90})) << "the two minimums and the box's 5-point gap";
    // The row gets 215 points more than it needs, and all of them go to the expanding browser, 120
    // + 215 = 335. The other keeps 60 by 50, so it is not stretched to the row's height either.
    row->setFrame(makeRect(0, 0, 400, 90));
    EXPECT_EQ(browserNamed(*carrier, "grows")->frame().size, (Size {335, 90}));
    EXPECT_EQ(browserNamed(*carrier, "stays")->frame().size, (Size {60, 50}));
}

// Asked for a frame (by an enclosing scroll view) the browser takes its height and fits its width.
TEST(BrowserTag, AFrameAskedForGivesTheHeightAndTheBrowserFitsItsWidth)
{
    ensureApplication();
    auto carrier = GSMarkupCarrier::carrierWithDictionary(nullptr);
    GSMarkupDocument document(String::withUTF8(R"(<browser maxVisibleColumns="2" minColumnWidth="120"/>)"));
    // The tag is built by hand here, because the load would ask for the object without a frame. It
    // needs its contents before it can make the browser from the attributes.
    auto tag = make<GSMarkupTagBrowser>();
    tag->initWithContents(document.elements().at(0), *carrier, objectTagKind(u"browser"));
    // Of the 500 by 260 asked for only the height is taken; the width comes from two columns of
    // 120, which makes 240.
    auto* browser = as<GSBrowser>(tag->platformObjectWithFrame(makeRect(0, 0, 500, 260)));
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->frame(), makeRect(0, 0, 240, 260));
}

// Double clicks with and without modifiers in a column of the folder tree.
TEST_F(FolderBrowser, ModifiedDoubleClicksSendTheirOwnActionWithTheMatrix)
{
    // The target answers the three selectors unless a case says otherwise. The list holds the
    // actions expected in order, and an empty one means that the double click sends nothing.
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool shiftAction;
        bool controlAction;
        bool targetAnswers;
        std::vector<std::string> received;
    };
    // Qt::MetaModifier is what Qt reports for the Control key on a Mac, so the Control cases use
    // it. With both keys down, Control decides.
    const std::vector<Case> cases = {
        {"plain", Qt::NoModifier, true, true, true, {"plain"}},
        {"Shift", Qt::ShiftModifier, true, true, true, {"shift"}},
        {"Control", Qt::MetaModifier, true, true, true, {"control"}},
        {"Control wins over Shift", Qt::MetaModifier | Qt::ShiftModifier, true, true, true, {"control"}},
        {"Shift without a shift action", Qt::ShiftModifier, false, true, true, {}},
        {"Control without a control action", Qt::MetaModifier, true, false, true, {}},
        {"Shift with a target that does not answer", Qt::ShiftModifier, true, true, false, {}},
    };
    auto recorder = make<DoubleClickRecorder>();
    auto stranger = make<QuietSpy>();
    // The plain action stays set in all the cases. A modified double click without its own action
    // must send nothing, and falling back to this one would show up in the received list.
    shown.browser->setDoubleAction(Selector("plainDoubleClicked:"));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Loading the column again gives each case a fresh start, free of the selection left by
        // the case before.
        shown.browser->loadColumnZero();
        recorder->received.clear();
        // The stranger has none of the three methods, which makes it the target that does not
        // answer.
        shown.browser->setTarget(test.targetAnswers ? static_cast<Object*>(recorder.get()) : stranger.get());
        shown.browser->setShiftDoubleAction(test.shiftAction ? std::optional<Selector>(Selector("shiftDoubleClicked:")) : std::nullopt);
        shown.browser->setControlDoubleAction(test.controlAction ? std::optional<Selector>(Selector("controlDoubleClicked:")) : std::nullopt);
        // An action sent to a target that does not answer it is caught and logged by the window layer.
        std::vector<std::string> logged;
        // Logging has to be watched as well: an action sent to a target without the method would
        // leave the recorder just as empty as one that was held back.
        setLogLineSink([&](std::string_view line) { logged.emplace_back(line); });
        {
            // The sink refers to the local list, so it is removed at the end of this block, also
            // when the click throws.
            ScopeGuard restore([] { setLogLineSink(nullptr); });
            shown.click(0, 1, test.modifiers, 2);
        }
        // No line may mention one of the actions, which shows that the matrix asks the target
        // before it sends and does not rely on the error being caught.
        for (const std::string& line : logged)
            EXPECT_EQ(line.find("DoubleClicked:"), std::string::npos) << line;
        std::vector<std::string> actions;
        for (const auto& received : recorder->received)
            actions.push_back(received.action);
        // Comparing the whole list also rules out an action sent twice, or a plain one sent along
        // with the modified one.
        EXPECT_EQ(actions, test.received);
        Matrix* column = shown.browser->matrixInColumn(0);
        ASSERT_TRUE(column);
        EXPECT_EQ(column->objectClass().name(), "GSBrowserMatrix");
        // A plain double click comes from the browser itself, while a modified one is sent by the
        // column's matrix, so a target must be ready for either kind of sender.
        for (const auto& received : recorder->received)
            EXPECT_EQ(received.sender, test.received == std::vector<std::string> {"plain"} ? static_cast<Object*>(shown.browser.get()) : column);
    }
}

// A modified press that is released where it was starts nothing and keeps the selection.
TEST_F(FolderBrowser, AModifiedClickWithoutMovingNeitherDragsNorSelects)
{
    // A plain click first selects row 0, giving the later clicks on row 1 a selection they could
    // wrongly change.
    shown.click(0, 0);
    ASSERT_EQ(shown.browser->path()->utf8(), "/a");
    CapturedDrags captured;
    const Qt::KeyboardModifier modifierKeys[] = {Qt::ShiftModifier, Qt::MetaModifier};
    for (Qt::KeyboardModifier modifiers : modifierKeys) {
        // Without a modifier the same click would move the path to /x.
        shown.click(0, 1, modifiers);
        EXPECT_EQ(shown.browser->path()->utf8(), "/a");
    }
    EXPECT_TRUE(captured.drags.empty());
}

// A plain browser column drags the text of its selected cell.
TEST_F(FolderBrowser, APlainColumnDragsItsSelectedText)
{
    // Row 1 is selected and the drag then starts on row 0. The text must be x, so it comes from
    // the selection and not from the pressed row.
    shown.click(0, 1);
    ASSERT_EQ(shown.browser->path()->utf8(), "/x");
    CapturedDrags captured;
    shown.drag(0, 0, Qt::ShiftModifier);
    ASSERT_EQ(captured.drags.size(), 1u);
    const auto& drag = captured.drags[0];
    // The source is the column's matrix and not the browser, so a receiver that checks the source
    // meets the matrix.
    EXPECT_EQ(drag.source, shown.browser->matrixInColumn(0));
    ASSERT_TRUE(drag.string);
    EXPECT_EQ(drag.string->utf8(), "x");
    EXPECT_EQ(drag.otherMask, unsigned(DragOperationCopy));
    EXPECT_EQ(shown.browser->path()->utf8(), "/x") << "the drag left the selection as it was";
}

// The dragged image: the cell drawn over blue, as large as the column's cells.
TEST_F(FolderBrowser, TheDragImageIsTheCellOverBlue)
{
    auto* column = as<GSBrowserMatrix>(shown.browser->matrixInColumn(0));
    ASSERT_TRUE(column);
    // The cell is asked for by row 1 and column 0; a browser column is a matrix with a single
    // column.
    Ref<Image> image = column->imageForCell(*column->cellAtRowColumn(1, 0));
    EXPECT_EQ(image->size(), column->cellSize());
    BitmapImageRep& bitmap = image->bitmap();
    // Pixels count from 0, so this is the last one of the top row, a corner the short title does
    // not reach and where only the background shows.
    Ref<Color> corner = bitmap.colorAtX(bitmap.pixelsWide() - 1, 0);
    EXPECT_EQ(corner->redComponent(), 0);
    EXPECT_EQ(corner->greenComponent(), 0);
    EXPECT_EQ(corner->blueComponent(), 1);
}

// The object browser's columns drag the identity of the object the delegate shows, from articles
// of a real context on an SQLite file.
class ObjectBrowserDrag : public DatabaseContextTest {
protected:
    // The base class prepares the database first, then the articles are stored and fetched, and
    // only then is the window made. An optional holds the window because a plain member would
    // already be built before the base's SetUp.
    void SetUp() override
    {
        DatabaseContextTest::SetUp();
        storeArticles({3, 5, 8});
        column = make<ArticleColumn>();
        column->articles = fetch("Test_Article");
        ASSERT_EQ(column->articles->count(), 3u);
        shown.emplace(&DORazuzeDadeverMatrix::staticClass());
        shown->browser->setDelegate(column.get());
        shown->browser->loadColumnZero();
    }
    void TearDown() override
    {
        // The window closes before the context is taken down, so no browser is left on screen
        // showing objects whose context is gone.
        shown.reset();
        DatabaseContextTest::TearDown();
    }

    // Rows of the column and places in the array are the same, so the row clicked on is also the
    // index here. The row must lie within the three articles.
    OVObject& articleAt(size_t row) const { return *as<OVObject>(column->articles->objectAtIndex(row)); }

    Ref<ArticleColumn> column;
    std::optional<BrowserWindow> shown;
};

TEST_F(ObjectBrowserDrag, ControlOffersALinkAndShiftACopyOfTheSelectedObjectsIdentity)
{
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        unsigned operation;
    };
    // With both keys down the drag offers a copy, so Shift decides here, while Control decides for
    // double clicks.
    const std::vector<Case> cases = {
        {"Control", Qt::MetaModifier, DragOperationLink},
        {"Shift", Qt::ShiftModifier, DragOperationCopy},
        {"Control and Shift", Qt::MetaModifier | Qt::ShiftModifier, DragOperationCopy},
    };
    // A plain click makes the selection that the drags below are measured against.
    shown->click(0, 1);
    OVObject& selected = articleAt(1);
    ASSERT_EQ(shown->browser->selectedRowInColumn(0), 1);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new capture in each round keeps the count at one drag and removes its step before the
        // next round sets another.
        CapturedDrags captured;
        // Pressed on another row: the drag takes the selection, not the row under the pointer.
        shown->drag(0, 2, test.modifiers);
        ASSERT_EQ(captured.drags.size(), 1u);
        const auto& drag = captured.drags[0];
        EXPECT_EQ(drag.source, shown->browser->matrixInColumn(0));
        EXPECT_EQ(drag.otherMask, test.operation);
        EXPECT_EQ(drag.localMask, test.operation);
        ASSERT_TRUE(drag.types);
        // The identity is the only type offered. There is no plain text beside it, unlike a drag
        // from the ordinary browser column.
        EXPECT_TRUE(drag.types->isEqual(Array::withObjects({text("OVObjectsPboardType")}).get()));
        OVObjectID* objectID = selected.objectID();
        ASSERT_TRUE(objectID);
        // The text joins the identifier and the primary key with an underscore: an identifier
        // printed as 12 and a key of 5 would give 12_5.
        const std::string expectedText = fmt::format("{}_{}", objectID->identifier(), as<Number>(selected.primaryKey().get())->longLongValue());
        Ref<Array> expected = Array::withObjects({text(expectedText.c_str())});
        ASSERT_TRUE(drag.objectTexts);
        EXPECT_TRUE(drag.objectTexts->isEqual(expected.get())) << textOfValue(drag.objectTexts.get());
        // The selection has to survive the drag, also because the next round expects to find row 1
        // selected.
        EXPECT_EQ(shown->browser->selectedRowInColumn(0), 1);
    }
}

TEST_F(ObjectBrowserDrag, NoObjectFromTheDelegateStartsNoDrag)
{
    // A row is selected before the object is taken away, so the missing object is the only reason
    // for no drag to start.
    shown->click(0, 0);
    CapturedDrags captured;
    column->showsObjects = false;
    shown->drag(0, 0, Qt::MetaModifier);
    EXPECT_TRUE(captured.drags.empty());

    // A delegate that does not adopt the object question shows no object either.
    auto tree = make<FolderTree>();
    shown->browser->setDelegate(tree.get());
    // The column is loaded and clicked again because its rows have to come from the new delegate,
    // and without a selection the check would prove nothing.
    shown->browser->loadColumnZero();
    shown->click(0, 0);
    shown->drag(0, 0, Qt::MetaModifier);
    EXPECT_TRUE(captured.drags.empty());
}
