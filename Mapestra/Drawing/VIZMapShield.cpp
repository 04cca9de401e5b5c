/*
 * Measures, places and draws a road number in its oval. Origin, rectangle and ovals all derive
 * from size(), which measures the text at first use in the style it is drawn in and then keeps the
 * result, so that the overlap test and the drawing work with the same box.
 */
#include "Mapestra/Drawing/VIZMapShield.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Paths/BezierPath.h"

DEFINE_CLASS(VIZMapShield, Object,
    c.keyAccessor("ref", &VIZMapShield::ref););

VIZMapShield::VIZMapShield(Point point, Ref<String> ref, Ref<Color> color) : ref_(std::move(ref)), color_(std::move(color)), point_(point) {}

VIZMapShield::~VIZMapShield() = default;

const Dictionary& VIZMapShield::attributes()
{
    // Each thread makes its own dictionary at its first call and reuses it from then on.
    thread_local Ref<Dictionary> style = Dictionary::withEntries({{String::withUTF8(FontAttributeName), Font::boldSystemFontOfSize(11)},
        {String::withUTF8(ForegroundColorAttributeName), Color::whiteColor()}});
    return *style;
}

Size VIZMapShield::size() const
{
    // A width below 0.1 stands for not yet measured; without a text the size keeps its initial
    // value.
    if (stringSize_.width < 0.1 && ref_)
        stringSize_ = sizeWithAttributes(*ref_, &attributes());
    return stringSize_;
}

Point VIZMapShield::origin() const
{
    const Size textSize = size();
    return Point {point_.x - textSize.width / 2, point_.y - textSize.height / 2};
}

Rect VIZMapShield::labelRect() const
{
    const Size textSize = size();
    const Point start = origin();
    return makeRect(start.x - 2, start.y, textSize.width + 4, textSize.height);
}

void VIZMapShield::drawShield() const
{
    const Rect rect = labelRect();
    if (color_)
        color_->setFill();
    // For the point (100, 50) and a text of 30 by 14, labelRect is (83, 43, 34, 14) and this oval
    // fills (81, 41, 38, 18), which leaves a rim of colour outside the white outline.
    BezierPath::bezierPathWithOvalInRect(makeRect(rect.minX() - 2, rect.minY() - 2, rect.size.width + 4, rect.size.height + 4))->fill();
    Color::whiteColor()->setStroke();
    BezierPath::bezierPathWithOvalInRect(rect)->stroke();
    if (ref_)
        drawAtPoint(*ref_, origin(), &attributes());
}
