// The formula symbol palette: its panes and rows from the resources, its sequences against the
// stroke map, a double click into the formula being edited of a document on a database file, the
// codes that name no character, its help. The pictures of the palette are drawn here too: with
// TESSARINE_REGENERATE_GOLDEN=1 the test draws each symbol from the formulas' fonts into
// Docuvane/Resources ("<unicode>.tiff") and the key picture "SymbolKey.tiff".
#include "Docuvane/Desktop/tests/DocumentTextViewTestSupport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Docuvane/Desktop/SDMFormulaInspectorController.h"
#include "Docuvane/Desktop/SDMPaletteController.h"
#include "Docuvane/Formulas/Entry/SDMStrokeManager.h"
#include "Docuvane/Formulas/Keyboard/SDMStroke.h"
#include "Docuvane/Formulas/Metrics/SDMOutlineDrawing.h"
#include "Facetta/Controls/GSTextField.h"
#include "Facetta/Controls/GSValueViews.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/tests/ViewPictureSupport.h"
#include "Quarivo/Panels/SRAssistancePanelController.h"

#include <QFont>
#include <QRawFont>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Side of every picture in pixels. The picture test compares the width of the stored files with
// it, so after a change here that test fails until the pictures are drawn again.
constexpr size_t PictureSide = 24;
// Font size of the drawn symbols. It stays well below the picture's side, since the picture test
// wants the outermost pixels free of ink.
constexpr double SymbolSize = 16;

// The range is Unicode's Private Use Area, where no character is assigned. The palette uses such
// codes for structures, 0xE003 for the fraction and 0xE004 for the integral, and these show the
// key picture instead of a glyph.
bool isStructureCode(char16_t code) { return code >= 0xE000 && code <= 0xF8FF; }

struct PaletteEntry {
    // Empty when the pane has no name; the tests use it only in their failure messages.
    std::string pane;
    // Null when the element in the resources is no dictionary.
    Ref<Dictionary> entry;
    // 0 when the entry names no character, whatever the reason.
    char16_t code = 0;
};

// Flattens the panes into one list, in the order of the resources, so that a test can check each
// entry without choosing panes. A pane without an "entries" array adds nothing.
std::vector<PaletteEntry> allEntries()
{
    std::vector<PaletteEntry> found;
    for (const Ref<Object>& each : SDMPaletteController::panes()) {
        auto* pane = as<Dictionary>(each.get());
        auto* entries = pane ? as<Array>(pane->objectForKey("entries")) : nullptr;
        auto* name = pane ? as<String>(pane->objectForKey("name")) : nullptr;
        if (!entries)
            continue;
        for (const Ref<Object>& entry : *entries) {
            auto* dictionary = as<Dictionary>(entry.get());
            // An entry without the "0x" prefix (no value) and one with unusable digits (value 0)
            // both end up as 0 here; the test of the codes tells the two apart.
            found.push_back({name ? name->utf8() : "", dictionary, dictionary ? SDMPaletteController::unicodeOfEntry(*dictionary).value_or(0) : char16_t(0)});
        }
    }
    return found;
}

// A transparent square bitmap, current while the drawing runs, in the formulas' flipped space.
Ref<BitmapImageRep> drawPicture(const std::function<void()>& drawing)
{
    // The bitmap is as many units wide as it has pixels, so coordinates in the drawing are pixel
    // coordinates.
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(PictureSide, PictureSide, true);
    auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    CurrentGraphicsContext current(*context);
    auto flip = AffineTransform::transform();
    // Maps y to 24 - y: a point at y 9 goes to 15 and one at y 15 goes to 9. A drawing can
    // therefore count y downwards from the top edge.
    flip->setTransformStruct(AffineTransformStruct {1, 0, 0, -1, 0, static_cast<double>(PictureSide)});
    context->concatTransform(flip->transformStruct());
    drawing();
    return bitmap;
}

