// Filling, stroking and clipping with paths in the current graphics context.
#include "Platform/Graphics/Paths/BezierPath.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Private/CoverageMasks.h"
#include "Platform/Graphics/Private/QtGraphics.h"

#include <algorithm>
#include <cmath>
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

void strokeMovedBy(QPainter& painter, const BezierPath& path, const QPen& pen, QPointF offset)
{
    const std::span<const BezierPath::Element> elements = path.elements();
    const std::span<const Point> points = path.points();
    // A single solid segment (a fraction bar, a rule) drawn as a line: Qt rasterizes the line's
    // rectangle at once instead of building the stroke's outline and filling it, for the same pixels.
    if (elements.size() == 2 && elements[1].kind == BezierPathElement::LineTo && pen.style() == Qt::SolidLine) {
        const QPen previous = painter.pen();
        painter.setPen(pen);
        painter.drawLine(QLineF(QPointF(points[0].x, points[0].y) + offset, QPointF(points[1].x, points[1].y) + offset));
        painter.setPen(previous);
        return;
    }
    painter.strokePath(offset.isNull() ? qtPath(path) : qtPath(path).translated(offset), pen);
}

// A figure's stroke: its elements with their points from its first point, the line's attributes,
// the scale to device pixels, the offset within the pixel and the colour.
struct FigureKey {
    std::vector<double> shape;
    double scaleX;
    double scaleY;
    int phaseX;
    int phaseY;
    QRgb color;
    bool operator==(const FigureKey&) const = default;
};

struct FigureKeyHash {
    size_t operator()(const FigureKey& key) const noexcept
    {
        size_t hash = std::hash<double>()(key.scaleX) ^ std::hash<double>()(key.scaleY) << 1;
        for (double number : key.shape)
            hash = hash * 1099511628211u ^ std::hash<double>()(number);
        return (hash * 1099511628211u ^ size_t(key.phaseX * 64 + key.phaseY)) * 1099511628211u ^ key.color;
    }
};

coverage::Table<FigureKey, FigureKeyHash>& figures()
{
    static auto& table = *new coverage::Table<FigureKey, FigureKeyHash>(4 << 20);
    return table;
}

// Larger figures cost more to composite than to stroke.
constexpr size_t MostFigureElements = 16;
constexpr double MostFigurePixels = 256 * 256;

bool strokeFigure(QPainter& painter, const BezierPath& path, const QPen& pen, QPointF offset)
{
    coverage::DevicePixels device(painter);
    if (!device.active())
        return false;
    const QTransform& toDevice = device.toDevice();
    const Point first = path.points().front();
    FigureKey key {{}, toDevice.m11(), toDevice.m22(), 0, 0, pen.color().rgba()};
    key.shape = {pen.widthF(), double(pen.capStyle()), double(pen.joinStyle()), pen.miterLimit()};
    double left = 0, top = 0, right = 0, bottom = 0;
    for (size_t index = 0; index < path.elementCount(); ++index) {
        std::span<const Point> points;
        key.shape.push_back(double(path.elementAtIndex(index, points)));
        for (const Point& point : points) {
            const double x = point.x - first.x, y = point.y - first.y;
            key.shape.insert(key.shape.end(), {x, y});
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Joins reach at most the miter limit times the width from the points; a hairline a pixel.
    const double reach = std::max(pen.widthF(), 1.0) * std::max(pen.miterLimit(), 1.0) + 2 / std::min(std::abs(key.scaleX), std::abs(key.scaleY));
    const QRectF bounds(QPointF(left - reach, top - reach), QPointF(right + reach, bottom + reach));
    if (bounds.width() * std::abs(key.scaleX) * bounds.height() * std::abs(key.scaleY) > MostFigurePixels)
        return false;
    const coverage::Place place = device.placeOf(QPointF(first.x, first.y) + offset);
    key.phaseX = place.phaseX;
    key.phaseY = place.phaseY;
    device.composite(place, figures().mask(key, [&] {
        const QPainterPath figure = qtPath(path).translated(-first.x, -first.y);
        return coverage::filled(toDevice, place, bounds, [&](QPainter& scratch) { scratch.strokePath(figure, pen); });
    }));
    return true;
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
    strokeMovedBy(painter, *this, strokePen(*this, context.strokeColor()), QPointF());
}

void BezierPath::strokeRepeated(Point offset) const
{
    GraphicsContext& context = GraphicsContext::requireCurrentContext("stroke a path");
    QPainter& painter = context.implementation().painter;
    const QPen pen = strokePen(*this, context.strokeColor());
    const QPointF shift(offset.x, offset.y);
    // A single segment is drawn as a line already.
    if (elements_.size() > 2 && elements_.size() <= MostFigureElements && pen.style() == Qt::SolidLine && strokeFigure(painter, *this, pen, shift))
        return;
    strokeMovedBy(painter, *this, pen, shift);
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
