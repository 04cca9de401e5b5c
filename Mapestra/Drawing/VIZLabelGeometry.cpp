/*
 * Finds where a road name fits along a line and draws it there. longestStraightRun picks two end
 * points, from node positions or from what elementEndPoints reads out of a path;
 * labelRectAlongLine turns them into a start point, an angle and a covered rectangle;
 * drawRotatedString draws from such a point and angle. Measuring and drawing share
 * systemFont11TextStyle, so the measured width matches the drawn text.
 */
#include "Mapestra/Drawing/VIZLabelGeometry.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

struct StraightRun {
    Point start;
    Point end;
    float length = 0;
};

struct Segment {
    float slope;
    float length;
};

Segment measureSegment(Point from, Point to)
{
    const auto dx = static_cast<float>(to.x - from.x);
    const auto dy = static_cast<float>(to.y - from.y);
    // The slope 1000 stands in for a vertical segment or two equal points, which would otherwise
    // divide by zero.
    return Segment {dx == 0 ? 1000.0f : dy / dx, std::sqrt(dx * dx + dy * dy)};
}

// Whether a segment continues the run of the one before: equal slopes always do (two horizontal
// segments have the ratio 0/0), others when their ratio differs from 1 by less than 0.15 (slopes
// of opposite sign give a negative ratio and so continue too).
bool continuesRun(float slope, float previousSlope)
{
    if (slope == previousSlope)
        return true;
    // For positive slopes this is the larger over the smaller: 1.0 and 1.1 give 1.1 and continue,
    // 1.0 and 1.2 give 1.2 and end the run.
    const float ratio = previousSlope < slope ? slope / previousSlope : previousSlope / slope;
    return ratio - 1 < 0.15;
}

} // namespace

void longestStraightRun(std::span<const Point> points, bool singlePrecisionPoints, Point& first, Point& second)
{
    first = second = Point {};
    if (points.size() < 2)
        return;
    auto pointAt = [&](size_t index) {
        const Point point = points[index];
        return singlePrecisionPoints ? Point {static_cast<float>(point.x), static_cast<float>(point.y)} : point;
    };
    std::optional<StraightRun> longest;
    // Only a strictly longer run replaces the stored one, so the earlier of two equal runs stays.
    auto record = [&](const StraightRun& run) {
        if (!longest || run.length > longest->length)
            longest = run;
    };
    Segment previous = measureSegment(pointAt(0), pointAt(1));
    StraightRun current {pointAt(0), {}, previous.length};
    for (size_t index = 1; index + 1 < points.size(); ++index) {
        const Segment segment = measureSegment(pointAt(index), pointAt(index + 1));
        // Each segment is compared with its direct predecessor, not with the run's start, so a
        // gentle curve can form one run. Its length is the sum of its segments, not the distance
        // between its ends.
        if (continuesRun(segment.slope, previous.slope)) {
            current.length += segment.length;
        } else if (current.length > 0) {
            record(StraightRun {current.start, pointAt(index), current.length});
            current = StraightRun {pointAt(index), {}, segment.length};
        }
        previous = segment;
    }
    // The last run has no segment after it to end it. Recording it here also guarantees that
    // longest holds a value below.
    record(StraightRun {current.start, pointAt(points.size() - 1), current.length});
    const bool endLiesRight = longest->end.x > longest->start.x;
    first = endLiesRight ? longest->start : longest->end;
    second = endLiesRight ? longest->end : longest->start;
}

std::vector<Point> elementEndPoints(const BezierPath& path)
{
    std::vector<Point> ends;
    ends.reserve(path.elementCount());
    for (size_t index = 0; index < path.elementCount(); ++index) {
        std::span<const Point> elementPoints;
        // The last point of a line or curve element is where it ends; control points come before
        // it and are dropped.
        if (path.elementAtIndex(index, elementPoints) != BezierPathElement::ClosePath && !elementPoints.empty())
            ends.push_back(elementPoints.back());
    }
    return ends;
}

Rect labelRectAlongLine(const String* text, Point first, Point last, Point& anchor, float& angle)
{
    if (!text)
        return Rect {};
    const Size textSize = sizeWithAttributes(*text, &systemFont11TextStyle());
    const auto width = static_cast<float>(textSize.width);
    const auto height = static_cast<float>(textSize.height);
    const auto dx = static_cast<float>(last.x - first.x);
    const auto dy = static_cast<float>(last.y - first.y);
    if (dx < 0) {
        SRLog("Warning: dx %f should be greater 0.0 (%@)!", dx, text);
        return Rect {};
    }
    const float length = std::sqrt(dx * dx + dy * dy);
    // A text exactly as long as the line does not fit either. The early returns leave anchor and
    // angle untouched.
    if (length <= width)
        return Rect {};
    angle = dx == 0 ? 90.0f : static_cast<float>(std::atan(dy / dx) / 3.14 * 180);
    const float unitX = dx / length;
    const float unitY = dy / length;
    // Half the spare length goes before the text. From (0, 0) to (60, 80) with a text 60 wide, the
    // margin is 20, the anchor (12, 16), and the text extends 36 across and 48 up.
    const float margin = (length - width) * 0.5f;
    anchor = Point {first.x + margin * unitX, first.y + margin * unitY};
    const float across = width * unitX;
    float up = width * unitY;
    double bottom = anchor.y - 0.5 * height;
    // On a falling line the text ends below its anchor, so the rectangle's bottom moves down by
    // the drop. The height then takes the drop cut to whole units: 7.8 becomes 7.
    if (up < 0) {
        bottom += up;
        up = static_cast<float>(static_cast<int>(std::fabs(up)));
    }
    // A nearly level or nearly vertical text still gets at least one text height in both
    // directions.
    return makeRect(anchor.x, bottom, std::max(height, across), std::max(height, up));
}

void drawRotatedString(const String& text, Point point, float angle)
{
    const Dictionary& style = systemFont11TextStyle();
    const Size textSize = sizeWithAttributes(text, &style);
    Ref<AffineTransform> transform = AffineTransform::transform();
    transform->translateXBy(point.x, point.y);
    transform->rotateByDegrees(angle);
    // This shift comes after the rotation and so acts along the turned text's own vertical axis,
    // which centres the text on the line at any angle.
    transform->translateXBy(0, -0.5 * textSize.height);
    GraphicsContext::saveGraphicsState();
    // Restores the state on every way out, so the rotation does not leak into later drawing.
    ScopeGuard restore([] { GraphicsContext::restoreGraphicsState(); });
    transform->concat();
    drawAtPoint(text, Point {}, &style);
}

const Dictionary& systemFont11TextStyle()
{
    thread_local Ref<Dictionary> style = Dictionary::withEntries({{String::withUTF8(FontAttributeName), Font::systemFontOfSize(11)}});
    return *style;
}
