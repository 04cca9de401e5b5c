/*
 * Lays out, draws and writes integrals as LaTeX, both the kind with a separate variable and
 * optional limits and the kinds that hold a whole row after the sign. In each size() the operands'
 * extents give half the sign's height, the operand rectangles follow from that, and only then is
 * the sign assembled from glyph pieces, because placing them needs the final height. Rectangles
 * count y downwards from the top, glyph positions upwards from the bottom. Drawing the "d" and the
 * line integral's circle reuses the positions which that layout stored, so it depends on size()
 * having run.
 */
#include "Docuvane/Formulas/Kinds/SDMIntegralParts.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Decorations/SDMGlyphObject.h"
#include "Docuvane/Formulas/Decorations/SDMRectObject.h"
#include "Docuvane/Formulas/Kinds/SDMBracketParts.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <algorithm>
#include <cmath>

DEFINE_CLASS(SDMIntegralPart, SDMSchemePart);
DEFINE_CLASS(SDMDIntegralPart, SDMSchemePart);
// The surface and line integrals take their layout from SDMDIntegralPart, so a change to its
// size() alters all three kinds.
DEFINE_CLASS(SDMSIntegralPart, SDMDIntegralPart);
DEFINE_CLASS(SDMLIntegralPart, SDMDIntegralPart);

namespace {

constexpr uint16_t IntegralTopGlyph = 71;
constexpr uint16_t IntegralBottomGlyph = 72;
constexpr uint16_t IntegralExtensionGlyph = 147;

// A null name counts as no vector. The test looks for the substring, so a class name with "Vector"
// anywhere in it matches.
bool namesVectorClass(const String* name) { return name && name->rangeOfString(*"Vector"_s).found(); }

// The extents of parts aligned on one line: above and below it, for the parts with a baseline
// (A, Ad) and for the centred ones (M, Md).
struct LineExtents {
    float ascender = 0;
    float belowAscender = 0;
    float middle = 0;
    float belowMiddle = 0;

    // The distance above the line is rounded up and the rest of the height counts as below it: a
    // part 20 high with its baseline at 14.3 gives 15 above and 5 below.
    void add(SDMPart& part)
    {
        const float height = static_cast<float>(part.size().height);
        if (part.hasAscender()) {
            const float above = std::ceil(part.ascender());
            ascender = std::max(ascender, above);
            belowAscender = std::max(belowAscender, height - above);
        } else {
            const float above = std::ceil(part.middleline());
            middle = std::max(middle, above);
            belowMiddle = std::max(belowMiddle, height - above);
        }
    }
    // Half the sign's height: at least 1.5 font sizes, else the taller side of the line.
    float halfSign(float fontSize) const
    {
        // The sign is centred on the line, so the larger side counts twice. At font size 20, a
        // tallest side of 14 gives max(60, 28) / 2 = 30, while a side of 40 gives max(60, 80) / 2
        // = 40.
        const float tallest = std::max(std::max(belowAscender, ascender), std::max(belowMiddle, middle));
        return std::max(3 * fontSize, 2 * tallest) * 0.5f;
    }
};

// The same choice of line as in LineExtents::add, but unrounded. Since add rounds up and halfSign
// is at least that large, an operand placed at middle minus this line cannot start above the top
// edge.
float lineOf(SDMPart& part) { return part.hasAscender() ? part.ascender() : part.middleline(); }

// Returns null and adds nothing when the symbol font yields no object for the glyph, so callers
// must check the result before measuring it.
Ref<SDMGlyphObject> placeSignPiece(SDMSchemePart& part, uint16_t glyph, float x, float y)
{
    auto piece = SDMGlyphObject::initWithFont(part.symbolFont(), glyph);
    if (!piece)
        return nullptr;
    piece->setLocation(Point {x, y});
    part.addGlyphObject(piece);
    return piece;
}

// Extension pieces from the top of the bottom piece up to the bottom of the top piece, each
// `overlap` points into the one below it; with no overlap the last piece is pulled down so that
// it ends where the top piece begins. A piece that would not raise the stack ends it.
void stackExtensionPieces(SDMSchemePart& part, const SDMGlyphObject& top, const SDMGlyphObject& bottom, float x, float overlap)
{
    const Rect bottomBox = bottom.boundingRect();
    // A glyph's box is relative to its location, so location plus box origin is its lower edge,
    // and adding the box height gives its upper edge. If the two end pieces already meet, the loop
    // does not run.
    const float end = static_cast<float>(top.location().y + top.boundingRect().origin.y);
    float current = static_cast<float>(bottom.location().y + bottomBox.origin.y + bottomBox.size.height);
    while (current < end) {
        auto piece = SDMGlyphObject::initWithFont(part.symbolFont(), IntegralExtensionGlyph);
        if (!piece)
            return;
        const Rect box = piece->boundingRect();
        // Subtracting the box origin puts the piece's visible bottom, not its glyph origin, at the
        // current height less the overlap.
        float y = current - static_cast<float>(box.origin.y) - overlap;
        float pieceTop = y + static_cast<float>(box.origin.y + box.size.height);
        // Without this exit, a piece no taller than the overlap would leave the height unchanged
        // and the loop would never end. The negated comparison also stops on a NaN.
        if (!(pieceTop > current))
            return;
        // With pieces 12 high filling 20 to 50 and no overlap, the tops reach 32 and 44, and the
        // third piece moves from 44 down to 38 to end at 50. With an overlap of 3 the tops are 29,
        // 38, 47 and 56, so the last one runs into the top piece instead of being moved.
        if (overlap == 0 && pieceTop > end) {
            y -= pieceTop - end;
            pieceTop = end;
        }
        piece->setLocation(Point {x, y});
        part.addGlyphObject(piece);
        current = pieceTop;
    }
}

// The sign of the part from its top and bottom pieces and the extensions between them; y counts
// upwards from the bottom edge.
void buildSign(SDMSchemePart& part, float x, float topY, float bottomY, float overlap)
{
    // Both end pieces are placed before any extension, because the stack is measured between their
    // boxes. If one is missing, the other stays without extensions.
    Ref<SDMGlyphObject> top = placeSignPiece(part, IntegralTopGlyph, x, topY);
    Ref<SDMGlyphObject> bottom = placeSignPiece(part, IntegralBottomGlyph, x, bottomY);
    if (top && bottom)
        stackExtensionPieces(part, *top, *bottom, x, overlap);
}

} // namespace

