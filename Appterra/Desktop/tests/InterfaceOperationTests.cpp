/*
 * Runs the desktop's helper functions for browsers, images, archives, fields, tables, formatters,
 * map requests and bezier paths on real platform objects and compares what comes back. Each test
 * builds its own objects; they share only small converters, which turn arrays into plain numbers,
 * pixels into text and coordinates into map nodes. Drawing is checked by rendering something of
 * known colour into an image and reading single pixels back. Where files are needed, a test writes
 * them into a scratch folder and loads them again from there.
 */
#include "DesktopTestSupport.h"

#include "Appterra/Desktop/Interface/NSBezierPathExtension.h"
#include "Appterra/Desktop/Interface/NSBrowserExtension.h"
#include "Appterra/Desktop/Interface/NSCellExtension.h"
#include "Appterra/Desktop/Interface/NSImageArchiving.h"
#include "Appterra/Desktop/Interface/NSViewExtension.h"
#include "Appterra/Desktop/Interface/SRCompatibilityExtension.h"
#include "Appterra/Desktop/Interface/SRMapRequestPaths.h"
#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Formatters/DateFormatter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/tests/ListsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A view that paints its bounds in one colour.
class PaintedView : public View {
    OBJECT_CLASS(PaintedView)
public:
    using View::View;
    void drawRect(const Rect&) override
    {
        // Opaque device blue reads as "0 0 100 100" in pixelText, the value that both image tests
        // expect after drawing, PNG encoding and archiving.
        Color::colorWithDeviceRed(0, 0, 1, 1)->setFill();
        // Fills the whole bounds and not just the rectangle asked for, so a test may pick its
        // pixel anywhere in the picture.
        BezierPath::fillRect(bounds());
    }
};

// Unpacks the array so that a single EXPECT_EQ compares order, count and values at once. Every
// element has to be a Number, as the result of the cast is used without a check.
std::vector<long long> numbersOf(const Array& array)
{
    std::vector<long long> numbers;
    for (const Ref<Object>& each : array)
        numbers.push_back(as<Number>(each.get())->longLongValue());
    return numbers;
}

// "r g b a" of the pixel, each rounded to a whole percent.
std::string pixelText(const Image& image, size_t x, size_t y)
{
    Ref<Color> color = image.bitmap().colorAtX(x, y);
    // Rounding absorbs the small losses of 8-bit colour channels: 254 of 255 is 0.996 and still
    // reads as 100.
    auto percent = [](double value) { return std::to_string(std::lround(value * 100)); };
    return percent(color->redComponent()) + " " + percent(color->greenComponent()) + " " + percent(color->blueComponent()) + " "
        + percent(color->alphaComponent());
}

// Makes a map node the way the path functions take it: a dictionary with the position as Numbers
// under "x" and "y".
Ref<Dictionary> mapNode(double x, double y)
{
    auto node = MutableDictionary::dictionary();
    node->setObjectForKey(Number::numberWithDouble(x).get(), *"x"_s);
    node->setObjectForKey(Number::numberWithDouble(y).get(), *"y"_s);
    return node;
}

} // namespace

// Stands outside the unnamed namespace, whose class is still visible by its plain name in the same
// source file.
DEFINE_CLASS(PaintedView, View);

TEST(InterfaceOperations, BrowserPathsFollowTheSelectionAndAReloadTakesNewEntries)
{
    desktopApplication();
    auto browser = make<Browser>(makeRect(0, 0, 450, 220));
    auto tree = make<FolderTree>();
    browser->setDelegate(tree.get());
    browser->loadColumnZero();

    ASSERT_TRUE(browser->setPath(*"/a/b/d"_s));
    // One row number per column: a, b and d are each the first entry of their folder, hence three
    // zeros.
    EXPECT_EQ(numbersOf(*browserPath(*browser)), (std::vector<long long> {0, 0, 0}));
    // The given column itself is left out, so column 2 yields the rows of columns 0 and 1.
    EXPECT_EQ(numbersOf(*browserPathToColumn(*browser, 2)), (std::vector<long long> {0, 0}));
    // Only column 0 loses its selection. The later columns keep theirs, which shows that the path
    // ends at the first gap instead of skipping it.
    browser->matrixInColumn(0)->deselectAllCells();
    EXPECT_TRUE(browserPath(*browser)->count() == 0) << "stops at the first column without a selection";
    EXPECT_NE(browser->selectedRowInColumn(1), -1) << "although a later column has one";

    // Row 0 of the root is a and row 1 inside it is c, so the two numbers must select "/a/c".
    setBrowserPath(*browser, *Array::withObjects({Number::numberWithInt(0), Number::numberWithInt(1)}));
    EXPECT_EQ(browser->path()->utf8(), "/a/c");

    // The tree grows after the browser has loaded its columns, so the new path can be selected
    // only if the reload asks the delegate again. n becomes the third root entry and o the second
    // in n, which gives the rows 2, 1, 0 expected below.
    tree->folders["/"].push_back("n");
    tree->folders["/n"] = {"m", "o"};
    tree->folders["/n/o"] = {"p"};
    reloadAndSetPath(*browser, *"/n/o/p"_s);
    EXPECT_EQ(browser->path()->utf8(), "/n/o/p");
    EXPECT_EQ(numbersOf(*browserPath(*browser)), (std::vector<long long> {2, 1, 0}));
    // m has no entry in folders and so is a leaf. Only column 0 with the root and column 1 with
    // n's entries remain, although the path before it reached column 2.
    reloadAndSetPath(*browser, *"/n/m"_s);
    EXPECT_EQ(browser->path()->utf8(), "/n/m");
    EXPECT_EQ(browser->lastColumn(), 1) << "a leaf opens no column";
}

