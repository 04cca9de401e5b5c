#include "Platform/Graphics/Private/CoverageMasks.h"

#include <QPaintEngine>

#include <algorithm>
#include <cmath>

namespace coverage {

namespace {

// Shapes are filled on one scratch image that keeps its painter (starting a painter costs more
// than filling a short line) and copied out.
class Scratch {
public:
    Mask filled(const QTransform& toDevice, const Place& place, const QRectF& bounds, const std::function<void(QPainter&)>& draw)
    {
        std::lock_guard guard(lock_);
        const QTransform scale(toDevice.m11(), 0, 0, toDevice.m22(), place.phaseX / Phases, place.phaseY / Phases);
        const QRect box = scale.mapRect(bounds).toAlignedRect().adjusted(-1, -1, 1, 1);
        if (box.width() > image_.width() || box.height() > image_.height()) {
            if (painter_.isActive())
                painter_.end();
            image_ = QImage(std::max(box.width(), image_.width()), std::max(box.height(), image_.height()), QImage::Format_ARGB32_Premultiplied);
            painter_.begin(&image_);
            painter_.setRenderHint(QPainter::Antialiasing);
        }
        const QRect area(QPoint(), box.size());
        painter_.resetTransform();
        painter_.setCompositionMode(QPainter::CompositionMode_Source);
        painter_.fillRect(area, Qt::transparent);
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Through the device's scale, not scaled beforehand: curves are flattened and strokes
        // widened as when the shape is drawn in user space.
        painter_.setTransform(scale * QTransform::fromTranslate(-box.left(), -box.top()));
        draw(painter_);
        const QRect inked = inkedPart(area);
        if (inked.isEmpty())
            return Mask {};
        return Mask {image_.copy(inked), box.topLeft() + inked.topLeft()};
    }

private:
    // The part of the area with any coverage: the rest would be composited as no change at all.
    QRect inkedPart(const QRect& area) const
    {
        int top = area.bottom() + 1, bottom = -1, left = area.right() + 1, right = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
            int first = area.left();
            while (first <= area.right() && row[first] == 0)
                ++first;
            if (first > area.right())
                continue;
            int last = area.right();
            while (row[last] == 0)
                --last;
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, first);
            right = std::max(right, last);
        }
        return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    }

    std::mutex lock_;
    QImage image_;
    QPainter painter_;
};

Scratch& scratch()
{
    static auto& scratch = *new Scratch;
    return scratch;
}

} // namespace

DevicePixels::DevicePixels(QPainter& painter) : painter_(painter), toDevice_(painter.deviceTransform())
{
    if (painter.paintEngine()->type() != QPaintEngine::Raster || toDevice_.type() > QTransform::TxScale
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || !painter.testRenderHint(QPainter::Antialiasing))
        return;
    // Masks are copied pixel for pixel: no world transform, and none of the device's own.
    world_ = painter.worldTransform();
    painter.setWorldTransform(QTransform());
    if (!painter.deviceTransform().isIdentity()) {
        painter.setWorldTransform(world_);
        return;
    }
    // A copy at whole pixels samples nothing, but with smooth sampling on Qt blends it span by
    // span through its generic path instead of its direct one.
    smooth_ = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    if (smooth_)
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    active_ = true;
}

DevicePixels::~DevicePixels()
{
    if (!active_)
        return;
    if (smooth_)
        painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter_.setWorldTransform(world_);
}

Place DevicePixels::placeOf(QPointF origin) const
{
    const QPointF device = toDevice_.map(origin);
    const double phasedX = std::round(device.x() * Phases), phasedY = std::round(device.y() * Phases);
    const double pixelX = std::floor(phasedX / Phases), pixelY = std::floor(phasedY / Phases);
    return Place {QPoint(static_cast<int>(pixelX), static_cast<int>(pixelY)), static_cast<int>(phasedX - pixelX * Phases),
        static_cast<int>(phasedY - pixelY * Phases)};
}

void DevicePixels::composite(const Place& place, const Mask& mask)
{
    if (!mask.image.isNull())
        painter_.drawImage(place.pixel + mask.offset, mask.image);
}

Mask filled(const QTransform& toDevice, const Place& place, const QRectF& bounds, const std::function<void(QPainter&)>& draw)
{
    return scratch().filled(toDevice, place, bounds, draw);
}

} // namespace coverage
