#pragma once

// A graphics context over a Qt paint device (a widget, a PDF writer): the one bridge between Qt and
// the graphics layer's drawing. It names Qt types, so only the window layer's sources include it.

#include "Platform/Core/Runtime/Ref.h"

class BitmapImageRep;
class GraphicsContext;
class QImage;
class QPaintDevice;
class QPainter;
class QTransform;

// Draws on the device through the base transform from user space to device pixels; flipped says
// whether user space has its origin at the top left. The device must outlive the context's
// drawing (flushGraphics ends it).
Ref<GraphicsContext> graphicsContextWithPaintDevice(QPaintDevice& device, const QTransform& base, bool flipped);

// The painter the context draws with, for drawing Qt does itself (a native widget rendering
// itself into a bitmap or a PDF page).
QPainter& painterOfGraphicsContext(GraphicsContext& context);

// The bitmap's pixels as Qt's image (shared, not copied), for native widgets that show it (window
// icons): no encoding to a file format and back.
QImage qtImageForBitmap(const BitmapImageRep& bitmap);