// The symbol in a font of formulas, centred in the square: Greek letters in the identifiers' font,
// signs in the numbers' and operators' font ("Helvetica", Liberation Sans) where its face has
// them, else in the identifiers' font, whose face covers the arrows and relations.
Ref<BitmapImageRep> drawSymbol(char16_t code)
{
    // From capital alpha to small omega. Variant forms with higher codes, such as U+03D5, are not
    // caught here and get their font by what the face covers.
    const bool greek = code >= 0x0391 && code <= 0x03C9;
    const bool inHelvetica = QRawFont::fromFont(QFont("Liberation Sans")).supportsCharacter(static_cast<uint>(code));
    // The condition groups as (greek or not in Helvetica), so a Greek letter takes the italic face
    // even when Helvetica has it too.
    const SDMFont font {greek || !inHelvetica ? "Georgia-Italic"_s : "Helvetica"_s, SymbolSize};
    const SDMFontMetrics& metrics = SDMFontMetrics::current();
    Ref<String> text = String::withCharacter(code);
    // Half of the space left over goes to each side: a text 10 wide starts at 7.
    const double x = (PictureSide - metrics.widthOfText(font, *text)) / 2;
    // Centres the font's line, not the ink of the single glyph, so all symbols of one font share a
    // baseline. With an ascender of 12 and a descender of -4 the baseline is 12 + 4 = 16, and the
    // line reaches from 4 to 20.
    const double baseline = PictureSide / 2.0 + (metrics.ascender(font) + metrics.descender(font)) / 2;
    // Capturing by reference is enough, because drawPicture runs the drawing before it returns.
    return drawPicture([&] {
        Color::blackColor()->setFill();
        fillTextOutline(font, *text, Point {x, baseline});
    });
}

// A key cap with the Ctrl sign (a caret): for entries without a picture of their own.
Ref<BitmapImageRep> drawKeyPicture()
{
    return drawPicture([] {
        auto cap = BezierPath::bezierPathWithRoundedRect(makeRect(2.5, 2.5, PictureSide - 5, PictureSide - 5), 4, 4);
        Color::colorWithDeviceWhite(0.95, 1)->setFill();
        cap->fill();
        Color::grayColor()->setStroke();
        cap->setLineWidth(1);
        cap->stroke();
        auto sign = BezierPath::bezierPath();
        // The tip at y 9 is above the feet at y 15, as y counts downwards here.
        sign->moveToPoint(Point {7, 15});
        sign->lineToPoint(Point {12, 9});
        sign->lineToPoint(Point {17, 15});
        sign->setLineWidth(2);
        Color::blackColor()->setStroke();
        sign->stroke();
    });
}

// Ink: pixels that are not transparent. Counts the ink on the outermost pixels apart.
struct Ink {
    size_t inside = 0;
    size_t onBorder = 0;
};

Ink inkOf(const BitmapImageRep& bitmap)
{
    Ink ink;
    for (size_t y = 0; y < bitmap.pixelsHigh(); ++y) {
        for (size_t x = 0; x < bitmap.pixelsWide(); ++x) {
            unsigned samples[4] = {};
            bitmap.getPixel(samples, x, y);
            // The fourth sample is alpha. Even the faintest smoothed edge counts as ink, so no ink
            // on the border means that the glyph ends before the outermost pixels.
            if (samples[3] == 0)
                continue;
            const bool border = x == 0 || y == 0 || x + 1 == bitmap.pixelsWide() || y + 1 == bitmap.pixelsHigh();
            ++(border ? ink.onBorder : ink.inside);
        }
    }
    return ink;
}

// The directory is fixed when the test is compiled. Drawing and checking use the same path, so a
// regenerating run overwrites the very files it then checks.
std::string resourcePath(const std::string& name) { return std::string(DOCUVANE_RESOURCES_DIR) + "/" + name + ".tiff"; }

} // namespace

