#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Graphics/Paths/PathTypes.h"

#include <cstdint>
#include <span>
#include <vector>

class AffineTransform;
class Font;

// A path of straight and cubic Bézier segments in subpaths, with the attributes it is stroked and
// filled with. A path's line width, cap, join, miter limit, flatness and winding rule follow the
// class-wide defaults until they are set on the path. The geometry operations (bounds, flattening,
// containment, reversing, transforming) work on the elements alone, without any pixels.
class BezierPath : public Object {
    OBJECT_CLASS(BezierPath)
public:
    static Ref<BezierPath> bezierPath();
    static Ref<BezierPath> bezierPathWithRect(Rect rect);
    static Ref<BezierPath> bezierPathWithOvalInRect(Rect rect);
    static Ref<BezierPath> bezierPathWithRoundedRect(Rect rect, double xRadius, double yRadius);

    // Construction. Lines and curves need a current point (GenericException otherwise); after
    // closePath the current point is the start of the closed subpath.
    void moveToPoint(Point point);
    void lineToPoint(Point point);
    void curveToPoint(Point point, Point controlPoint1, Point controlPoint2);
    void closePath();
    void relativeMoveToPoint(Point offset);
    void relativeLineToPoint(Point offset);
    void relativeCurveToPoint(Point offset, Point controlOffset1, Point controlOffset2);
    void removeAllPoints();

    void appendBezierPath(const BezierPath& path);
    void appendBezierPathWithRect(Rect rect);
    // Four curves counter-clockwise from the middle of the right edge, closed.
    void appendBezierPathWithOvalInRect(Rect rect);
    // Radii are limited to half the width and half the height.
    void appendBezierPathWithRoundedRect(Rect rect, double xRadius, double yRadius);
    // A polyline: the first point moves when the path is empty, else a line goes to it.
    void appendBezierPathWithPoints(std::span<const Point> points);
    // An arc of the circle around the center from startAngle to endAngle (degrees, counter-clockwise
    // unless clockwise), joined to the current point by a line, or moved to when the path is empty.
    // A sweep of more than 360 degrees draws the full circle once.
    void appendBezierPathWithArcWithCenter(Point center, double radius, double startAngle, double endAngle, bool clockwise = false);
    // The arc of the given radius tangent to the lines from the current point to point1 and from
    // point1 to point2, joined by a line from the current point; a line to point1 when the three
    // points lie on one line or the radius is 0.
    void appendBezierPathWithArcFromPoint(Point point1, Point point2, double radius);
    // Glyph outlines placed at the current point (GenericException without one), each next glyph
    // one advancement further; the current point ends after the last glyph.
    void appendBezierPathWithGlyph(Glyph glyph, const Font& font);
    void appendBezierPathWithGlyphs(std::span<const Glyph> glyphs, const Font& font);

    size_t elementCount() const noexcept { return elements_.size(); }
    BezierPathElement elementAtIndex(size_t index) const;
    // The element and its points (none for close, one for move and line, control points first and
    // then the end point for curves).
    BezierPathElement elementAtIndex(size_t index, std::span<const Point>& associatedPoints) const;
    bool isEmpty() const noexcept { return elements_.empty(); }
    // Raises GenericException for an empty path.
    Point currentPoint() const;

    // The smallest rectangle holding the path's outline (curves by their extremes, not their
    // control points); the zero rectangle for an empty path.
    Rect bounds() const;
    Rect controlPointBounds() const;
    // Whether the point lies inside the path under its winding rule; points on the outline count
    // as inside.
    bool containsPoint(Point point) const;

    Ref<BezierPath> bezierPathByFlatteningPath() const;
    // Each subpath traversed backwards; closed subpaths stay closed.
    Ref<BezierPath> bezierPathByReversingPath() const;
    void transformUsingAffineTransform(const AffineTransform& transform);

