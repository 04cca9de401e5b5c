/*
 * Stores a path as two lists, elements and points, where an element holds the index of its first
 * point and its kind tells how many points it owns. Moves, lines, curves and closes go through
 * append, which keeps the lists in step; the relative forms first turn offsets into absolute
 * points. subpathStart_ is set by moves and read by currentPoint after a close, so code that
 * replaces or transforms the points has to update it too. Attributes are separate from the
 * geometry: a getter returns the path's own value if its bit in attributesSet_ is set, else the
 * class-wide default.
 */
#include "Platform/Graphics/Paths/BezierPath.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"

#include <atomic>
#include <cmath>

DEFINE_CLASS(BezierPath, Object,
    c.keyAccessor("lineWidth", &BezierPath::lineWidth);
    c.keyAccessor("isEmpty", &BezierPath::isEmpty);
    c.keyAccessor("elementCount", &BezierPath::elementCount););

namespace {

// Each default is atomic by itself, so threads may read and change it without a lock, but several
// read in a row are no common snapshot.
struct PathDefaults {
    std::atomic<double> lineWidth {1};
    std::atomic<double> miterLimit {10};
    std::atomic<double> flatness {0.6};
    std::atomic<LineCapStyle> lineCap {LineCapStyle::Butt};
    std::atomic<LineJoinStyle> lineJoin {LineJoinStyle::Miter};
    std::atomic<WindingRule> windingRule {WindingRule::NonZero};
};

PathDefaults& pathDefaults()
{
    // Built on the first call, so the defaults are usable even while other static objects are
    // being initialized.
    static PathDefaults defaults;
    return defaults;
}

// Has to agree with the number of points append receives for the kind; otherwise readers would run
// into the next element's points. Moves and lines fall under the default case.
constexpr size_t pointCountOf(BezierPathElement kind)
{
    switch (kind) {
    case BezierPathElement::CurveTo:
        return 3;
    case BezierPathElement::ClosePath:
        return 0;
    default:
        return 1;
    }
}

Point offsetPoint(Point point, Point offset) { return {point.x + offset.x, point.y + offset.y}; }

const char* elementName(BezierPathElement kind)
{
    // Indexed by the enumerator's value, so the order here has to follow BezierPathElement.
    static const char* const names[] = {"moveto", "lineto", "curveto", "closepath"};
    return names[static_cast<int>(kind)];
}

} // namespace

Ref<BezierPath> BezierPath::bezierPath() { return make<BezierPath>(); }

Ref<BezierPath> BezierPath::bezierPathWithRect(Rect rect)
{
    Ref<BezierPath> path = bezierPath();
    path->appendBezierPathWithRect(rect);
    return path;
}

Ref<BezierPath> BezierPath::bezierPathWithOvalInRect(Rect rect)
{
    Ref<BezierPath> path = bezierPath();
    path->appendBezierPathWithOvalInRect(rect);
    return path;
}

Ref<BezierPath> BezierPath::bezierPathWithRoundedRect(Rect rect, double xRadius, double yRadius)
{
    Ref<BezierPath> path = bezierPath();
    path->appendBezierPathWithRoundedRect(rect, xRadius, yRadius);
    return path;
}

void BezierPath::append(BezierPathElement kind, std::initializer_list<Point> points)
{
    // The element goes in before its points, while points_.size() is still the index its first
    // point will get. With 4 points stored, a curve records 4 and then fills 4 to 6.
    elements_.push_back({kind, static_cast<uint32_t>(points_.size())});
    points_.insert(points_.end(), points);
}

void BezierPath::requireCurrentPoint(const char* operation) const
{
    // Testing for an element is enough: lines, curves and closes are refused on an empty path, so
    // a path built with them begins with a move.
    if (elements_.empty())
        throw GenericException(std::string(operation) + " needs a current point; the path is empty");
}

void BezierPath::moveToPoint(Point point)
{
    append(BezierPathElement::MoveTo, {point});
    subpathStart_ = point;
}

void BezierPath::lineToPoint(Point point)
{
    requireCurrentPoint("lineToPoint");
    append(BezierPathElement::LineTo, {point});
}

void BezierPath::curveToPoint(Point point, Point controlPoint1, Point controlPoint2)
{
    requireCurrentPoint("curveToPoint");
    // The end point comes first among the arguments but is stored last, because currentPoint takes
    // the last stored point.
    append(BezierPathElement::CurveTo, {controlPoint1, controlPoint2, point});
}

void BezierPath::closePath()
{
    requireCurrentPoint("closePath");
    append(BezierPathElement::ClosePath, {});
}

