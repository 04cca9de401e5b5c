// The cursor of a parent part: activation of children, stroke routing and click routing.
#include "Docuvane/Formulas/Parts/SDMParentPart.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Decorations/SDMRectObject.h"
#include "Docuvane/Formulas/Keyboard/SDMStroke.h"
#include "Platform/Core/Values/CharacterSet.h"

namespace {

// The platform's point-in-rectangle test: the top and left edges belong to the rectangle.
bool rectHoldsPoint(const Rect& rect, Point point)
{
    // The right and bottom edges are excluded, so children that touch never both claim a point:
    // with one spanning x 0 to 10 and the next 10 to 20, x = 10 belongs to the second.
    return point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY();
}

} // namespace

void SDMParentPart::setStatus(int32_t status)
{
    // The active child is found through currentIndex_, so it must be deactivated before the index
    // is cleared below.
    if (status_ == CursorInChild && status != CursorInChild) {
        if (SDMPart* active = activePart())
            active->deactivate();
    }
    SDMPart::setStatus(status);
    if (status < CaretInside || status > ChildrenSelected)
        currentIndex_ = -1;
}

bool SDMParentPart::activatePartAtIndex(int32_t index, bool fromLeft, bool deep)
{
    // The old child is looked up by the old index, so it has to be deactivated before
    // currentIndex_ moves.
    if (SDMPart* active = activePart())
        active->deactivate();
    currentIndex_ = index;
    SDMPart* child = partAtIndex(index);
    if (!child || !child->activateFromLeft(fromLeft, deep))
        return false;
    setStatus(CursorInChild);
    return true;
}

bool SDMParentPart::activateFromLeft(bool fromLeft, bool deep)
{
    // A shallow activation focuses the part as a whole. A deep one puts the cursor into the first
    // or last child, but passes deep as false, so the descent goes one level.
    if (!deep)
        return SDMPart::activateFromLeft(fromLeft, deep);
    if (SDMPart* active = activePart())
        active->deactivate();
    if (parts_.empty()) {
        setStatus(fromLeft ? FocusedFromLeft : FocusedFromRight);
        return false;
    }
    currentIndex_ = fromLeft ? 0 : lastIndex();
    setStatus(CursorInChild);
    return activePart()->activateFromLeft(fromLeft, false);
}

void SDMParentPart::activatePart(SDMPart& child)
{
    currentIndex_ = indexOfPart(&child);
    setStatus(CursorInChild);
    child.activate();
}

void SDMParentPart::deactivatePart(SDMPart&)
{
    if (SDMPart* active = activePart())
        active->deactivate();
    // Inactive lies outside 1 to 3, so setStatus also clears the index.
    deactivate();
}

bool SDMParentPart::handleStroke(SDMStroke& stroke)
{
    const char16_t code = stroke.strokecode();
    if (status_ == CursorInChild) {
        SDMPart* active = activePart();
        // The innermost active part gets the stroke first; an arrow is acted on here when the
        // child declines it.
        if (active && active->handleStroke(stroke))
            return true;
        SRLog("%@ activePart %@ did not handle stroke", this, active);
        switch (code) {
        case SDMStroke::UpArrow:
            setStatus(FocusedFromRight);
            return true;
        case SDMStroke::RightArrow:
            // With three children, right arrows move the index from 0 to 1 to 2, and the next one
            // focuses the whole part from the right. A further one is declined below, which leaves
            // it to the enclosing part.
            if (currentIndex_ < lastIndex()) {
                SRLog("SDMParentPart %@ NSRightArrowFunctionKey", this);
                activatePartAtIndex(currentIndex_ + 1, true, false);
            } else {
                setStatus(FocusedFromRight);
            }
            return true;
        case SDMStroke::LeftArrow:
            if (currentIndex_ > 0)
                activatePartAtIndex(currentIndex_ - 1, false, false);
            else
                setStatus(FocusedFromLeft);
            return true;
        default:
            break;
        }
        static const Ref<CharacterSet> alphanumerics = CharacterSet::alphanumericCharacterSet();
        // An unhandled letter or digit counts as consumed, so enclosing parts do not get to act on
        // it.
        if (alphanumerics->characterIsMember(code))
            return true;
        if (active)
            active->deactivate();
        return false;
    }
    if (isFocused()) {
        if (code != SDMStroke::DownArrow)
            return false;
        // The cursor enters at the end from which the focus came: the first child from the left,
        // the last from the right.
        if (status_ == FocusedFromLeft)
            activatePartAtIndex(0, true, false);
        else
            activatePartAtIndex(lastIndex(), false, false);
        return true;
    }
    return false;
}

bool SDMParentPart::handleCommand(const String& command)
{
    SDMPart* active = activePart();
    SRLog("%@ handleCommand activePart %@ parts %@", this, active, static_cast<int>(parts_.size()));
    return active && active->handleCommand(command);
}

void SDMParentPart::clickedOnPoint(Point point)
{
    // Both lengths are checked because the rectangles date from a layout and need not match the
    // current children.
    for (size_t index = 0; index < rects_.size() && index < parts_.size(); ++index) {
        const Rect rect = rects_[index]->rect();
        if (!rectHoldsPoint(rect, point))
            continue;
        activatePartAtIndex(static_cast<int32_t>(index), true, true);
        // The child expects coordinates from its own top-left corner: a click at (25, 8) on a
        // rectangle with origin (20, 5) arrives as (5, 3).
        parts_[index]->clickedOnPoint(Point {point.x - rect.origin.x, point.y - rect.origin.y});
        return;
    }
}
