/*
 * Joins Qt and the graphics layer: wraps a paint device in a context without a bitmap, and gives
 * out a context's painter and a bitmap's image.
 */
#include "Platform/Graphics/Bridge/QtPaintDeviceContext.h"

#include "Platform/Graphics/Private/QtGraphics.h"

Ref<GraphicsContext> graphicsContextWithPaintDevice(QPaintDevice& device, const QTransform& base, bool flipped)
{
    ensureGraphicsApplication();
    return make<GraphicsContext>(std::make_unique<GraphicsContext::Implementation>(device, base, flipped, nullptr));
}

QPainter& painterOfGraphicsContext(GraphicsContext& context)
{
    return context.implementation().painter;
}

QImage qtImageForBitmap(const BitmapImageRep& bitmap) { return bitmap.storage().image; }