    double lineWidth() const noexcept;
    void setLineWidth(double width) noexcept;
    LineCapStyle lineCapStyle() const noexcept;
    void setLineCapStyle(LineCapStyle style) noexcept;
    LineJoinStyle lineJoinStyle() const noexcept;
    void setLineJoinStyle(LineJoinStyle style) noexcept;
    double miterLimit() const noexcept;
    void setMiterLimit(double limit) noexcept;
    // The largest distance a flattened segment may lie from the curve.
    double flatness() const noexcept;
    void setFlatness(double flatness) noexcept;
    WindingRule windingRule() const noexcept;
    void setWindingRule(WindingRule rule) noexcept;
    // Lengths of painted and unpainted runs, starting phase units into the pattern; an empty pattern
    // strokes solid. Raises InvalidArgumentException for a negative or non-finite length.
    void setLineDash(std::span<const double> pattern, double phase);
    const std::vector<double>& lineDash() const noexcept { return dashPattern_; }
    double lineDashPhase() const noexcept { return dashPhase_; }

    static double defaultLineWidth() noexcept;
    static void setDefaultLineWidth(double width) noexcept;
    static LineCapStyle defaultLineCapStyle() noexcept;
    static void setDefaultLineCapStyle(LineCapStyle style) noexcept;
    static LineJoinStyle defaultLineJoinStyle() noexcept;
    static void setDefaultLineJoinStyle(LineJoinStyle style) noexcept;
    static double defaultMiterLimit() noexcept;
    static void setDefaultMiterLimit(double limit) noexcept;
    static double defaultFlatness() noexcept;
    static void setDefaultFlatness(double flatness) noexcept;
    static WindingRule defaultWindingRule() noexcept;
    static void setDefaultWindingRule(WindingRule rule) noexcept;

    // Drawing in the current graphics context (InternalInconsistencyException without one): fill
    // with the context's fill colour under the winding rule, stroke with its stroke colour and the
    // path's line attributes; addClip narrows the context's clip to the path, setClip replaces it.
    void fill() const;
    void stroke() const;
    // As stroke(), the path moved by the offset, for a small figure drawn many times (a formula's
    // signs): onto images drawn through a scale without rotation its coverage is kept per offset
    // within the device pixel (rounded to 1/16) and copied after, within a few shades of stroking.
    void strokeRepeated(Point offset) const;
    void addClip() const;
    void setClip() const;
    static void fillRect(Rect rect);
    static void strokeRect(Rect rect);
    static void strokeLineFromPoint(Point point1, Point point2);
    static void clipRect(Rect rect);

    Ref<Object> copy() const override;
    Ref<String> description() const override;

    // The elements in storage order; each owns pointCount(kind) points from its firstPoint on.
    struct Element {
        BezierPathElement kind;
        uint32_t firstPoint;
    };
    std::span<const Element> elements() const noexcept { return elements_; }
    std::span<const Point> points() const noexcept { return points_; }

private:
    enum AttributeBit : uint8_t { LineWidthSet = 1, CapSet = 2, JoinSet = 4, MiterSet = 8, FlatnessSet = 16, RuleSet = 32 };

    template <class Value>
    void setAttribute(Value& attribute, Value value, AttributeBit bit) noexcept;
    void append(BezierPathElement kind, std::initializer_list<Point> points);
    void requireCurrentPoint(const char* operation) const;

    std::vector<Element> elements_;
    std::vector<Point> points_;
    // Start of the subpath the next line or curve continues: where closePath returns to.
    Point subpathStart_;
    double lineWidth_ = 1;
    double miterLimit_ = 10;
    double flatness_ = 0.6;
    std::vector<double> dashPattern_;
    double dashPhase_ = 0;
    LineCapStyle lineCap_ = LineCapStyle::Butt;
    LineJoinStyle lineJoin_ = LineJoinStyle::Miter;
    WindingRule windingRule_ = WindingRule::NonZero;
    uint8_t attributesSet_ = 0;
};