// Works on the one shared palette controller, whose chosen pane outlives a single call. Rows
// belong to the pane shown, so a test calls choosePane before rowOf, shownValue or doubleClickRow,
// and looks rows up again after changing the pane.
class SymbolPaletteTest : public DocumentModuleTextViewTest {
protected:
    SDMPaletteController& palette() const { return SDMPaletteController::controller(); }
    // Selects the pane by its title and then calls the pop-up's action itself. The helper returns
    // void because the ASSERT macros return from the function they stand in.
    void choosePane(const char* name)
    {
        ASSERT_NE(palette().panePopUpButton(), nullptr);
        ASSERT_TRUE(palette().panePopUpButton()->selectItemWithTitle(*text(name)));
        palette().paneSelected(nullptr);
    }
    // The row of the entry with that "unicode" in the pane shown; -1 when there is none.
    long rowOf(const char* unicode)
    {
        auto* entries = as<Array>(palette().selectedPaneDic()->objectForKey("entries"));
        for (size_t row = 0; entries && row < entries->count(); ++row) {
            auto* entry = as<Dictionary>(entries->objectAtIndex(row));
            // Compares the text of the code, not its number, so the argument has to be spelled as
            // in the resources: "0x03C0", not "0x3C0".
            if (entry && text(unicode)->isEqual(entry->objectForKey("unicode")))
                return static_cast<long>(row);
        }
        return -1;
    }
    // Asks the palette as the table's data source, without drawing. The result is an image or a
    // string depending on the column, and the caller casts it.
    Object* shownValue(const char* column, long row)
    {
        TableView* table = palette().strokeTableView();
        return palette().tableViewObjectValueForTableColumnRow(table, table->tableColumnWithIdentifier(*text(column)), row);
    }
    void doubleClickRow(long row)
    {
        TableView* table = palette().strokeTableView();
        // The action is sent without an argument, so the row reaches the palette only through the
        // table's selection, which must be set first.
        table->selectRow(row, false);
        // As the table sends its double action: to its target, without arguments.
        ASSERT_TRUE(table->doubleAction());
        ASSERT_EQ(table->target(), &palette());
        table->target()->perform(*table->doubleAction());
        endOfEvent();
    }
    // The first formula of the three-level document, entered with the caret at its end.
    SDMFormulaCarrier* enterFirstFormula()
    {
        makeThreeLevelDocument();
        context->saveChanges();
        showDocument(*root);
        // An empty selection just before the first attachment: the right arrow then steps into the
        // formula, and End takes the caret behind its last element.
        view().setSelectedRange(Range {attachmentIndex(0), 0});
        press(Qt::Key_Right);
        press(Qt::Key_End);
        // The tests put this pointer into a Ref, since one of them still reads the formula after
        // the view has left it.
        return view().currentFormula();
    }
};

// Needs no document, so it uses no fixture. A regenerating run writes each picture first and then
// puts the file through the same checks as an ordinary run.
TEST(SymbolPalettePictures, EverySymbolHasItsWholeGlyphAndTheKeyPictureIsThere)
{
    const bool regenerate = std::getenv("TESSARINE_REGENERATE_GOLDEN") != nullptr;
    // The key picture belongs to no entry and is therefore listed by hand.
    std::vector<std::pair<std::string, Ref<BitmapImageRep>>> pictures {{"SymbolKey", nullptr}};
    for (const PaletteEntry& each : allEntries()) {
        if (!isStructureCode(each.code))
            pictures.push_back({as<String>(each.entry->objectForKey("unicode"))->utf8(), nullptr});
    }
    // Keeps the loop below from passing with next to nothing to check when the resources are not
    // found.
    ASSERT_GT(pictures.size(), 60u);
    for (auto& [name, bitmap] : pictures) {
        if (regenerate) {
            // The file name goes back through the palette's own parser, wrapped in a small entry,
            // so the glyph drawn is the one the palette reads from that name.
            Ref<BitmapImageRep> drawn = name == "SymbolKey" ? drawKeyPicture() : drawSymbol(SDMPaletteController::unicodeOfEntry(*as<Dictionary>(Dictionary::withEntries({{text("unicode"), text(name.c_str())}}).get())).value_or(0));
            Ref<Data> tiff = drawn->TIFFRepresentation();
            // The stream is a temporary and closes at the end of this statement, so the file is
            // complete when it is read back below.
            std::ofstream(resourcePath(name), std::ios::binary).write(reinterpret_cast<const char*>(tiff->bytes()), static_cast<std::streamsize>(tiff->length()));
        }
        Ref<Image> image = Image::imageWithContentsOfFile(*String::withUTF8(resourcePath(name)));
        ASSERT_NE(image, nullptr) << name << ": run the test with TESSARINE_REGENERATE_GOLDEN=1";
        EXPECT_EQ(image->bitmap().pixelsWide(), PictureSide) << name;
        const Ink ink = inkOf(image->bitmap());
        EXPECT_GT(ink.inside, 3u) << name << " draws its glyph (the middle dot is a few pixels)";
        if (name != "SymbolKey") {
            EXPECT_EQ(ink.onBorder, 0u) << name << " is whole, not cut at the picture's edge";
        }
    }
}

