/*
 * Lays out, writes and evaluates square roots and roots with a degree. The presence of slot 1
 * selects the form throughout, and upgrade() and downgrade() switch between the two by adding or
 * removing that slot. size() measures the children, then hands over to one of two layouts, which
 * set the child rectangles, the part's lines, its size and the path of the sign.
 */
#include "Docuvane/Formulas/Kinds/SDMRootPart.h"

#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <cmath>

DEFINE_CLASS(SDMRootPart, SDMSchemePart);

std::vector<std::string_view> SDMRootPart::qualifiers() const
{
    if (!hasDegree())
        return {};
    return {"degree"};
}

std::optional<int32_t> SDMRootPart::indexForQualifier(std::string_view qualifier) const
{
    return qualifier == "degree" ? std::optional<int32_t>(1) : std::nullopt;
}

SDMExpressionPart* SDMRootPart::argument() const { return slotAtIndex(0); }
SDMExpressionPart* SDMRootPart::degree() const { return slotAtIndex(1); }

void SDMRootPart::setLevel(int16_t level)
{
    // The base call goes first so that the degree's smaller script level is what remains.
    SDMSchemePart::setLevel(level);
    if (SDMExpressionPart* index = degree())
        index->setLevel(static_cast<int16_t>(level + 1));
}

void SDMRootPart::upgrade()
{
    if (hasDegree())
        return;
    // The new degree needs the level applied again, or it would not get the script level of slot
    // 1.
    appendPart(createExpressionPartForIndex(1));
    setLevel(level_);
    partModified(true);
}

void SDMRootPart::downgrade()
{
    if (!hasDegree())
        return;
    removeLastPart();
    partModified(true);
}

Size SDMRootPart::size()
{
    if (isSizeValid())
        return size_;
    clearLayout();
    SDMExpressionPart& radicand = *argument();
    const Size radicandSize = radicand.size();
    // The degree is measured only after setLevel() has made it smaller; its size decides where the
    // radicand goes.
    if (SDMExpressionPart* index = degree())
        layOutWithDegree(radicand, radicandSize, index->size());
    else
        layOutSquareRoot(radicand, radicandSize);
    validateSize();
    return size_;
}

namespace {

// The sign's room to the left of the radicand and the clearance above it.
float signWidthOf(float fontSize) { return 0.7f * fontSize; }
// The bar runs through the middle of this clearance, at half its height above the radicand.
float clearanceOf(float fontSize) { return 0.2f * fontSize; }

} // namespace

void SDMRootPart::layOutSquareRoot(SDMExpressionPart& radicand, Size radicandSize)
{
    const float a = signWidthOf(defaultFontSize());
    const float b = clearanceOf(defaultFontSize());
    const double halfHeight = radicandSize.height / 2;
    setRects({Rect {Point {a, b}, radicandSize}});
    ascender_ = radicand.ascender() + b;
    middleline_ = radicand.middleline() + b;
    hasAscender_ = radicand.hasAscender();
    setSize(Size {radicandSize.width + a, radicandSize.height + b});
    // At font size 20 the sign is 14 wide with a clearance of 4. A radicand of 30 by 20 gives a
    // size of 44 by 24 and the points (0, 14), (3.5, 14), (7, 23), (14, 2) and (43, 2), with y
    // counting downwards. The path uses size_, so setSize() must come before it.
    addLinePath({Point {0, halfHeight + b}, Point {a / 4, halfHeight + b}, Point {a / 2, size_.height - 1}, Point {a, b / 2},
        Point {size_.width - 1, b / 2}});
}

void SDMRootPart::layOutWithDegree(SDMExpressionPart& radicand, Size radicandSize, Size degreeSize)
{
    const float a = signWidthOf(defaultFontSize());
    const float b = clearanceOf(defaultFontSize());
    const float halfSign = a / 2;
    const float halfHeight = static_cast<float>(radicandSize.height) / 2;
    const double radicandX = degreeSize.width + halfSign;
    // The degree's bottom edge lies b above the radicand's middle; a tall degree pushes the
    // radicand down, a short one hangs above the bar.
    Rect degreeRect;
    Rect radicandRect;
    Rect united;
    // With a clearance of 4 and a radicand 20 high, a degree 16 high stays at 0 and the radicand
    // moves to 16 + 4 - 10 = 10. A degree 6 high goes to 10 - 6 = 4 and the radicand stays at 4.
    // In both cases the degree ends 4 above the radicand's middle.
    if (static_cast<float>(degreeSize.height) - halfHeight > 0) {
        degreeRect = Rect {Point {0, 0}, degreeSize};
        radicandRect = Rect {Point {radicandX, degreeSize.height + b - halfHeight}, radicandSize};
        united = unionRect(degreeRect, radicandRect);
    } else {
        degreeRect = Rect {Point {0, halfHeight - degreeSize.height}, degreeSize};
        radicandRect = Rect {Point {radicandX, b}, radicandSize};
        // Degree and radicand may both start below 0 here, so the strip above the radicand is
        // added to keep the bar's room: in the example with the short degree, the height is 24
        // instead of 20.
        united = unionRect(unionRect(degreeRect, radicandRect), makeRect(radicandX, 0, radicandSize.width, b));
    }
    // Slot order, radicand first, although the degree stands to its left.
    setRects({radicandRect, degreeRect});
    const float radicandY = static_cast<float>(radicandRect.origin.y);
    ascender_ = radicand.ascender() + radicandY;
    middleline_ = radicand.middleline() + radicandY;
    hasAscender_ = radicand.hasAscender();
    setSize(united.size);
    const double tickY = degreeRect.maxY() + b;
    // The tick reaches back half a sign width under the degree, but at most half the degree's
    // width, so it never starts left of the part: a degree 8 wide starts it at 4, one 30 wide at
    // 23 when half the sign is 7.
    const double tickStart = degreeSize.width - std::min<double>(halfSign, degreeSize.width / 2);
    addLinePath({Point {0, tickY}, Point {tickStart, tickY}, Point {degreeSize.width, size_.height - 1}, Point {radicandX, radicandY - b / 2},
        Point {radicandX + radicandSize.width, radicandY - b / 2}});
}

Ref<String> SDMRootPart::latexRepresentation()
{
    if (SDMExpressionPart* index = degree())
        return String::format("\\sqrt[%@]{%@}", index->latexRepresentation(), argument()->latexRepresentation());
    return String::format("\\sqrt{%@}", argument()->latexRepresentation());
}

Ref<Number> SDMRootPart::scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey)
{
    Ref<Number> radicand = argument()->scalarForCoefficientDic(coefficients, argumentKey);
    Ref<Number> exponent = degree() ? degree()->scalarForCoefficientDic(coefficients, argumentKey) : nullptr;
    if (exponent && radicand) {
        const double n = exponent->doubleValue();
        // Rejects a degree of 0, which would divide by zero, and also NaN, for which both
        // comparisons fail. Negative degrees pass: radicand 4 with degree -2 gives 4 to the power
        // -0.5, which is 0.5.
        if (!(n > 0 || n < 0))
            return nullptr;
        return finiteNumber(std::pow(radicand->doubleValue(), 1 / n));
    }
    // Reached without a usable degree value or without a radicand value; the latter leaves no
    // result.
    return radicand ? finiteNumber(std::sqrt(radicand->doubleValue())) : nullptr;
}

Ref<String> SDMRootPart::identifierClassName() { return argument()->identifierClassName(); }
