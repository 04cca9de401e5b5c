/*
 * Measures and writes parts that enclose an argument in a fence, with or without scripts beside
 * it. Plain fences take over their content's size and lines and pass most questions about meaning,
 * such as scalar value and class name, to the argument. Scripted fences place their suffix or
 * limits to the right of the content and tell the fencer how far to move the closing sign back.
 * Sizes are computed lazily, and child rectangles must follow slot order, the same numbering that
 * the qualifier lookups return.
 */
#include "Docuvane/Formulas/Kinds/SDMBracketParts.h"

#include "Docuvane/Formulas/Kinds/SDMBlockParts.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Parts/SDMFencer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <cmath>

DEFINE_CLASS(SDMFencedPart, SDMSchemePart);
DEFINE_CLASS(SDMPlainFencePart, SDMFencedPart);
DEFINE_CLASS(SDMParenthesisPart, SDMPlainFencePart);
DEFINE_CLASS(SDMBracketPart, SDMPlainFencePart);
DEFINE_CLASS(SDMCurlyBracketPart, SDMPlainFencePart);
DEFINE_CLASS(SDMAbsolutePart, SDMPlainFencePart);
DEFINE_CLASS(SDMRightBarPart, SDMAbsolutePart);
DEFINE_CLASS(SDMScriptedFencePart, SDMFencedPart);
DEFINE_CLASS(SDMSpikyBracketPart, SDMScriptedFencePart);
DEFINE_CLASS(SDMDeterminedPart, SDMScriptedFencePart);

// Slots 1 to 3 match the order of rectangles in SDMDeterminedPart::size, where slot 0 is the
// expression itself. An unknown qualifier gives no slot.
std::optional<int32_t> limitSlotForQualifier(std::string_view qualifier)
{
    if (qualifier == "bvar")
        return 1;
    if (qualifier == "lowlimit")
        return 2;
    if (qualifier == "uplimit")
        return 3;
    return std::nullopt;
}

SDMFencedPart::SDMFencedPart() = default;
SDMFencedPart::~SDMFencedPart() = default;

// The fence is requested unconditionally here, whereas a block asks for one depending on its flag
// and style.
SDMFencer* SDMFencedPart::fencer() { return SDMFencer::onDemand(fencer_, true, fenceStyle()); }

// Plain fences.

void SDMPlainFencePart::init()
{
    SDMFencedPart::init();
    // Set after the base initialisation, so this kind is the one that stands.
    kind_ = IdentifierKind;
}

Size SDMPlainFencePart::size()
{
    if (isSizeValid())
        return size_;
    SDMExpressionPart& content = *argument();
    // Must happen before the content is measured: the matrix then gives its size without its own
    // parentheses, and this fence takes their place. Just the first part of the content is looked
    // at, and nothing changes when it is no matrix.
    if (replacesMatrixFence()) {
        if (auto* matrix = as<SDMMatrixPart>(content.firstPart()))
            matrix->setShouldHaveFencer(false);
    }
    clearLayout();
    const Size inner = content.size();
    // The content's lines are copied so that the fenced part aligns with its neighbours as the
    // bare content would.
    hasAscender_ = content.hasAscender();
    ascender_ = content.ascender();
    middleline_ = content.middleline();
    setRects({Rect {Point {}, inner}});
    setSize(inner);
    validateSize();
    fencer()->correctSizeForPart(*this, inner);
    return size_;
}

Ref<Number> SDMPlainFencePart::scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey)
{
    return argument()->scalarForCoefficientDic(coefficients, argumentKey);
}

// A fence of this kind does not alter the type, so a parenthesised matrix still counts as a
// matrix; subclasses override this where the answer differs.
Ref<String> SDMPlainFencePart::identifierClassName() { return argument()->identifierClassName(); }

Ref<String> SDMParenthesisPart::latexRepresentation()
{
    return String::format("%@ {%@} %@", "\\left("_s, argument()->latexRepresentation(), "\\right)"_s);
}

Ref<String> SDMParenthesisPart::mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator)
{
    return argument()->mathmlWithSuppressApplyForOperator(suppressedOperator);
}

Ref<String> SDMParenthesisPart::plainTextWritten() { return argument()->plainTextWritten(); }

Ref<String> SDMBracketPart::latexRepresentation() { return String::format("\\left[%@\\right]", argument()->latexRepresentation()); }

Ref<String> SDMBracketPart::identifierClassName() { return "Standard4x4Matrix"_s; }

Ref<String> SDMCurlyBracketPart::latexRepresentation() { return String::format("\\left\\{%@\\right\\}", argument()->latexRepresentation()); }

Ref<String> SDMAbsolutePart::latexRepresentation()
{
    return String::format("%@ {%@} %@", "\\left|"_s, argument()->latexRepresentation(), "\\right|"_s);
}

Ref<Number> SDMAbsolutePart::scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey)
{
    Ref<Number> value = argument()->scalarForCoefficientDic(coefficients, argumentKey);
    // A value of −3 becomes 3; a content without a value stays nil instead of turning into 0.
    return value ? Number::numberWithDouble(std::fabs(value->doubleValue())) : nullptr;
}

Ref<String> SDMAbsolutePart::identifierClassName()
{
    SDMExpressionPart& content = *argument();
    // Bars around a single matrix denote its determinant, which has the type of an entry, so the
    // class name comes from the top left cell. A matrix without cells, or a content of several
    // parts, is treated as a scalar.
    if (content.numberOfParts() == 1) {
        if (auto* matrix = as<SDMMatrixPart>(content.firstPart()); matrix && matrix->cellAt(0, 0))
            return matrix->cellAt(0, 0)->identifierClassName();
    }
    return standardScalarName();
}