TEST_F(SymbolPaletteTest, PanesRowsPicturesAndSequencesComeFromTheResources)
{
    PopUpButton* panes = palette().panePopUpButton();
    ASSERT_NE(panes, nullptr) << "the form SDMPalette is loaded";
    std::vector<std::string> titles;
    for (size_t index = 0; index < panes->numberOfItems(); ++index)
        titles.push_back(panes->itemAtIndex(index)->title()->utf8());
    // Pins the order of the panes as well as their names.
    EXPECT_EQ(titles, (std::vector<std::string> {"Greek", "Operators", "Relations", "Arrows"}));
    TableView* table = palette().strokeTableView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowHeight(), 27);
    palette().showMainWin();
    EXPECT_EQ(palette().mainWin()->title()->utf8(), "Palette");

    choosePane("Greek");
    EXPECT_EQ(table->numberOfRows(), 34);
    const long pi = rowOf("0x03C0");
    ASSERT_GE(pi, 0);
    auto* piPicture = as<Image>(shownValue("image", pi));
    // Without this check, a missing picture would pass the next comparison, as null differs from
    // the key picture too.
    ASSERT_NE(piPicture, nullptr);
    EXPECT_NE(piPicture, SDMPaletteController::keyImage()) << "π has its own picture";
    EXPECT_EQ(shownValue("image", pi), piPicture) << "loaded once and kept in the entry";
    EXPECT_EQ(as<String>(shownValue("latex", pi))->utf8(), "\\pi");
    EXPECT_EQ(as<String>(shownValue("sequence", pi))->utf8(), "") << "Greek letters are typed as they are";
    // π's bar, its darkest line, lies in the upper half of its ink in the picture, and so in the
    // table's row: the flipped table draws it upright.
    auto barInUpperHalf = [](const std::function<bool(int x, int yFromTop)>& inked, int width, int height) {
        // Rows count from the top and -1 stands for none yet. With ink in rows 5 to 15 and the
        // longest row at 6, the distances are 1 and 9 and the test holds; upside down the longest
        // row is 14, and 9 < 1 fails.
        int top = -1, bottom = -1, barRow = -1, barInk = 0;
        for (int y = 0; y < height; ++y) {
            int ink = 0;
            for (int x = 0; x < width; ++x)
                ink += inked(x, y) ? 1 : 0;
            if (ink > 0) {
                top = top < 0 ? y : top;
                bottom = y;
            }
            if (ink > barInk) {
                barInk = ink;
                barRow = y;
            }
        }
        return top >= 0 && barRow - top < bottom - barRow;
    };
    const BitmapImageRep& piBitmap = piPicture->bitmap();
    EXPECT_TRUE(barInUpperHalf([&](int x, int y) {
        unsigned samples[4] = {};
        piBitmap.getPixel(samples, static_cast<size_t>(x), static_cast<size_t>(y));
        return samples[3] > 128;
    }, static_cast<int>(piBitmap.pixelsWide()), static_cast<int>(piBitmap.pixelsHigh()))) << "the picture is upright";
    // The row must be drawn without the highlight of a selection, since the check below takes dark
    // pixels for ink.
    table->deselectAll(nullptr);
    const Picture drawn = Picture::of(*table);
    const Rect cell = table->frameOfCellAtColumnRow(0, pi);
    const double tableHeight = drawn.bounds().size.height;
    EXPECT_TRUE(barInUpperHalf([&](int x, int y) {
        // Turns a row counted from the top of the cell into one counted from the bottom of the
        // picture: in a table 100 high, row 3 of a cell starting at 27 is read at 100 - 1 - 30 =
        // 69. The drawn table has a background, so darkness replaces alpha as the sign of ink.
        const Pixel pixel = drawn.at(cell.minX() + x, tableHeight - 1 - (cell.minY() + y));
        return pixel[0] < 128 && pixel[1] < 128 && pixel[2] < 128;
    }, static_cast<int>(cell.size.width), static_cast<int>(cell.size.height))) << "the row shows π upright";

    choosePane("Operators");
    const long integral = rowOf("0xE004"), fraction = rowOf("0xE003");
    ASSERT_GE(integral, 0);
    ASSERT_GE(fraction, 0);
    EXPECT_EQ(as<String>(shownValue("sequence", integral))->utf8(), "Ctrl-n i");
    EXPECT_EQ(as<String>(shownValue("sequence", fraction))->utf8(), "Ctrl-f");
    // Checked first, or the comparison below would also hold between two null images.
    ASSERT_NE(SDMPaletteController::keyImage(), nullptr);
    EXPECT_EQ(shownValue("image", integral), SDMPaletteController::keyImage()) << "a structure has no picture: the key's";

    // A sequence of its own comes first.
    auto entry = [](std::initializer_list<std::pair<const char*, const char*>> values) {
        auto made = MutableDictionary::dictionary();
        for (const auto& [key, value] : values)
            made->setObjectForKey(String::withUTF8(value).get(), key);
        return made;
    };
    EXPECT_EQ(SDMPaletteController::sequenceOfEntry(*entry({{"sequence", "Alt-p"}, {"control", "a"}}))->utf8(), "Alt-p");
    // An empty "sequence" counts as none, and the two keys are joined instead.
    EXPECT_EQ(SDMPaletteController::sequenceOfEntry(*entry({{"sequence", ""}, {"control", "a"}, {"select", "b"}}))->utf8(), "Ctrl-a b");
    EXPECT_EQ(SDMPaletteController::sequenceOfEntry(*entry({{"control", "a"}}))->utf8(), "Ctrl-a");
    // A second key without a first one gives no sequence.
    EXPECT_EQ(SDMPaletteController::sequenceOfEntry(*entry({{"select", "b"}}))->utf8(), "");
}