// Definite and indefinite integrals.

SDMIntegralPart::SDMIntegralPart() = default;
// Defined here because the header only forward-declares SDMTextPart, while destroying the Ref
// member can need the complete type.
SDMIntegralPart::~SDMIntegralPart() = default;

// The names follow the slot order from slot 1 on, the integrand in slot 0 having none. Any count
// other than two or four parts yields an empty list.
std::vector<std::string_view> SDMIntegralPart::qualifiers() const
{
    if (parts_.size() == 4)
        return {"bvar", "lowlimit", "uplimit"};
    if (parts_.size() == 2)
        return {"bvar"};
    return {};
}

std::optional<int32_t> SDMIntegralPart::indexForQualifier(std::string_view qualifier) const { return limitSlotForQualifier(qualifier); }

void SDMIntegralPart::initWithArray(const std::vector<SDMPartList>* childLists, const SDMQualifiedPartLists* qualified, Dictionary* identifierDic)
{
    // The "d" is created before the base class initialises. size() and drawWithFrame() use it
    // without a check, whereas setLevel() tolerates its absence.
    diffPart_ = make<SDMTextPart>();
    diffPart_->setContents(*"d"_s);
    SDMSchemePart::initWithArray(childLists, qualified, identifierDic);
}

void SDMIntegralPart::upgrade()
{
    SRLog("upgrade ...");
    if (hasLimits())
        return;
    // The order matters: slot 2 must become the lower limit and slot 3 the upper one. The level is
    // then applied again so that the new limits get theirs, one above the part's own.
    appendPart(createExpressionPartForIndex(2));
    appendPart(createExpressionPartForIndex(3));
    setLevel(level_);
    partModified(true);
}

void SDMIntegralPart::downgrade()
{
    if (!hasLimits())
        return;
    // Two removals, because the limits exist only as a pair: four parts become two, and integrand
    // and variable stay.
    removeLastPart();
    removeLastPart();
    partModified(true);
}

bool SDMIntegralPart::handleStroke(SDMStroke& stroke)
{
    // The upgrade and downgrade strokes are tried first; the base class sees a stroke only if they
    // did not take it.
    return handleUpgradeStroke(stroke) || SDMSchemePart::handleStroke(stroke);
}

