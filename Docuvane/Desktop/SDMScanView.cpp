/*
 * Paints a numbered chart of the glyphs in one font. The font sits in a function-level static, so
 * a change through setFont reaches each later drawRect of every view, but setFont itself asks for
 * no redraw. The column count is worked out from the bounds at each draw, so the chart reflows
 * with the width.
 */
#include "Docuvane/Desktop/SDMScanView.h"

#include "Docuvane/Formulas/Metrics/SDMOutlineDrawing.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <cmath>

DEFINE_CLASS(SDMScanView, GSImageView, );

namespace {

Ref<Font>& sharedScanFont()
{
    assertMainThread();
    static Ref<Font> font = Font::fontWithName(*"Symbol"_s, 16);
    return font;
}

} // namespace

SDMScanView::SDMScanView(Rect frame) : GSImageView(frame) {}

SDMScanView::SDMScanView() : SDMScanView(Rect {}) {}

SDMScanView::~SDMScanView() = default;

Font* SDMScanView::font() { return sharedScanFont().get(); }

void SDMScanView::setFont(Font* font) { sharedScanFont() = font; }

long SDMScanView::numberOfColumns() const { return static_cast<long>(std::floor(bounds().size.width / CellSide)); }

void SDMScanView::drawRect(const Rect& dirtyRect)
{
    Color::whiteColor()->setFill();
    BezierPath::fillRect(dirtyRect);
    Font* glyphFont = font();
    const long columns = numberOfColumns();
    // A view narrower than one cell has zero columns, which would divide by zero in the cell
    // arithmetic below.
    if (!glyphFont || columns < 1)
        return;
    Color::blackColor()->setFill();
    Ref<Dictionary> numberAttributes = Dictionary::withEntries({{String::withUTF8(FontAttributeName), Font::fontWithName(*"Helvetica"_s, 9)}});
    const SDMFont formulaFont {glyphFont->fontName(), glyphFont->pointSize()};
    long cell = 0;
    for (Glyph glyph = 1; glyph <= 255; ++glyph) {
        if (!glyphFont->glyphIsEncoded(glyph))
            continue;
        // Cells count encoded glyphs, so a gap in the font leaves no hole. With a width of 410
        // there are 10 columns, and cell 12 lands in column 2, row 1, at (80, 40), its glyph at y
        // 65.
        const Point corner {static_cast<double>(cell % columns) * CellSide, static_cast<double>(cell / columns) * CellSide};
        ++cell;
        drawAtPoint(*String::format("%d", static_cast<int>(glyph)), corner, numberAttributes.get());
        fillGlyphOutline(formulaFont, static_cast<uint16_t>(glyph), Point {corner.x, corner.y + GlyphDrop});
    }
}