// Types the keys named in the resources and compares the resulting code with the entry's own.
// Subtracting 96 works for lowercase letters only: "n" is 110 and gives 14, the control character
// of Ctrl-N.
TEST_F(SymbolPaletteTest, EveryEntrysSequenceTypedThroughTheStrokeManagerGivesItsCharacter)
{
    size_t withSequence = 0;
    for (const PaletteEntry& each : allEntries()) {
        const std::string unicode = as<String>(each.entry->objectForKey("unicode"))->utf8();
        EXPECT_NE(each.code, 0) << each.pane << " " << unicode << " names a character";
        auto* control = as<String>(each.entry->objectForKey("control"));
        if (!control)
            continue;
        ++withSequence;
        // A new manager for each entry, so no first key still waiting for its second can affect
        // the next entry.
        auto strokes = make<SDMStrokeManager>();
        // Ctrl and a letter give the letter's control character.
        Ref<SDMStroke> stroke = strokes->strokeForKeyDown(*String::withCharacter(static_cast<char16_t>(control->characters()[0] - 96)), true, 0);
        // With a second key, the first stroke must be a prefix that waits; the stroke of the
        // second key then replaces it and carries the code.
        if (auto* select = as<String>(each.entry->objectForKey("select"))) {
            ASSERT_TRUE(stroke && stroke->prestroke()) << unicode;
            stroke = strokes->strokeForKeyDown(*select, true, 0);
        }
        ASSERT_NE(stroke, nullptr) << unicode;
        EXPECT_EQ(stroke->strokecode(), each.code) << each.pane << " " << unicode << " " << SDMPaletteController::sequenceOfEntry(*each.entry)->utf8();
    }
    // Entries without "control" are skipped above, so this makes sure that enough were really
    // typed.
    EXPECT_GE(withSequence, 12u);
}

TEST_F(SymbolPaletteTest, ADoubleClickPutsTheSymbolIntoTheFormulaOnlyThroughAnEditableView)
{
    Ref<SDMFormulaCarrier> formula(enterFirstFormula());
    ASSERT_NE(formula, nullptr);
    // The inspector must already know the formula being edited, or the double click would be
    // tested from the wrong starting point.
    ASSERT_EQ(SDMFormulaInspectorController::controller().formulaCarrier(), formula.get());
    choosePane("Greek");
    const long pi = rowOf("0x03C0");
    ASSERT_GE(pi, 0);
    palette().showMainWin();
    endOfEvent();

    doubleClickRow(pi);
    EXPECT_NE(formula->mathml()->utf8().find("π"), std::string::npos) << formula->mathml()->utf8();
    // The count of beeps runs on through the test: 0 here, then 1, then 2.
    EXPECT_EQ(beeps(), 0u);
    EXPECT_TRUE(window->isKeyWindow()) << "the document window is key again";

    // A view that is not editable refuses: a beep, the formula as it was.
    const std::string before = formula->mathml()->utf8();
    view().setEditable(false);
    doubleClickRow(pi);
    EXPECT_EQ(formula->mathml()->utf8(), before);
    EXPECT_EQ(beeps(), 1u);

    // No formula being edited: a beep, nothing changes.
    view().setEditable(true);
    // The view is editable again by now, so the refusal that follows can only come from the
    // missing formula.
    view().leaveAttachment();
    ASSERT_EQ(view().currentFormula(), nullptr);
    // From here on this name hides the text() helper.
    const std::string text = shown();
    doubleClickRow(pi);
    EXPECT_EQ(shown(), text);
    EXPECT_EQ(formula->mathml()->utf8(), before);
    EXPECT_EQ(beeps(), 2u);
}