void BezierPath::relativeMoveToPoint(Point offset)
{
    // currentPoint would throw as well, but checking here makes the message name the operation
    // that was called.
    requireCurrentPoint("relativeMoveToPoint");
    moveToPoint(offsetPoint(currentPoint(), offset));
}

void BezierPath::relativeLineToPoint(Point offset)
{
    requireCurrentPoint("relativeLineToPoint");
    lineToPoint(offsetPoint(currentPoint(), offset));
}

void BezierPath::relativeCurveToPoint(Point offset, Point controlOffset1, Point controlOffset2)
{
    requireCurrentPoint("relativeCurveToPoint");
    // All three offsets count from the same start, not from each other: from (10, 10), offset (5,
    // 0) and first control offset (1, 2) give (15, 10) and (11, 12).
    const Point start = currentPoint();
    curveToPoint(offsetPoint(start, offset), offsetPoint(start, controlOffset1), offsetPoint(start, controlOffset2));
}

void BezierPath::removeAllPoints()
{
    // Only geometry is cleared. Attributes and dash pattern stay, which flattening and reversing
    // rely on to keep them in their results.
    elements_.clear();
    points_.clear();
    subpathStart_ = {};
}

void BezierPath::appendBezierPath(const BezierPath& path)
{
    // Appending a path to itself would grow the vectors while they are being read and invalidate
    // the iterators, so a copy serves as the source.
    if (&path == this) {
        const BezierPath copy = path;
        appendBezierPath(copy);
        return;
    }
    for (const Element& element : path.elements_) {
        std::span<const Point> points(path.points_.data() + element.firstPoint, pointCountOf(element.kind));
        // The index is rebased onto this path's list: after 3 existing points, the other path's
        // first element gets 3 instead of 0. The other path's attributes are not taken over.
        elements_.push_back({element.kind, static_cast<uint32_t>(points_.size())});
        points_.insert(points_.end(), points.begin(), points.end());
    }
    // An empty path leaves the start alone, so a later close still returns to this path's own
    // subpath.
    if (!path.elements_.empty())
        subpathStart_ = path.subpathStart_;
}

void BezierPath::appendBezierPathWithGlyph(Glyph glyph, const Font& font)
{
    appendBezierPathWithGlyphs(std::span<const Glyph>(&glyph, 1), font);
}

void BezierPath::appendBezierPathWithGlyphs(std::span<const Glyph> glyphs, const Font& font)
{
    requireCurrentPoint("appendBezierPathWithGlyphs");
    // Tracked apart from the path's current point, which outlines can move. From x = 10 with
    // advancements 6 and 8, the glyphs start at 10 and 16 and the final move goes to 24.
    Point origin = currentPoint();
    for (Glyph glyph : glyphs) {
        font.appendOutlineOfGlyph(glyph, origin, *this);
        origin.x += font.advancementForGlyph(glyph).width;
    }
    // Added even for an empty span, so the call ends the subpath in progress and later segments
    // start a new one.
    moveToPoint(origin);
}

BezierPathElement BezierPath::elementAtIndex(size_t index) const
{
    if (index >= elements_.size())
        throw RangeException("element index " + std::to_string(index) + " beyond the path's " + std::to_string(elements_.size()) + " elements");
    return elements_[index].kind;
}

BezierPathElement BezierPath::elementAtIndex(size_t index, std::span<const Point>& associatedPoints) const
{
    const BezierPathElement kind = elementAtIndex(index);
    // The index was checked by the call above. The span looks into points_, so it must not be used
    // after the path's points change.
    associatedPoints = std::span<const Point>(points_.data() + elements_[index].firstPoint, pointCountOf(kind));
    return kind;
}

Point BezierPath::currentPoint() const
{
    if (elements_.empty())
        throw GenericException("the empty path has no current point");
    // A close owns no points, so the last stored point would be where the subpath ended before
    // closing.
    if (elements_.back().kind == BezierPathElement::ClosePath)
        return subpathStart_;
    return points_.back();
}

void BezierPath::transformUsingAffineTransform(const AffineTransform& transform)
{
    for (Point& point : points_)
        point = transform.transformPoint(point);
    // Without this, a line added after a close would start from the untransformed position. Line
    // width and dashes are not scaled.
    subpathStart_ = transform.transformPoint(subpathStart_);
}