void SDMIntegralPart::setLevel(int16_t level)
{
    // The base call comes first so that whatever level it gives the limits is replaced by the
    // smaller script level below. The "d" is no child and has to be set separately.
    SDMSchemePart::setLevel(level);
    for (SDMExpressionPart* limit : {lowlimit(), uplimit()}) {
        if (limit)
            limit->setLevel(static_cast<int16_t>(level + 1));
    }
    if (diffPart_)
        diffPart_->setLevel(level);
}

Ref<String> SDMIntegralPart::identifierClassName()
{
    // Neither operand being a vector, the integrand's class is passed on as it is, even when it is
    // null.
    Ref<String> integrandClass = integrand()->identifierClassName();
    Ref<String> variableClass = bvar()->identifierClassName();
    const bool vectorIntegrand = namesVectorClass(integrandClass.get());
    const bool vectorVariable = namesVectorClass(variableClass.get());
    if (vectorIntegrand && vectorVariable)
        return standardScalarName();
    if (vectorIntegrand || vectorVariable)
        return standardVectorName();
    return integrandClass;
}

// The sign is 1.5 font sizes wide; integrand, "d" and variable share the line through the sign's
// middle; the limits are centred a font size from the left, the upper one on top, the lower one
// half a font size below the sign.
Size SDMIntegralPart::size()
{
    if (isSizeValid())
        return size_;
    clearLayout();
    const float f = defaultFontSize();
    SDMExpressionPart& body = *integrand();
    SDMExpressionPart& variable = *bvar();
    LineExtents extents;
    for (SDMPart* part : {static_cast<SDMPart*>(&body), static_cast<SDMPart*>(diffPart_.get()), static_cast<SDMPart*>(&variable)})
        extents.add(*part);
    const float half = extents.halfSign(f);
    SDMExpressionPart* lower = lowlimit();
    SDMExpressionPart* upper = uplimit();
    const Size lowerSize = lower ? lower->size() : Size {};
    const Size upperSize = upper ? upper->size() : Size {};
    // All vertical positions follow from this line. At font size 20 with a half sign of 30 and
    // both limits 12 high, it lies at 12 + 10 + 30 = 52, the lower limit starts at 52 + 30 + 10 =
    // 92 and the total height is 104. Without limits it is just 30.
    const float middle = upper ? static_cast<float>(upperSize.height) + 0.5f * f + half : half;
    const float extraDepth = lower ? static_cast<float>(lowerSize.height) + 0.5f * f : 0;

    const Size bodySize = body.size();
    const Rect bodyRect {Point {1.5 * f, middle - lineOf(body)}, bodySize};
    // The extra font size between integrand and variable is the room for the "d". At font size 20
    // and an integrand 40 wide, the variable starts at 30 + 40 + 20 = 90.
    const Rect variableRect {Point {1.5 * f + bodySize.width + f, middle - lineOf(variable)}, variable.size()};
    // The "d" has no rectangle among the children's, so its top is kept here for drawWithFrame().
    diffOrigin_ = middle - diffPart_->ascender();
    ascender_ = middle;
    middleline_ = middle;
    // The part offers a baseline only if the operands with one reach strictly higher than the
    // centred ones; a tie counts as centred.
    hasAscender_ = extents.middle < extents.ascender;
    if (lower && upper) {
        // The rectangles are in slot order, and drawWithFrame() relies on the variable being at
        // index 1.
        setRects({bodyRect, variableRect, Rect {Point {f - lowerSize.width / 2, middle + half + 0.5 * f}, lowerSize},
            Rect {Point {f - upperSize.width / 2, 0}, upperSize}});
    } else {
        setRects({bodyRect, variableRect});
    }
    setSize(unionRect(Rect {Point {}, Size {1.5 * f, middle + half + extraDepth}}, variableRect).size);
    validateSize();

    const SDMFontMetrics& metrics = SDMFontMetrics::current();
    const SDMFont font = symbolFont();
    // The height includes both limits, and positions are now measured from the bottom edge. Taking
    // off the upper limit's height and the font's ascender gives the top piece's origin; the
    // bottom piece starts from the lower limit's height. Missing limits have zero sizes and drop
    // out of both sums.
    const float height = static_cast<float>(size_.height);
    buildSign(*this, 0.5f * f, height - static_cast<float>(upperSize.height) - static_cast<float>(metrics.ascender(font)),
        static_cast<float>(lowerSize.height) - static_cast<float>(metrics.descender(font)), 0);
    return size_;
}

