/*
 * Connects the graphics layer to Qt: it prepares a painter on a device and translates colours,
 * matrices, paths and compositing operations into Qt's types. A context's painter starts with the
 * base transform as its world transform, and unflippedBase builds such a transform for a y axis
 * that points up. The conversions keep no state between calls and read only their arguments. The
 * application object is the one process-wide piece, set up at most once by
 * ensureGraphicsApplication.
 */
#include "Platform/Graphics/Private/QtGraphics.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <QGuiApplication>

#include <cstdlib>
#include <mutex>

// The painter begins on the device right here, so the device has to outlive its painting.
GraphicsContext::Implementation::Implementation(QPaintDevice& device, const QTransform& baseTransform, bool isFlipped, Ref<Object> drawingTarget)
    : painter(&device)
    , flipped(isFlipped)
    , base(baseTransform)
    , state {Color::blackColor(), Color::blackColor(), CompositingOperation::SourceOver}
    , target(std::move(drawingTarget))
{
    // Antialiasing also decides how small shapes are drawn: coverage::DevicePixels stays inactive
    // on a painter without it.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setWorldTransform(base);
}

QTransform unflippedBase(double deviceHeight, double scaleX, double scaleY)
{
    // Maps y to deviceHeight - scaleY * y. The height is already in pixels and is not scaled: with
    // a height of 200 and scales of 2, (10, 30) lands on (20, 140), and y = 0 on the bottom edge.
    return QTransform(scaleX, 0, 0, -scaleY, 0, deviceHeight);
}

void ensureGraphicsApplication()
{
    static std::once_flag once;
    // Threads that call at the same time wait here until the first has finished, so none goes on
    // with a half-made application.
    std::call_once(once, [] {
        if (QCoreApplication::instance())
            return;
        // Qt keeps references to the argument count and array for as long as the application
        // lives, so they are static rather than locals of this lambda.
        static int argumentCount = 1;
        static char programName[] = "tessarine";
        static char platformOption[] = "-platform";
        static char offscreen[] = "offscreen";
        static char* arguments[] = {programName, platformOption, offscreen, nullptr};
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            argumentCount = 3;
        // The application is not deleted here and stays for the rest of the process.
        new QGuiApplication(argumentCount, arguments);
    });
}

QColor qtColor(const Color& color)
{
    const auto [red, green, blue, alpha] = color.rgba();
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), static_cast<float>(alpha));
}

QTransform qtTransform(const AffineTransformStruct& matrix)
{
    return QTransform(matrix.m11, matrix.m12, matrix.m21, matrix.m22, matrix.tX, matrix.tY);
}

// All coordinates sit in one flat array, and each element gives the index of its first point
// there. Moves and lines read one point, a close none. A curve reads three, with the end point
// last, unlike the argument order of curveToPoint.
QPainterPath qtPath(const BezierPath& path)
{
    QPainterPath result;
    result.setFillRule(path.windingRule() == WindingRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    result.reserve(static_cast<int>(path.points().size()));
    const Point* points = path.points().data();
    for (const BezierPath::Element& element : path.elements()) {
        const Point* p = points + element.firstPoint;
        switch (element.kind) {
        case BezierPathElement::MoveTo:
            result.moveTo(p[0].x, p[0].y);
            break;
        case BezierPathElement::LineTo:
            result.lineTo(p[0].x, p[0].y);
            break;
        case BezierPathElement::CurveTo:
            result.cubicTo(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case BezierPathElement::ClosePath:
            result.closeSubpath();
            break;
        }
    }
    return result;
}

QPainter::CompositionMode qtCompositionMode(CompositingOperation operation)
{
    // Without a default label, compilers can warn when a new operation has no case. The return
    // after the switch catches values outside the enumeration.
    switch (operation) {
    case CompositingOperation::Clear:
        return QPainter::CompositionMode_Clear;
    case CompositingOperation::Copy:
        return QPainter::CompositionMode_Source;
    case CompositingOperation::SourceOver:
        return QPainter::CompositionMode_SourceOver;
    case CompositingOperation::SourceIn:
        return QPainter::CompositionMode_SourceIn;
    case CompositingOperation::SourceOut:
        return QPainter::CompositionMode_SourceOut;
    case CompositingOperation::SourceAtop:
        return QPainter::CompositionMode_SourceAtop;
    case CompositingOperation::DestinationOver:
        return QPainter::CompositionMode_DestinationOver;
    case CompositingOperation::DestinationIn:
        return QPainter::CompositionMode_DestinationIn;
    case CompositingOperation::DestinationOut:
        return QPainter::CompositionMode_DestinationOut;
    case CompositingOperation::DestinationAtop:
        return QPainter::CompositionMode_DestinationAtop;
    case CompositingOperation::XOR:
        return QPainter::CompositionMode_Xor;
    case CompositingOperation::PlusLighter:
        return QPainter::CompositionMode_Plus;
    }
    return QPainter::CompositionMode_SourceOver;
}