TEST_F(SymbolPaletteTest, CodesThatNameNoCharacterReportMessage13AndEntriesWithoutThePrefixDoNothing)
{
    // Without "0x" there is no value at all. With it, anything but four hexadecimal digits gives
    // 0, and so do the surrogates 0xD800 and 0xDFFF, which are no characters by themselves. The
    // double clicks below show the difference: 0 reports message 13, no value stays silent.
    const struct {
        const char* unicode;
        std::optional<char16_t> code;
    } cases[] = {
        {"0x03C0", 0x03C0}, {"0x2192", 0x2192}, {"0x0000", 0}, {"0xD800", 0}, {"0xDFFF", 0}, {"0x3C0", 0}, {"0x03C0F", 0}, {"0xzz12", 0},
        {"03C0", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& each : cases) {
        auto entry = Dictionary::withEntries({{text("unicode"), text(each.unicode)}});
        EXPECT_EQ(SDMPaletteController::unicodeOfEntry(*entry), each.code) << each.unicode;
    }

    Ref<SDMFormulaCarrier> formula(enterFirstFormula());
    ASSERT_NE(formula, nullptr);
    const std::string before = formula->mathml()->utf8();
    choosePane("Arrows");
    // This is the palette's own array, not a copy, so the rows added here would stay for later
    // tests if they were not removed at the end.
    auto* entries = as<MutableArray>(palette().selectedPaneDic()->objectForKey("entries"));
    ASSERT_NE(entries, nullptr);
    const size_t zero = entries->count();
    entries->addObject(Dictionary::withEntries({{text("unicode"), text("0x0000")}}).get());
    entries->addObject(Dictionary::withEntries({{text("unicode"), text("2192")}}).get());
    // The table has to learn of the two new rows before they can be selected.
    palette().strokeTableView()->reloadData();

    const std::string message13 = SRErrorManager::messageForErrorCode(13, *text("Docuvane"))->utf8();
    EXPECT_NE(message13.find("four hexadecimal digits"), std::string::npos) << "message 13 of Docuvane is in its table: " << message13;
    Ref<String> reported = SRErrorManager::messagesReportedDuring([&] { doubleClickRow(static_cast<long>(zero)); });
    EXPECT_EQ(reported ? reported->utf8() : "", message13);
    reported = SRErrorManager::messagesReportedDuring([&] { doubleClickRow(static_cast<long>(zero + 1)); });
    EXPECT_EQ(reported ? reported->utf8() : "", "") << "without \"0x\" nothing happens";
    EXPECT_EQ(formula->mathml()->utf8(), before);
    EXPECT_EQ(beeps(), 0u);
    // The higher index goes first; removing the other one first would shift this row down to its
    // place.
    entries->removeObjectAtIndex(zero + 1);
    entries->removeObjectAtIndex(zero);
}

TEST_F(SymbolPaletteTest, HelpShowsTheAssistancePanelWithMessage17)
{
    const std::string message17 = SRErrorManager::messageForErrorCode(17, *text("Docuvane"))->utf8();
    EXPECT_NE(message17.find("Double-click a symbol"), std::string::npos) << message17;
    palette().help(nullptr);
    endOfEvent();
    SRAssistancePanelController* panel = nullptr;
    for (const Ref<Window>& shown : Application::sharedApplication().windows()) {
        // The panel is recognised by the class of its window's delegate, and a hidden one does not
        // count.
        if (auto* controller = as<SRAssistancePanelController>(shown->delegate()); controller && shown->isVisible())
            panel = controller;
    }
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->labelField()->stringValue()->utf8(), "Palette Help");
    EXPECT_EQ(panel->textView()->string()->utf8(), message17);
    // Left open, the panel would still be among the visible windows for a later test.
    panel->closePanel();
}
