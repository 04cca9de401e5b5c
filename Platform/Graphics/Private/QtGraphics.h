#pragma once

// The Qt side of the graphics layer. Include only in .cpp files of Platform/Graphics.

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <vector>

class BezierPath;
struct AffineTransformStruct;

struct GraphicsContext::Implementation {
    // Paints on the device through the base transform from user space to device pixels (which
    // turns an unflipped context upside down). The target is kept alive while the context draws.
    Implementation(QPaintDevice& device, const QTransform& base, bool flipped, Ref<Object> target);

    struct State {
        Ref<Color> fillColor;
        Ref<Color> strokeColor;
        CompositingOperation compositingOperation = CompositingOperation::SourceOver;
    };

    QPainter painter;
    bool flipped;
    QTransform base;
    State state;
    std::vector<State> savedStates;
    Ref<Object> target;
};

struct BitmapImageRep::Storage {
    QImage image;
};

// The base transform of an unflipped context on a device of that height in pixels, drawing scale
// pixels per point.
QTransform unflippedBase(double deviceHeight, double scaleX = 1, double scaleY = 1);

// Qt needs an application object for fonts, text and PDF output. When no application exists yet
// (the window layer makes its own first), one is made on the "offscreen" platform unless
// QT_QPA_PLATFORM names another: this layer never opens a window.
void ensureGraphicsApplication();

QColor qtColor(const Color& color);
QTransform qtTransform(const AffineTransformStruct& matrix);
QPainterPath qtPath(const BezierPath& path);
QPainter::CompositionMode qtCompositionMode(CompositingOperation operation);
