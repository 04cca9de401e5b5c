// A text view over document text with a formula, a picture, a table and a plug-in, drawn through
// their carriers' cells in an offscreen window and read by pixels.
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMDocumentStyling.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Documents/SDMImageCarrier.h"
#include "Docuvane/Documents/SDMPlugInCarrier.h"
#include "Docuvane/Documents/SDMTableCarrier.h"
#include "Docuvane/tests/FormulaTableSupport.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Graphics/tests/PictureTestSupport.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Text/TextView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextEdit>

#include <array>
#include <functional>

namespace {

// Checks by pixels that the carriers of a formula, a picture, a table and a plug-in draw
// themselves at the right size and place in a text view. The test writes marker words into a
// document text, swaps them for carriers, shows the text in a window and draws the content view
// into one bitmap. Positions come from Qt's own text layout and ink from the bitmap, and the two
// are compared. A pixel counts as ink when its first three components are all under 110, which the
// orange and cyan areas do not meet.
bool isDark(const std::array<unsigned, 4>& pixel) { return pixel[0] < 110 && pixel[1] < 110 && pixel[2] < 110; }

// Hands the rectangle on as first and last column and row: QRect's right() is left + width - 1, so
// a QRect of left 10 and width 5 is searched up to 14. Without a dark pixel the answer's top and
// bottom are -1, which the test uses to tell ink from empty space.
PixelBounds darkPixelsIn(const BitmapImageRep& bitmap, const QRect& area)
{
    return boundsOfPixels(bitmap, isDark, area.left(), area.right(), area.top(), area.bottom());
}

class DocumentAttachmentViewTest : public DocumentModuleTest {
protected:
    void SetUp() override
    {
        DocumentModuleTest::SetUp();
        tables = std::make_unique<SeededFormulaTables>();
        // A fatal failure here makes the test framework skip the test body, while TearDown still
        // runs.
        ASSERT_TRUE(tables->initialized);
        section = newDocument();
    }
    void TearDown() override
    {
        tables.reset();
        DocumentModuleTest::TearDown();
    }

    // The attachment's character in place of the first "[name]" of the text.
    static void place(MutableAttributedString& documentText, const char* name, SDMTextAttachment& carrier)
    {
        // The brackets belong to the range, so they leave the text together with the name. A
        // replacement shortens the text, so the range is looked up anew for every carrier.
        const Range range = documentText.string()->rangeOfString(*String::withUTF8(std::string("[") + name + "]"));
        ASSERT_TRUE(range.found()) << name;
        size_t length = 0;
        ASSERT_TRUE(carrier.awakeInRange(range, documentText, length));
    }
    // The position of the editor's object at the text index, in the content view's pixels: its left
    // edge, and its line's top and baseline.
    struct ObjectPlace {
        double left = 0, lineTop = 0, baseline = 0;
    };
    static ObjectPlace placeOf(QTextEdit& editor, int index)
    {
        // Qt's line positions count from the start of the paragraph. In the test's text, with one
        // character for each carrier, the paragraph "ac [inline] ac" starts at 17 and its formula
        // stands at 20, so the line is asked for 3.
        QTextBlock block = editor.document()->findBlock(index);
        QTextLine line = block.layout()->lineForTextPosition(index - block.position());
        const QPointF blockTop = editor.document()->documentLayout()->blockBoundingRect(block).topLeft();
        const QPoint offset = editor.viewport()->mapTo(&editor, QPoint(0, 0));
        // The line's place is relative to its paragraph and the paragraph's to the document, so
        // the offsets add up. Scrolling is not taken into account: the result holds for an editor
        // at its top whose corner is the content view's corner.
        return ObjectPlace {offset.x() + blockTop.x() + line.cursorToX(index - block.position()), offset.y() + blockTop.y() + line.y(),
            offset.y() + blockTop.y() + line.y() + line.ascent()};
    }

