// Layout of a row: gaps by the kinds of neighbouring children, alignment on a common baseline or
// middle line, drawing with caret and selection, and click routing.
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Decorations/SDMRectObject.h"
#include "Docuvane/Formulas/Tables/SDMOperator.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <algorithm>
#include <cmath>

namespace {

// Goes by the text shown, so it needs no operator record.
bool isRelationText(SDMPart& part)
{
    auto* text = as<SDMTextPart>(&part);
    return text && SDMOperator::isRelationOperatorString(&text->contentsInPlace());
}

// Goes by the record the operator scan picked, unlike the test on the text above.
bool isRelationOperatorPart(SDMPart& part)
{
    auto* text = as<SDMTextPart>(&part);
    return text && SDMOperator::isRelationOperator(text->operatorRecord());
}

bool isEqualsText(SDMPart& part)
{
    auto* text = as<SDMTextPart>(&part);
    return text && text->contentsInPlace().isEqualToASCII("=");
}

} // namespace

// The tests run from general to specific: a text formula uses the narrow gap throughout, a
// relation on either side forces the wide one, and only then do the kinds decide. At font size 20
// the three gaps are 4, 8 and 24.
float SDMExpressionPart::displacementBetween(SDMPart& left, SDMPart& right)
{
    if (isTextFormula())
        return identifierShift();
    if (isRelationText(left) || isRelationText(right))
        return relationShift();
    const int32_t leftKind = left.kind();
    const int32_t rightKind = right.kind();
    switch (leftKind) {
    case IdentifierKind:
        if (rightKind == IdentifierKind)
            return identifierShift();
        if (rightKind == OperatorKind)
            return isRelationOperatorPart(right) ? relationShift() : operatorShift();
        if (rightKind == ArgumentSeparatorKind)
            return 0;
        return operatorShift();
    case NumberKind:
        return identifierShift();
    case FunctionNameKind:
        return operatorShift();
    case OperatorKind:
        // The range test depends on the order in which the kinds are declared.
        if (rightKind >= PlainKind && rightKind <= FunctionNameKind)
            return isRelationOperatorPart(left) ? relationShift() : operatorShift();
        return operatorShift();
    case ArgumentSeparatorKind:
        return 0;
    default:
        return operatorShift();
    }
}

Size SDMExpressionPart::size()
{
    // The scan comes before the validity test because the records it picks influence the gaps.
    if (needsOperatorScan_)
        determineOperatorsAndIdentifierClasses();
    if (isSizeValid())
        return size_;
    const float d = defaultFontSize();
    rects_.clear();
    minLeftMarginToCompareSymbol_.reset();
    if (parts_.empty()) {
        setSize(Size {2 * d / 3, d});
        ascender_ = d - 3;
        middleline_ = d / 2;
        hasAscender_ = true;
        validateSize();
        return size_;
    }

    // Side by side with their gaps; the tallest baseline (A) and middle line (M) are tracked.
    float x = 0;
    float largestAscender = 0;
    float largestMiddleline = 0;
    for (size_t index = 0; index < parts_.size(); ++index) {
        SDMPart& child = *parts_[index];
        // The child is measured first because a layout is what sets its ascender and middle line,
        // as it does for a row here.
        const Size childSize = child.size();
        if (child.hasAscender())
            largestAscender = std::max(largestAscender, child.ascender());
        else
            largestMiddleline = std::max(largestMiddleline, child.middleline());
        // Each further equal sign overwrites the margin, so the last one counts.
        if (isEqualsText(child))
            minLeftMarginToCompareSymbol_ = x;
        rects_.push_back(make<SDMRectObject>(Rect {Point {x, 0}, childSize}));
        x += static_cast<float>(childSize.width);
        if (index + 1 == parts_.size())
            break;
        // An operator that opens the row is a sign and stays close to its operand, whatever gap
        // its kind would get elsewhere.
        const bool leadingOperator = index == 0 && child.kind() == OperatorKind;
        x += leadingOperator ? 1.0f : displacementBetween(child, *parts_[index + 1]);
    }

    // Baselines line up unless a centred child reaches further down than the math axis, then
    // middle lines do. Either way the minus signs sit on the axis with the centred children.
    const float axis = mathAxis(largestAscender);
    // When this holds, axis minus middle line is not negative for any centred child, so none of
    // them starts above the row's top.
    const bool baselineDominates = largestMiddleline <= axis;
    const float baselineBelowAxis = axisHeight();
    for (size_t index = 0; index < parts_.size(); ++index) {
        SDMPart& child = *parts_[index];
        float y;
        if (baselineDominates)
            y = child.hasAscender() ? std::floor(largestAscender - child.ascender()) : axis - child.middleline();
        else
            y = child.hasAscender() ? largestMiddleline + baselineBelowAxis - child.ascender() : largestMiddleline - child.middleline();
        rects_[index]->setYOrigin(y);
    }
    Rect united;
    // The shifts can make the row higher than its highest child: heights 20 at y 0 and 18 at y 5
    // unite to 23.
    for (const Ref<SDMRectObject>& rect : rects_)
        united = unionRect(united, rect->rect());
    // hasAscender_ tells an enclosing row how to align this one, by its baseline or by its middle
    // line. In the second case ascender_ keeps its old value and is not to be read.
    if (baselineDominates) {
        ascender_ = largestAscender;
        middleline_ = static_cast<float>(united.size.height) / 2;
        hasAscender_ = true;
    } else {
        middleline_ = largestMiddleline;
        hasAscender_ = false;
    }
    setSize(Size {x, std::ceil(united.size.height)});
    validateSize();
    return size_;
}