TEST(InterfaceOperations, ImagesAreDrawnFoundAndWrittenAsPNG)
{
    desktopApplication();
    auto view = make<PaintedView>(makeRect(0, 0, 30, 20));
    Ref<Image> picture = imageForRect(*view, makeRect(5, 5, 1, 1));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size().width, 30) << "the whole bounds, whatever rectangle is given";
    EXPECT_EQ(picture->size().height, 20);
    EXPECT_EQ(pixelText(*picture, 15, 10), "0 0 100 100");

    Ref<Data> png = PNGRepresentation(*picture);
    ASSERT_NE(png, nullptr);
    // An assertion that stops the test, because the next check reads eight bytes straight from the
    // data.
    ASSERT_GT(png->length(), 8u);
    // The fixed signature at the start of a PNG file. The hexadecimal escape \x89 ends before the
    // P, which is no hexadecimal digit.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(png->bytes()), 8), "\x89PNG\r\n\x1a\n");
    Ref<Image> back = Image::imageWithData(*png);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(pixelText(*back, 3, 3), "0 0 100 100");

    ScratchFolder folder;
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*(folder / "Pictures.bundle/Resources"), true));
    // PNG bytes under a tiff name: the resource is found by its name and extension, while the
    // image is still decoded from its content. The file is in place before the bundle is made and
    // registered.
    ASSERT_TRUE(png->writeToFile(*(folder / "Pictures.bundle/Resources/BlueSquare.tiff"), true));
    registerResourceBundle(Bundle::bundleWithPath(*(folder / "Pictures.bundle")).get(), String::withUTF8("InterfacePictures").get());
    Ref<Image> found = findImageNamed(*"BlueSquare"_s);
    ASSERT_NE(found, nullptr) << "the tiff resource of the name";
    EXPECT_EQ(found->size().width, 30);
    EXPECT_EQ(findImageNamed(*"NoSuchPicture"_s), nullptr);
}

TEST(InterfaceOperations, ImagesTravelInTheSystemArchiveAsPNGData)
{
    // Comes before the first archiver or unarchiver, as both directions need to know how an Image
    // is archived.
    registerImageArchiving();
    auto view = make<PaintedView>(makeRect(0, 0, 4, 3));
    Ref<Image> image = imageForRect(*view, view->bounds());
    SRArchiver archiver;
    // The same image goes in twice, so that the pointer comparison at the end can tell a shared
    // object from two equal copies.
    archiver.encodeObject(Array::withObjects({image, image, "caption"_s}));
    Ref<Data> archive = archiver.serializedRepresentation();
    // Built with an explicit length, because the archive is binary: a string made from the pointer
    // alone would end at the first zero byte.
    const std::string bytes(reinterpret_cast<const char*>(archive->bytes()), archive->length());
    EXPECT_NE(bytes.find("NSImage"), std::string::npos);
    EXPECT_NE(bytes.find("\x89PNG"), std::string::npos) << "the image's PNG data";

    // Keeps the decoded array alive; the plain pointers array and first below point into it.
    Ref<Object> read = SRUnarchiver::unarchiverWithSerializedRepresentation(*archive)->decodeObject();
    auto* array = as<Array>(read.get());
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->count(), 3u);
    auto* first = as<Image>(array->objectAtIndex(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size().width, 4);
    EXPECT_EQ(pixelText(*first, 1, 1), "0 0 100 100");
    EXPECT_EQ(array->objectAtIndex(1), first) << "one image stays one object";
}