    std::unique_ptr<SeededFormulaTables> tables;
    Ref<OVObject> section;
};

} // namespace

TEST_F(DocumentAttachmentViewTest, FormulasPicturesTablesAndPlugInsAreDrawnByTheirCellsOnTheirLines)
{
    auto documentText = read(*section, "Display:\n[formula]\n[image]\n[table]\n[plugIn]\nac [inline] ac\n");
    auto attributes = Dictionary::withEntries({{text("isNumbered"), text("1")}, {text("isBoxed"), text("1")}, {text("caption"), text("x")}});
    auto display = SDMFormulaCarrier::carrierWithSection(section.get(), nullptr, false, attributes.get(),
        text("<apply><eq/><ci>y</ci><apply><power/><ci>x</ci><cn>2</cn></apply></apply>").get(), tables->identifierDictionary().get());
    ASSERT_NE(display->formula(), nullptr) << "a numbered formula has its record";
    // The colour becomes about 255, 128, 0 and the size is 60 by 40, which is what the orange
    // search below expects.
    auto image = SDMImageCarrier::carrierWithFile(*section, [] {
        auto file = FileWrapper::regularFileWithContents(*solidColourPNG(60, 40, {1, 0.5, 0}));
        file->setFilename(text("orange.png").get());
        return file;
    }());
    ASSERT_NE(image, nullptr);
    auto table = SDMTableCarrier::carrierWithSection(*section, nullptr);
    auto plugInRecord = newTextObjectOfSection(*section, "SDM_TextPlugIn");
    plugInRecord->takeValueForKey(solidColourPNG(120, 80, {0, 0.8, 0.8}).get(), text("imageData").get());
    auto plugIn = SDMPlugInCarrier::carrierWithSection(*section, plugInRecord.get(), false, nullptr);
    auto inlineFormula = SDMFormulaCarrier::carrierWithSection(
        section.get(), nullptr, false, nullptr, text("<apply><plus/><ci>a</ci><ci>c</ci></apply>").get(), tables->identifierDictionary().get());
    place(*documentText, "formula", *display);
    place(*documentText, "image", *image);
    place(*documentText, "table", *table);
    place(*documentText, "plugIn", *plugIn);
    place(*documentText, "inline", *inlineFormula);
    fixPropertyAttributesInRange(*documentText, Range {0, documentText->length()});
    ASSERT_TRUE(inlineFormula->isTextFormula()) << "the formula between letters stands in text";
    ASSERT_EQ(textOf(display->label()), "1");

    auto window = makeShownWindow(makeRect(100, 100, 640, 720));
    auto view = make<TextView>(makeRect(0, 0, 640, 720));
    // The view fills the content view from its origin, so the editor's coordinates are also the
    // bitmap's.
    window->contentView()->addSubview(*view);
    view->textStorage().setAttributedString(*documentText);
    auto* editor = dynamic_cast<QTextEdit*>(nativeWidgetOfView(*view));
    ASSERT_NE(editor, nullptr);
    View& content = *window->contentView();
    Ref<BitmapImageRep> bitmap = content.bitmapImageRepForCachingDisplayInRect(content.bounds());
    content.cacheDisplayInRect(content.bounds(), *bitmap);
    const std::string folder = std::string(TEST_BINARY_DIR) + "/pictures";
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*String::withUTF8(folder), true));
    // The file is there to be looked at; the checks read the bitmap in memory.
    ASSERT_TRUE(bitmap->representationUsingType(BitmapImageFileType::PNG, nullptr)->writeToFile(*String::withUTF8(folder + "/DocumentAttachments.png"), true));

    // The picture, the plug-in's picture and the table at their sizes.
    const PixelBounds orange = boundsOfPixels(*bitmap, [](const std::array<unsigned, 4>& p) { return p[0] > 230 && p[1] > 100 && p[1] < 160 && p[2] < 30; });
    EXPECT_EQ(orange.width(), 60);
    EXPECT_EQ(orange.height(), 40);
    const PixelBounds cyan = boundsOfPixels(*bitmap, [](const std::array<unsigned, 4>& p) { return p[0] < 30 && p[1] > 180 && p[2] > 180; });
    EXPECT_EQ(cyan.width(), 120);
    EXPECT_EQ(cyan.height(), 80);
    // The limits keep the three colours apart: orange needs green over 100 and cyan green over
    // 180, while purple needs it under 60.
    const PixelBounds purple = boundsOfPixels(*bitmap, [](const std::array<unsigned, 4>& p) { return p[0] > 100 && p[1] < 60 && p[2] > 100; });
    EXPECT_EQ(purple.width(), 400);
    EXPECT_EQ(purple.height(), 250);

    // The display formula: glyphs inside its box, "(1)" at the right edge of its cell.
    const int displayIndex = static_cast<int>(rangeOfTextAttachment(*documentText, *display).location);
    const ObjectPlace formulaPlace = placeOf(*editor, displayIndex);
    const Size cell = display->cell().cellSize();
    // The cell's bottom lies baselineOffset below the baseline and its top one cell height higher:
    // with a baseline of 60, an offset of 8 and a height of 30 the top is 38.
    const double top = formulaPlace.baseline + display->cell().baselineOffset() - cell.height;
    const QRect inside(int(formulaPlace.left) + 6, int(top) + 6, int(display->part().size().width) - 2, int(display->part().size().height) - 2);
    EXPECT_GT(darkPixelsIn(*bitmap, inside).top, -1) << "glyph pixels inside the box";
    // With the cell's right edge at 600 the searched columns are 570 to 597, and the ink has to
    // end between 593 and 597.
    const QRect numberArea(int(formulaPlace.left + cell.width) - 30, int(top), 28, int(cell.height));
    const PixelBounds number = darkPixelsIn(*bitmap, numberArea);
    ASSERT_GT(number.top, -1) << "the number at the cell's right edge";
    // The number's text ends 2 points inside a boxed formula's cell; the ink of its ")" ends about
    // 3 points before the text does.
    EXPECT_NEAR(number.right, formulaPlace.left + cell.width - 5, 2);
    EXPECT_EQ(darkPixelsIn(*bitmap, QRect(int(formulaPlace.left + cell.width) + 1, int(top), 40, int(cell.height))).top, -1)
        << "nothing right of the cell";

    // The formula in text: its lowest glyph pixels ("a + c") lie on the baseline of the letters
    // "ac" beside it.
    const int inlineIndex = static_cast<int>(rangeOfTextAttachment(*documentText, *inlineFormula).location);
    const ObjectPlace inlinePlace = placeOf(*editor, inlineIndex);
    const Size inlineCell = inlineFormula->cell().cellSize();
    const int lineTop = int(inlinePlace.lineTop);
    const int lineBottom = int(inlinePlace.baseline + 12);
    // The strip stops 8 pixels before the formula, so that the formula's ink does not count as the
    // letters'. The letters have no descenders; a "p" or "g" would put the lowest ink below the
    // baseline.
    const PixelBounds letters = darkPixelsIn(*bitmap, QRect(0, lineTop, int(inlinePlace.left) - 8, lineBottom - lineTop));
    const PixelBounds formulaGlyphs = darkPixelsIn(*bitmap, QRect(int(inlinePlace.left), lineTop, int(inlineCell.width), lineBottom - lineTop));
    ASSERT_GT(letters.bottom, -1);
    ASSERT_GT(formulaGlyphs.bottom, -1);
    EXPECT_NEAR(formulaGlyphs.bottom, letters.bottom, 1) << "the formula's baseline lies on its line's";
    // Rows count from the top, so ink standing on a baseline at 300 has its last row at 299.
    EXPECT_NEAR(letters.bottom, inlinePlace.baseline - 1, 1);
    window->close();
}