std::optional<float> SDMExpressionPart::minLeftMarginToCompareSymbol()
{
    // Called for its effect: a due layout records the margin, while a valid one leaves the
    // recorded value in place.
    size();
    return minLeftMarginToCompareSymbol_;
}

void SDMExpressionPart::drawWithFrame(Rect frame, Object* view)
{
    // Drawing does not lay the row out; it relies on an earlier size(). Differing counts mean the
    // children have changed since, and the loops below would pair them with the wrong rectangles
    // or run past the end.
    if (rects_.size() != parts_.size()) {
        SRLog("Warning: %@ should have as many  _rects (%d) as _parts (%d)!", this, static_cast<int>(rects_.size()), static_cast<int>(parts_.size()));
        return;
    }
    // The stored rectangles are relative to the row's origin; this moves them to where the frame
    // lies.
    auto moved = [&](Rect rect) {
        rect.origin.x += frame.origin.x;
        rect.origin.y += frame.origin.y;
        return rect;
    };
    // Backgrounds are painted before the children so that they lie beneath them. A selection of
    // children takes precedence over the focus, and the dashed frame appears only when neither
    // applies.
    if (status_ == ChildrenSelected) {
        Rect selected;
        const size_t first = static_cast<size_t>(std::max(currentIndex_, 0));
        // The second bound cuts off a selection that reaches past the last child. Current index 1
        // with length 2 covers rectangles 1 and 2.
        for (size_t index = first; index < first + selectionLength_ && index < rects_.size(); ++index)
            selected = unionRect(selected, rects_[index]->rect());
        drawBackground(moved(selected), view);
    } else if (isFocused()) {
        drawBackground(frame, view);
    } else if (parts_.empty()) {
        drawDashedFrame(frame, view);
    }

    for (size_t index = 0; index < parts_.size(); ++index)
        parts_[index]->drawWithFrame(moved(rects_[index]->rect()), view);

    if (status_ != CaretInside)
        return;
    // At index 0 the caret stands at the row's left edge, after the last child at that child's
    // right edge. In between it stands a third of the way into the gap, nearer the child before
    // it: from 30 to 39 it is at 33.
    double caretX = frame.origin.x;
    if (currentIndex_ > 0 && static_cast<size_t>(currentIndex_) <= rects_.size()) {
        const Rect before = rects_[static_cast<size_t>(currentIndex_ - 1)]->rect();
        caretX += before.maxX();
        if (static_cast<size_t>(currentIndex_) < rects_.size())
            caretX += (rects_[static_cast<size_t>(currentIndex_)]->rect().minX() - before.maxX()) / 3;
    }
    Color::redColor()->set();
    BezierPath::strokeLineFromPoint(Point {caretX, frame.minY()}, Point {caretX, frame.maxY()});
}

void SDMExpressionPart::clickedOnPoint(Point point)
{
    if (cActivationSuppressed_)
        return;
    // Both counts are checked because rectangles exist only after a layout and may not match the
    // children.
    for (size_t index = 0; index < rects_.size() && index < parts_.size(); ++index) {
        const Rect rect = rects_[index]->rect();
        SDMPart& child = *parts_[index];
        // Text parts and subscripts are not entered. The loop goes on past them to the next child,
        // so a click on a text puts the caret behind it: with texts at 0 to 10 and 18 to 28, a
        // click at 5 sets the cursor to index 1.
        if (pointInRect(point, rect) && !as<SDMTextPart>(&child) && !child.isSubPart()) {
            activatePartAtIndex(static_cast<int32_t>(index), true, true);
            // The child expects the point relative to its own origin, as this row does.
            child.clickedOnPoint(Point {point.x - rect.origin.x, point.y - rect.origin.y});
            return;
        }
        if (rect.minX() > point.x) {
            setCursorToIndex(static_cast<int32_t>(index));
            return;
        }
    }
}
