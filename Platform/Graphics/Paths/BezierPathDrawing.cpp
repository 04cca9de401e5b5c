// Filling, stroking and clipping with paths in the current graphics context.
#include "Platform/Graphics/Paths/BezierPath.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Private/QtGraphics.h"

#include <numeric>

namespace {

Qt::PenCapStyle qtCap(LineCapStyle style)
{
    switch (style) {
    case LineCapStyle::Round:
        return Qt::RoundCap;
    case LineCapStyle::Square:
        return Qt::SquareCap;
    default:
        return Qt::FlatCap;
    }
}

Qt::PenJoinStyle qtJoin(LineJoinStyle style)
{
    switch (style) {
    case LineJoinStyle::Round:
        return Qt::RoundJoin;
    case LineJoinStyle::Bevel:
        return Qt::BevelJoin;
    default:
        return Qt::SvgMiterJoin;
    }
}

QPen strokePen(const BezierPath& path, const Color& color)
{
    const double width = path.lineWidth();
    QPen pen(QBrush(qtColor(color)), width, Qt::SolidLine, qtCap(path.lineCapStyle()), qtJoin(path.lineJoinStyle()));
    // The miter limit bounds the miter's length against the line width; Qt measures the miter
    // from the joint, half that length.
    pen.setMiterLimit(path.miterLimit() / 2);
    const std::vector<double>& dashes = path.lineDash();
    if (dashes.empty() || std::accumulate(dashes.begin(), dashes.end(), 0.0) <= 0)
        return pen;
    // Qt counts dashes in line widths, a hairline (width 0) as one; an odd pattern repeats so
    // that runs keep alternating between painted and unpainted.
    const double unit = width > 0 ? width : 1;
    QList<qreal> pattern;
    for (int pass = 0; pass < (dashes.size() % 2 == 1 ? 2 : 1); ++pass) {
        for (double length : dashes)
            pattern.push_back(length / unit);
    }
    pen.setDashPattern(pattern);
    pen.setDashOffset(path.lineDashPhase() / unit);
    return pen;
}

void clipTo(const BezierPath& path, Qt::ClipOperation operation, const char* what)
{
    QPainter& painter = GraphicsContext::requireCurrentContext(what).implementation().painter;
    painter.setClipPath(qtPath(path), painter.hasClipping() ? operation : Qt::ReplaceClip);
}

} // namespace

void BezierPath::fill() const
{
    GraphicsContext& context = GraphicsContext::requireCurrentContext("fill a path");
    context.implementation().painter.fillPath(qtPath(*this), qtColor(context.fillColor()));
}

void BezierPath::stroke() const
{
    GraphicsContext& context = GraphicsContext::requireCurrentContext("stroke a path");
    QPainter& painter = context.implementation().painter;
    const QPen pen = strokePen(*this, context.strokeColor());
    // A single solid segment (a fraction bar, a rule) drawn as a line: Qt rasterizes the line's
    // rectangle at once instead of building the stroke's outline and filling it, for the same pixels.
    if (elements_.size() == 2 && elements_[1].kind == BezierPathElement::LineTo && pen.style() == Qt::SolidLine) {
        const QPen previous = painter.pen();
        painter.setPen(pen);
        painter.drawLine(QLineF(points_[0].x, points_[0].y, points_[1].x, points_[1].y));
        painter.setPen(previous);
        return;
    }
    painter.strokePath(qtPath(*this), pen);
}

void BezierPath::addClip() const { clipTo(*this, Qt::IntersectClip, "clip to a path"); }

void BezierPath::setClip() const { clipTo(*this, Qt::ReplaceClip, "clip to a path"); }

void BezierPath::fillRect(Rect rect) { bezierPathWithRect(rect)->fill(); }

void BezierPath::strokeRect(Rect rect) { bezierPathWithRect(rect)->stroke(); }

void BezierPath::strokeLineFromPoint(Point point1, Point point2)
{
    Ref<BezierPath> line = bezierPath();
    line->moveToPoint(point1);
    line->lineToPoint(point2);
    line->stroke();
}

void BezierPath::clipRect(Rect rect) { bezierPathWithRect(rect)->addClip(); }