Ref<String> SDMRightBarPart::latexRepresentation()
{
    // "\left." is an invisible opening sign, needed because LaTeX does not accept "\right|" on its
    // own.
    return String::format("%@ {%@} %@", "\\left."_s, argument()->latexRepresentation(), "\\right|"_s);
}

// Fences with scripts.

bool SDMScriptedFencePart::handleStroke(SDMStroke& stroke)
{
    // The upgrade gets the first chance at the stroke; the base class sees it when the upgrade
    // declines.
    return handleUpgradeStroke(stroke) || SDMFencedPart::handleStroke(stroke);
}

void SDMScriptedFencePart::takeLinesOf(SDMPart& content)
{
    hasAscender_ = content.hasAscender();
    // Without an ascender in the content, ascender_ keeps its former value, so hasAscender_ must
    // be consulted first. Lines are rounded up: 7.2 becomes 8.
    if (hasAscender_)
        ascender_ = std::ceil(content.ascender());
    middleline_ = std::ceil(content.middleline());
}

std::optional<int32_t> SDMSpikyBracketPart::indexForQualifier(std::string_view qualifier) const
{
    return qualifier == "suffix" ? std::optional<int32_t>(1) : std::nullopt;
}

void SDMSpikyBracketPart::setLevel(int16_t level)
{
    SDMFencedPart::setLevel(level);
    // The suffix is set after the base call, so its deeper level is the one that remains.
    suffix()->setLevel(static_cast<int16_t>(level + 1));
}

// The closing angle stands right after the argument; the suffix follows it, its bottom half a
// margin below the part's bottom edge.
Size SDMSpikyBracketPart::size()
{
    if (isSizeValid())
        return size_;
    const float margin = 0.5f * defaultFontSize();
    const Size inner = argument()->size();
    removeAllDecorations();
    takeLinesOf(*argument());
    const Size suffixSize = suffix()->size();
    // With font size 12 the margin is 6. An argument of 40 by 20 and a suffix of 10 by 8 put the
    // suffix at (46, 15), ending at 23. The part's height stays 20, so the overhang of 3 is not
    // counted in it.
    setRects({Rect {Point {}, inner},
        Rect {Point {inner.width + margin, inner.height - suffixSize.height + margin / 2}, suffixSize}});
    const double width = inner.width + margin + suffixSize.width;
    setSize(Size {width, inner.height});
    // The negative offset moves the closing angle back over margin and suffix: for a width of 56
    // and an argument of 40 it is −16.
    fencer()->correctSizeForPart(*this, Size {width, inner.height}, 0, -static_cast<float>(width - inner.width), static_cast<float>(inner.height));
    validateSize();
    return size_;
}

Ref<String> SDMSpikyBracketPart::latexRepresentation()
{
    return String::format("\\langle %@\\rangle_{%@}", argument()->latexRepresentation(), suffix()->latexRepresentation());
}

Ref<String> SDMSpikyBracketPart::identifierClassName() { return argument()->identifierClassName(); }

std::optional<int32_t> SDMDeterminedPart::indexForQualifier(std::string_view qualifier) const { return limitSlotForQualifier(qualifier); }

void SDMDeterminedPart::setLevel(int16_t level)
{
    SDMFencedPart::setLevel(level);
    // Both limits go one level deeper than the expression; the variable gets no level of its own
    // here.
    lowlimit()->setLevel(static_cast<int16_t>(level + 1));
    uplimit()->setLevel(static_cast<int16_t>(level + 1));
}

// The closing bracket stands right after the expression; the limits follow it, the upper one
// reaching half a margin above the top edge, the lower one half a margin below the bottom edge.
// The variable takes no room.
Size SDMDeterminedPart::size()
{
    if (isSizeValid())
        return size_;
    const float margin = 0.5f * defaultFontSize();
    const Size inner = integrand()->size();
    removeAllDecorations();
    takeLinesOf(*integrand());
    const Size lower = lowlimit()->size();
    const Size upper = uplimit()->size();
    // The empty rectangle holds slot 1 for the variable; without it the limits would slip from
    // slots 2 and 3 to 1 and 2.
    setRects({Rect {Point {}, inner}, Rect {}, Rect {Point {inner.width + margin, inner.height - lower.height + margin / 2}, lower},
        Rect {Point {inner.width + margin, -margin / 2}, upper}});
    // The limits stand one above the other, so the wider one counts. An expression 50 wide, limits
    // of 12 and 18 and a margin of 6 give 74, and the closing bracket is moved back by 24.
    const double width = std::max(upper.width, lower.width) + inner.width + margin;
    setSize(Size {width, inner.height});
    fencer()->correctSizeForPart(*this, Size {width, inner.height}, 0, -static_cast<float>(width - inner.width), static_cast<float>(inner.height));
    validateSize();
    return size_;
}

Ref<String> SDMDeterminedPart::latexRepresentation()
{
    // The variable is not written; the lower limit becomes the subscript and the upper one the
    // superscript.
    return String::format("\\left[%@\\right]_{%@}^{%@}", integrand()->latexRepresentation(), lowlimit()->latexRepresentation(),
        uplimit()->latexRepresentation());
}

Ref<String> SDMDeterminedPart::identifierClassName() { return integrand()->identifierClassName(); }