// The default is looked up at each call, so a changed default reaches existing paths that have no
// value of their own.
double BezierPath::lineWidth() const noexcept { return attributesSet_ & LineWidthSet ? lineWidth_ : defaultLineWidth(); }
LineCapStyle BezierPath::lineCapStyle() const noexcept { return attributesSet_ & CapSet ? lineCap_ : defaultLineCapStyle(); }
LineJoinStyle BezierPath::lineJoinStyle() const noexcept { return attributesSet_ & JoinSet ? lineJoin_ : defaultLineJoinStyle(); }
double BezierPath::miterLimit() const noexcept { return attributesSet_ & MiterSet ? miterLimit_ : defaultMiterLimit(); }
double BezierPath::flatness() const noexcept { return attributesSet_ & FlatnessSet ? flatness_ : defaultFlatness(); }
WindingRule BezierPath::windingRule() const noexcept { return attributesSet_ & RuleSet ? windingRule_ : defaultWindingRule(); }

// The bit is set even if the value equals the default, which detaches the path from later changes
// of that default.
template <class Value>
void BezierPath::setAttribute(Value& attribute, Value value, AttributeBit bit) noexcept
{
    attribute = value;
    attributesSet_ |= bit;
}

void BezierPath::setLineWidth(double width) noexcept { setAttribute(lineWidth_, width, LineWidthSet); }
void BezierPath::setLineCapStyle(LineCapStyle style) noexcept { setAttribute(lineCap_, style, CapSet); }
void BezierPath::setLineJoinStyle(LineJoinStyle style) noexcept { setAttribute(lineJoin_, style, JoinSet); }
void BezierPath::setMiterLimit(double limit) noexcept { setAttribute(miterLimit_, limit, MiterSet); }
void BezierPath::setFlatness(double flatness) noexcept { setAttribute(flatness_, flatness, FlatnessSet); }
void BezierPath::setWindingRule(WindingRule rule) noexcept { setAttribute(windingRule_, rule, RuleSet); }

void BezierPath::setLineDash(std::span<const double> pattern, double phase)
{
    for (double length : pattern) {
        // The negated comparison also rejects NaN, for which every ordered comparison is false.
        if (!(length >= 0) || !std::isfinite(length))
            throw InvalidArgumentException("dash lengths must be finite and not negative; found " + std::to_string(length));
    }
    if (!std::isfinite(phase))
        throw InvalidArgumentException("the dash phase must be finite");
    // Stored only after all checks have passed, so a rejected pattern leaves the previous one in
    // place.
    dashPattern_.assign(pattern.begin(), pattern.end());
    dashPhase_ = phase;
}

double BezierPath::defaultLineWidth() noexcept { return pathDefaults().lineWidth; }
void BezierPath::setDefaultLineWidth(double width) noexcept { pathDefaults().lineWidth = width; }
LineCapStyle BezierPath::defaultLineCapStyle() noexcept { return pathDefaults().lineCap; }
void BezierPath::setDefaultLineCapStyle(LineCapStyle style) noexcept { pathDefaults().lineCap = style; }
LineJoinStyle BezierPath::defaultLineJoinStyle() noexcept { return pathDefaults().lineJoin; }
void BezierPath::setDefaultLineJoinStyle(LineJoinStyle style) noexcept { pathDefaults().lineJoin = style; }
double BezierPath::defaultMiterLimit() noexcept { return pathDefaults().miterLimit; }
void BezierPath::setDefaultMiterLimit(double limit) noexcept { pathDefaults().miterLimit = limit; }
double BezierPath::defaultFlatness() noexcept { return pathDefaults().flatness; }
void BezierPath::setDefaultFlatness(double flatness) noexcept { pathDefaults().flatness = flatness; }
WindingRule BezierPath::defaultWindingRule() noexcept { return pathDefaults().windingRule; }
void BezierPath::setDefaultWindingRule(WindingRule rule) noexcept { pathDefaults().windingRule = rule; }

// The copy includes attributesSet_, so attributes that follow the defaults here follow them in the
// copy too.
Ref<Object> BezierPath::copy() const { return make<BezierPath>(*this); }

Ref<String> BezierPath::description() const
{
    std::string text = "Path <" + std::to_string(elements_.size()) + " elements>";
    for (const Element& element : elements_) {
        text += String::format("\n  %s", elementName(element.kind))->utf8();
        // Points follow their element's name in storage order, as in "lineto 10 5"; a curve lists
        // both control points before its end, and a close lists none.
        for (size_t index = 0; index < pointCountOf(element.kind); ++index) {
            const Point& point = points_[element.firstPoint + index];
            text += String::format(" %g %g", point.x, point.y)->utf8();
        }
    }
    return String::withUTF8(text);
}
