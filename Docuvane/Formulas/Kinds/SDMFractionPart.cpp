/*
 * Lays out, writes and evaluates a fraction by asking its two slots and combining their answers.
 * Layout happens in size(): it measures both slots, arranges them stacked or side by side
 * depending on isTextFormula(), stores the rects and the line, and reuses the result while the
 * size stays valid. middleline() works out the bar's height with the same formula as the stacked
 * layout, so the two have to change together.
 */
#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"

#include "Docuvane/Formulas/Decorations/SDMRectObject.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <cmath>

DEFINE_CLASS(SDMFractionPart, SDMSchemePart);

SDMExpressionPart* SDMFractionPart::enumerator() const { return slotAtIndex(0); }
SDMExpressionPart* SDMFractionPart::denominator() const { return slotAtIndex(1); }

SDMPart* SDMFractionPart::numeratorSlot() const { return partAtIndex(0); }
SDMPart* SDMFractionPart::denominatorSlot() const { return partAtIndex(1); }

void SDMFractionPart::setLevel(int16_t level)
{
    SDMSchemePart::setLevel(level);
    // At level 0 the slots get nothing beyond what the parent call does; a fraction at level 1
    // puts them at level 2.
    if (level == 0)
        return;
    numeratorSlot()->setLevel(static_cast<int16_t>(level + 1));
    denominatorSlot()->setLevel(static_cast<int16_t>(level + 1));
}

void SDMFractionPart::setTextFormula(bool flag)
{
    SDMSchemePart::setTextFormula(flag);
    partModified(true);
}

// With a default font size of 10 the gap is 4 at level 0; at other levels it is 0 and the bar runs
// along the numerator's lower edge.
float SDMFractionPart::displayedGap() const { return level_ == 0 ? 0.4f * defaultFontSize() : 0; }

Size SDMFractionPart::size()
{
    if (isSizeValid())
        return size_;
    clearLayout();
    const Size numerator = numeratorSlot()->size();
    const Size denominatorSize = denominatorSlot()->size();
    if (isTextFormula())
        layOutInline(numerator, denominatorSize);
    else
        layOutDisplayed(numerator, denominatorSize);
    validateSize();
    return size_;
}

void SDMFractionPart::layOutDisplayed(Size numerator, Size denominatorSize)
{
    const float gap = displayedGap();
    const double width = std::max(numerator.width, denominatorSize.width);
    // The narrower slot is centred on the wider: widths 10 and 30 put the numerator at x = 10 and
    // the denominator at 0.
    setRects({Rect {Point {(width - numerator.width) / 2, 0}, numerator},
        Rect {Point {(width - denominatorSize.width) / 2, numerator.height + gap}, denominatorSize}});
    setSize(Size {width, numerator.height + gap + denominatorSize.height});
    // The middle of the gap, rounded up to a whole coordinate: numerator height 12.5 and gap 4
    // give 14.5, hence 15.
    const float bar = std::ceil(gap / 2 + static_cast<float>(numerator.height));
    addLinePath({Point {0, bar}, Point {width, bar}});
}

// Side by side, the slash rising from the bottom edge to the top edge between them.
void SDMFractionPart::layOutInline(Size numerator, Size denominatorSize)
{
    // The slots stand 4e apart and the slash spans the middle 2e, leaving e free on either side.
    const float e = 0.2f * defaultFontSize();
    const double height = std::max(numerator.height, denominatorSize.height);
    setRects({Rect {Point {0, (height - numerator.height) / 2}, numerator},
        Rect {Point {numerator.width + 4 * e, (height - denominatorSize.height) / 2}, denominatorSize}});
    setSize(Size {numerator.width + 4 * e + denominatorSize.width, height});
    addLinePath({Point {numerator.width + e, height}, Point {numerator.width + 3 * e, 0}});
}

float SDMFractionPart::middleline()
{
    if (isTextFormula())
        return static_cast<float>(size().height) / 2;
    return std::ceil(displayedGap() / 2 + static_cast<float>(numeratorSlot()->size().height));
}

float SDMFractionPart::ascender() { return isTextFormula() ? numeratorSlot()->ascender() : SDMSchemePart::ascender(); }

bool SDMFractionPart::hasAscender() { return isTextFormula() && numeratorSlot()->hasAscender(); }

Ref<String> SDMFractionPart::latexRepresentation()
{
    if (isTextFormula())
        return String::format("%@ / %@ \\,", numeratorSlot()->latexRepresentation(), denominatorSlot()->latexRepresentation());
    return String::format("\\frac{%@}{%@}", numeratorSlot()->latexRepresentation(), denominatorSlot()->latexRepresentation());
}

Ref<String> SDMFractionPart::latexRepresentationForSIUnit()
{
    return String::format("%@/%@", numeratorSlot()->latexRepresentationForSIUnit(), denominatorSlot()->latexRepresentationForSIUnit());
}

Ref<Number> SDMFractionPart::scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey)
{
    Ref<Number> numerator = numeratorSlot()->scalarForCoefficientDic(coefficients, argumentKey);
    Ref<Number> denominatorValue = denominatorSlot()->scalarForCoefficientDic(coefficients, argumentKey);
    if (!numerator || !denominatorValue)
        return nullptr;
    const double divisor = denominatorValue->doubleValue();
    // Written this way the test also turns away NaN, which is neither above nor below zero.
    if (!(divisor > 0 || divisor < 0))
        return nullptr;
    // A nonzero divisor can still overflow the quotient, as 1e300 / 1e-300 does, so the result
    // goes through finiteNumber.
    return finiteNumber(numerator->doubleValue() / divisor);
}

Ref<String> SDMFractionPart::identifierClassName() { return numeratorSlot()->identifierClassName(); }
