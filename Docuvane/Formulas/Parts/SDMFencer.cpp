#include "Docuvane/Formulas/Parts/SDMFencer.h"

#include "Docuvane/Formulas/Decorations/SDMGlyphObject.h"
#include "Docuvane/Formulas/Parts/SDMSchemePart.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>

DEFINE_CLASS(SDMFencer, Object);

namespace {

// Per style: left, right, left top, left middle, left extension, left bottom, right top, right
// middle, right extension, right bottom (glyph indexes of "Symbol").
constexpr std::array<std::array<int32_t, 10>, 8> fenceGlyphs {{
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {8, 9, 163, 0, 178, 164, 165, 0, 180, 166},
    {30, 31, 149, 0, 179, 150, 151, 0, 181, 152},
    {171, 171, 171, 0, 171, 171, 171, 0, 171, 171},
    {33, 0, 168, 169, 171, 170, 0, 0, 0, 0},
    {0, 171, 0, 0, 0, 0, 171, 0, 171, 171},
    {33, 35, 168, 169, 171, 170, 172, 173, 171, 174},
    {157, 156, 180, 157, 180, 180, 178, 156, 178, 178},
}};

enum FenceColumn { Left, Right, LeftTop, LeftMiddle, LeftExtension, LeftBottom, RightTop, RightMiddle, RightExtension, RightBottom };

} // namespace

int32_t SDMFencer::glyphOfColumn(int column) const
{
    if (style_ < 0 || static_cast<size_t>(style_) >= fenceGlyphs.size())
        return 0;
    return fenceGlyphs[static_cast<size_t>(style_)][static_cast<size_t>(column)];
}

int32_t SDMFencer::leftGlyph() const { return glyphOfColumn(Left); }
int32_t SDMFencer::rightGlyph() const { return glyphOfColumn(Right); }
int32_t SDMFencer::leftTopGlyph() const { return glyphOfColumn(LeftTop); }
int32_t SDMFencer::leftMiddleGlyph() const { return glyphOfColumn(LeftMiddle); }
int32_t SDMFencer::leftExtensionGlyph() const { return glyphOfColumn(LeftExtension); }
int32_t SDMFencer::leftBottomGlyph() const { return glyphOfColumn(LeftBottom); }
int32_t SDMFencer::rightTopGlyph() const { return glyphOfColumn(RightTop); }
int32_t SDMFencer::rightMiddleGlyph() const { return glyphOfColumn(RightMiddle); }
int32_t SDMFencer::rightExtensionGlyph() const { return glyphOfColumn(RightExtension); }
int32_t SDMFencer::rightBottomGlyph() const { return glyphOfColumn(RightBottom); }

SDMFencer* SDMFencer::onDemand(Ref<SDMFencer>& fencer, bool wanted, int32_t style)
{
    if (!wanted)
        return nullptr;
    if (!fencer) {
        fencer = make<SDMFencer>();
        fencer->setStyle(style);
    }
    return fencer.get();
}

float SDMFencer::marginForPart(const SDMPart& part) const { return part.defaultFontSize() / 2; }

void SDMFencer::correctSizeForPart(SDMSchemePart& part, Size size)
{
    correctSizeForPart(part, size, 0, 0, static_cast<float>(size.height));
}

namespace {

// A piece of the glyph placed at (x, y) and added to the part; nothing for glyph 0.
Ref<SDMGlyphObject> placePiece(SDMSchemePart& part, const SDMFont& font, int32_t glyph, float x, float y)
{
    auto piece = SDMGlyphObject::initWithFont(font, static_cast<uint16_t>(glyph));
    if (!piece)
        return nullptr;
    piece->setLocation(Point {x, y});
    part.addGlyphObject(piece);
    return piece;
}

} // namespace