// The "d" is set flush against the variable's left edge: with the variable at 90 and a "d" 10
// wide, it starts at 80. Its height comes from the last layout, as do the rectangles.
void SDMIntegralPart::drawWithFrame(Rect frame, Object* view)
{
    SDMSchemePart::drawWithFrame(frame, view);
    const Size diffSize = diffPart_->size();
    const Rect variableRect = rects_.size() > 1 ? rects_[1]->rect() : Rect {};
    diffPart_->drawWithFrame(Rect {Point {frame.origin.x + variableRect.origin.x - diffSize.width, frame.origin.y + diffOrigin_}, diffSize}, view);
}

Ref<String> SDMIntegralPart::latexRepresentation()
{
    // Limits are written only when both are present; otherwise the indefinite form is used.
    if (SDMExpressionPart* lower = lowlimit(); lower && uplimit())
        return String::format("\\int\\limits_{%@}^{%@} %@\\,\\,d%@", lower->latexRepresentation(), uplimit()->latexRepresentation(),
            integrand()->latexRepresentation(), bvar()->latexRepresentation());
    return String::format("\\int %@\\,\\,d%@", integrand()->latexRepresentation(), bvar()->latexRepresentation());
}

// Integrals over a row with its differentials.

Ref<String> SDMDIntegralPart::identifierClassName() { return argument()->identifierClassName(); }

// The sign is at least three font sizes tall and centred on the argument's line; its extension
// pieces overlap by 3 points so no gap shows between them.
Size SDMDIntegralPart::size()
{
    if (isSizeValid())
        return size_;
    clearLayout();
    const float f = defaultFontSize();
    SDMExpressionPart& content = *argument();
    LineExtents extents;
    extents.add(content);
    const float half = extents.halfSign(f);
    ascender_ = half;
    middleline_ = half;
    hasAscender_ = extents.middle < extents.ascender;
    // At font size 20, an argument with its baseline at 14 gives a half height of 30 and is placed
    // at 30 - 14 = 16, which puts its line level with the middle of the sign.
    const Rect contentRect {Point {1.5 * f, half - lineOf(content)}, content.size()};
    setRects({contentRect});
    setSize(unionRect(Rect {Point {}, Size {1.5 * f, 2 * half}}, contentRect).size);
    validateSize();

    const SDMFontMetrics& metrics = SDMFontMetrics::current();
    const SDMFont font = symbolFont();
    // With no limits, the sign takes the whole height: the top piece is set one ascender below the
    // upper edge, and the bottom piece is offset by the descender from the lower edge.
    buildSign(*this, 0.5f * f, static_cast<float>(size_.height) - static_cast<float>(metrics.ascender(font)),
        -static_cast<float>(metrics.descender(font)), 3);
    return size_;
}

Ref<String> SDMDIntegralPart::latexRepresentation() { return String::format("\\int %@", argument()->latexRepresentation()); }

Ref<String> SDMSIntegralPart::latexRepresentation() { return String::format("\\int\\int %@", argument()->latexRepresentation()); }

void SDMLIntegralPart::drawWithFrame(Rect frame, Object* view)
{
    SDMDIntegralPart::drawWithFrame(frame, view);
    // Without glyphs there is no sign to mark, and front() on an empty list would be undefined.
    if (glyphObjects().empty())
        return;
    // All pieces of a sign share one x, so the first serves for the circle's left edge. The height
    // comes from the middle line instead, since glyph locations count y from the bottom; starting
    // 4 above it centres the circle of 8.
    const double x = glyphObjects().front()->location().x + frame.origin.x;
    auto circle = BezierPath::bezierPathWithOvalInRect(Rect {Point {x, middleline() + frame.origin.y - 4}, Size {8, 8}});
    circle->setLineWidth(0);
    Color::blackColor()->set();
    circle->stroke();
}

Ref<String> SDMLIntegralPart::latexRepresentation() { return String::format("\\oint %@", argument()->latexRepresentation()); }