TEST(InterfaceOperations, AFieldsValueIsWhatItsFormatterReadsElseItsObjectValue)
{
    desktopApplication();
    struct Case {
        const char* name;
        Ref<Formatter> formatter;
        const char* text;
        const char* expectedClass;
        const char* expected;
    };
    auto number = make<FBFormatter>();
    // A format for whole numbers, so 42 is shown without decimals.
    number->setNumberFormat(*"0"_s);
    const Case cases[] = {
        {"no formatter", nullptr, "12", "String", "12"},
        {"a number", number, "42", "Number", "42"},
        {"a date", make<DateFormatter>(*"%d.%m.%Y"_s, false), "24.12.2026", "Date", "24.12.2026"},
        {"a text the date formatter does not take", make<DateFormatter>(*"%d.%m.%Y"_s, false), "soon", "String", "soon"},
    };
    for (const Case& each : cases) {
        auto field = make<TextField>(makeRect(0, 0, 100, 22));
        // The formatter is set before the text, so it is already in place when the field receives
        // its string.
        field->setFormatter(each.formatter.get());
        field->setStringValue(*String::withUTF8(each.text));
        Ref<Object> value = objectValueComplyingToFormatter(*field);
        ASSERT_NE(value, nullptr) << each.name;
        // Asks for the kind and not the exact class, so a subclass of the expected class passes
        // too.
        EXPECT_TRUE(value->isKindOf(each.expectedClass)) << each.name << ": " << value->className();
        // A date is written back in the format it was typed in, so "24.12.2026" must survive the
        // round trip. The other values are compared by their description.
        Ref<String> shown = as<Date>(value.get()) ? as<Date>(value.get())->descriptionWithCalendarFormat(*"%d.%m.%Y"_s) : descriptionOf(value.get());
        EXPECT_EQ(shown->utf8(), each.expected) << each.name;
    }
}

TEST(InterfaceOperations, TheOlderTableCallsSelectDrawGridsAndResize)
{
    desktopApplication();
    TableWindow window(5, 2, 5);
    TableView& table = *window.table;
    // Without this the extending step below could not keep rows 0 and 3 selected together.
    table.setAllowsMultipleSelection(true);
    struct Selection {
        long row;
        bool extend;
        std::vector<long long> selected;
    };
    // The steps build on each other in one table: row 3 alone, then row 0 added to it, then row 1
    // replacing both. The rows come back in ascending order, {0, 3}, although 3 was selected
    // first.
    for (const Selection& step : {Selection {3, false, {3}}, Selection {0, true, {0, 3}}, Selection {1, false, {1}}}) {
        c_selectRow(table, step.row, step.extend);
        EXPECT_EQ(numbersOf(*c_selectedRowEnumerator(table)), step.selected) << step.row;
    }
    for (bool draws : {true, false}) {
        c_setDrawsGrid(table, draws);
        EXPECT_EQ(table.drawsGrid(), draws);
        TableColumn& column = *table.tableColumns().front();
        c_setResizable(column, draws);
        // Resizable sets both low bits of the mask, 1 + 2 = 3; not resizable leaves none.
        EXPECT_EQ(column.resizingMask(), draws ? 3u : 0u);
    }
}

TEST(InterfaceOperations, TheOlderFormatterVariantGivesDatesThePlatformsFormatter)
{
    struct Case {
        int kind;
        const char* format;
        const char* formatterClass;
    };
    // Kind 2 with a format gives a DateFormatter, and kind 1 an FBFormatter for a word as well as
    // for a number pattern. Kind 2 without a format and kind 0 even with one leave the cell
    // without a formatter.
    for (const Case& each : {Case {2, "%d.%m.%Y", "DateFormatter"}, Case {1, "Time", "FBFormatter"}, Case {1, "0.00", "FBFormatter"},
             Case {2, nullptr, "none"}, Case {0, "0.00", "none"}}) {
        auto cell = make<ActionCell>();
        // The cell starts with a formatter, so the "none" cases show that an existing one is
        // removed.
        cell->setFormatter(make<FBFormatter>().get());
        setOldFormatterForKind(*cell, each.kind, each.format ? String::withUTF8(each.format).get() : nullptr);
        EXPECT_EQ(cell->formatter() ? cell->formatter()->className() : "none", each.formatterClass) << each.kind;
    }
}