void SDMFencer::correctSizeForPart(SDMSchemePart& part, Size size, float leftShift, float rightShift, float fenceHeight)
{
    const float margin = marginForPart(part);
    const SDMFont font = part.symbolFont();
    const SDMFontMetrics& metrics = SDMFontMetrics::current();
    part.setSize(Size {size.width + 2 * margin, size.height});
    part.translateXBy(margin, 0);
    const float leftX = leftShift;
    const float rightX = std::ceil(margin + static_cast<float>(size.width)) + rightShift;

    if (fenceHeight <= part.defaultFontSize() + 4) {
        const float descender = static_cast<float>(metrics.descender(font));
        placePiece(part, font, leftGlyph(), leftX, -descender);
        placePiece(part, font, rightGlyph(), rightX, -descender);
        return;
    }

    // The pieces are placed by their boxes, which the composing pieces of a face share: the fence
    // rises from the part's bottom edge to the fence height, the middle piece centred on it.
    auto boxOf = [&](int32_t glyph) { return metrics.boundingRectForGlyph(font, static_cast<uint16_t>(glyph)); };
    auto topY = [&](int32_t glyph) { return fenceHeight - static_cast<float>(boxOf(glyph).maxY()); };
    auto bottomY = [&](int32_t glyph) { return -static_cast<float>(boxOf(glyph).origin.y); };
    auto middleY = [&](int32_t glyph) { return fenceHeight / 2 - static_cast<float>(boxOf(glyph).midY()); };

    auto leftTop = placePiece(part, font, leftTopGlyph(), leftX, topY(leftTopGlyph()));
    auto leftBottom = placePiece(part, font, leftBottomGlyph(), leftX, bottomY(leftBottomGlyph()));
    auto leftMiddle = placePiece(part, font, leftMiddleGlyph(), leftX, middleY(leftMiddleGlyph()));
    auto rightTop = placePiece(part, font, rightTopGlyph(), rightX, topY(rightTopGlyph()));
    auto rightBottom = placePiece(part, font, rightBottomGlyph(), rightX, bottomY(rightBottomGlyph()));
    auto rightMiddle = placePiece(part, font, rightMiddleGlyph(), rightX, middleY(rightMiddleGlyph()));

    auto extend = [&](int32_t extension, const Ref<SDMGlyphObject>& top, const Ref<SDMGlyphObject>& middle, const Ref<SDMGlyphObject>& bottom) {
        if (extension == 0)
            return;
        if (middle) {
            addGlyphs(extension, part, top.get(), middle.get(), true);
            addGlyphs(extension, part, middle.get(), bottom.get(), false);
        } else {
            addGlyphs(extension, part, top.get(), bottom.get(), true);
        }
    };
    extend(leftExtensionGlyph(), leftTop, leftMiddle, leftBottom);
    extend(rightExtensionGlyph(), rightTop, rightMiddle, rightBottom);
}

namespace {

// Extension pieces overlap each other and the pieces they join by at least this much: drawing
// rounds each glyph's position to a whole unit, which must never open a seam.
constexpr float PieceOverlap = 1;

} // namespace

void SDMFencer::addGlyphs(int32_t glyph, SDMSchemePart& part, const SDMGlyphObject* top, const SDMGlyphObject* bottom, bool upper)
{
    if (glyph == 0 || !top || !bottom)
        return;
    const SDMFont font = part.symbolFont();
    // The gap between the lower piece's box and the upper piece's box, widened by the overlap.
    const float low = static_cast<float>(bottom->location().y + bottom->boundingRect().maxY()) - PieceOverlap;
    const float high = static_cast<float>(top->location().y + top->boundingRect().origin.y) + PieceOverlap;
    const float gap = high - low;
    const Rect box = SDMFontMetrics::current().boundingRectForGlyph(font, static_cast<uint16_t>(glyph));
    const float height = static_cast<float>(box.size.height);
    // Pieces that already meet need nothing between them; a piece that would not move the stack
    // on (no height) ends it, as the stack would never reach its end.
    if (!(gap > 2 * PieceOverlap) || !(height > PieceOverlap))
        return;
    // As few pieces as fill the gap, spread evenly over it: the extension runs straight from one
    // piece's box to the other's and never reaches into their curves. Upper stacks are added from
    // the lower piece up, lower ones from the upper piece down.
    const int count = std::max(1, static_cast<int>(std::ceil((gap - PieceOverlap) / (height - PieceOverlap))));
    const float step = count > 1 ? (gap - height) / static_cast<float>(count - 1) : 0;
    for (int index = 0; index < count; ++index) {
        const float offset = count > 1 ? static_cast<float>(index) * step : (gap - height) / 2;
        const float boxBottom = upper ? low + offset : high - height - offset;
        auto extension = SDMGlyphObject::initWithFont(font, static_cast<uint16_t>(glyph));
        extension->setLocation(Point {top->location().x, boxBottom - box.origin.y});
        part.addGlyphObject(extension);
    }
}