TEST(InterfaceOperations, ArrivalAndDeparturePathsReplaceTheirPredecessors)
{
    auto request = make<SRMapRequest>();
    auto nodes = Array::withObjects({mapNode(8, 50), mapNode(9, 51)});
    // Held until the end of the test, so the later search in hintPaths looks for an object that
    // still exists and not for an address that may have been reused.
    Ref<SRHintPath> first = addArrivalPathForNodeArray(*request, nodes.get());
    ASSERT_NE(first, nullptr);
    Ref<SRHintPath> arrival = addArrivalPathForNodeArray(*request, nodes.get());
    Ref<SRHintPath> departure = addDeparturePathForNodeArray(*request, nodes.get());
    ASSERT_NE(departure, nullptr);
    EXPECT_EQ(request->arrivalPath(), arrival.get());
    EXPECT_EQ(request->departurePath(), departure.get());
    EXPECT_EQ(request->hintPaths()->count(), 2u) << "the first arrival path was taken out";
    EXPECT_FALSE(request->hintPaths()->containsObject(first.get()));
    EXPECT_EQ(arrival->name()->utf8(), "Anfahrt");
    EXPECT_EQ(departure->name()->utf8(), "Abfahrt");
    EXPECT_TRUE(arrival->drawArrows() && departure->drawArrows());
    EXPECT_TRUE(arrival->color()->isEqual(Color::blueColor().get()));
    EXPECT_TRUE(departure->color()->isEqual(Color::greenColor().get()));

    removeArrivalPath(*request);
    EXPECT_EQ(request->arrivalPath(), nullptr);
    EXPECT_EQ(request->hintPaths()->count(), 1u);
    removeDeparturePath(*request);
    EXPECT_EQ(request->hintPaths()->count(), 0u);
    // An empty array yields null and leaves the request without an arrival path, instead of adding
    // an empty one.
    EXPECT_EQ(addArrivalPathForNodeArray(*request, Array::array().get()), nullptr) << "no node with a position";
    EXPECT_EQ(request->arrivalPath(), nullptr);
}

TEST(InterfaceOperations, BezierPathsFlattenFinerAndTestPointsUnderEitherFillRule)
{
    auto oval = BezierPath::bezierPathWithOvalInRect(makeRect(0, 0, 100, 100));
    // Read before the call, because the flatness is a static default shared by all paths. A finer
    // value left behind would change every later flattening.
    const double flatness = BezierPath::defaultFlatness();
    Ref<BezierPath> finer = bezierPathByFlatteningPathWithExtendedFlatness(*oval);
    EXPECT_GT(finer->elementCount(), oval->bezierPathByFlatteningPath()->elementCount());
    EXPECT_EQ(BezierPath::defaultFlatness(), flatness) << "the default is set back";

    // Two circles around (50, 50), with radii 50 and 25, in one path.
    auto ring = BezierPath::bezierPathWithOvalInRect(makeRect(0, 0, 100, 100));
    ring->appendBezierPathWithOvalInRect(makeRect(25, 25, 50, 50));
    struct Case {
        Point point;
        int mode;
        bool inside;
    };
    // The centre lies in both circles: mode 0 counts it as inside (non-zero winding), mode 1 as
    // outside (even-odd, two crossings). (10, 50) is 40 from the centre, between the radii, and so
    // inside under mode 1. (99, 99) is about 69 away, outside both circles although within their
    // bounding box.
    for (const Case& each : {Case {{50, 50}, 0, true}, Case {{50, 50}, 1, false}, Case {{10, 50}, 1, true}, Case {{99, 99}, 0, false}})
        EXPECT_EQ(pathContainsPoint(*ring, each.point, each.mode), each.inside) << each.point.x << "," << each.point.y << " mode " << each.mode;

    ScratchFolder folder;
    ASSERT_TRUE(drawOnAnImageAndSaveToPath(*(folder / "ovals.tiff")));
    Ref<Image> drawn = Image::imageWithContentsOfFile(*(folder / "ovals.tiff"));
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->size().width, 100);
    EXPECT_EQ(pixelText(*drawn, 50, 50), "100 0 0 100") << "the red oval inside";
    EXPECT_EQ(pixelText(*drawn, 15, 50), "0 0 0 100") << "the black ring";
    // Compares only the alpha, the part after the last space, since the colour of a fully clear
    // pixel carries no meaning.
    EXPECT_EQ(pixelText(*drawn, 2, 2).substr(pixelText(*drawn, 2, 2).rfind(' ') + 1), "0") << "clear outside";
}
