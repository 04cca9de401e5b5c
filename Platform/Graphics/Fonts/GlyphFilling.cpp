#include "Platform/Graphics/Fonts/GlyphFilling.h"

#include "Platform/Graphics/Fonts/FontInstance.h"
#include "Platform/Graphics/Private/QtGraphics.h"

#include <QPaintEngine>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace {

using Line = Font::Instance::Line;

// Offsets within a device pixel are rounded to this fraction: a line moves by at most 1/32 of a
// pixel, which shades its edge pixels by a few levels.
constexpr double Phases = 16;

// A line's glyphs set by the font's advancements at a scale from font units to device pixels:
// the glyphs, the scale and the offset within the pixel determine the coverage.
struct MaskKey {
    const Font::Face* face;
    double unitsToPixelsX;
    double unitsToPixelsY;
    QList<quint32> glyphs;
    int phaseX;
    int phaseY;
    QRgb color;
    bool operator==(const MaskKey&) const = default;
};

struct MaskKeyHash {
    size_t operator()(const MaskKey& key) const noexcept
    {
        size_t hash = std::hash<const void*>()(key.face) ^ std::hash<double>()(key.unitsToPixelsX) ^ std::hash<double>()(key.unitsToPixelsY) << 1;
        for (quint32 glyph : key.glyphs)
            hash = hash * 1099511628211u ^ glyph;
        return (hash * 1099511628211u ^ size_t(key.phaseX * 64 + key.phaseY)) * 1099511628211u ^ key.color;
    }
};

// The line's outlines filled together into an image of their own, placed at this offset from the
// whole device pixel of the line's origin.
struct Mask {
    QImage image;
    QPoint offset;
};

QPainterPath outlineOf(const Font& font, const Line& line, const QTransform& place)
{
    const double scale = font.pointSize() / font.face().prototype.unitsPerEm();
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    for (qsizetype index = 0; index < line.realGlyphs.size(); ++index) {
        const QTransform glyph = QTransform(scale, 0, 0, scale, line.positions[index].x(), line.positions[index].y()) * place;
        outline.addPath(glyph.map(font.face().outlineOfGlyph(line.realGlyphs[index])));
    }
    return outline;
}

class MaskCache {
public:
    Mask mask(const MaskKey& key, const Font& font, const Line& line, const QTransform& toDevice)
    {
        std::lock_guard guard(lock_);
        if (auto found = masks_.find(key); found != masks_.end())
            return found->second;
        Mask mask = filled(key, font, line, toDevice);
        const size_t bytes = static_cast<size_t>(mask.image.sizeInBytes());
        if (bytes_ + bytes > MostBytes) {
            masks_.clear();
            bytes_ = 0;
        }
        bytes_ += bytes;
        return masks_.emplace(key, std::move(mask)).first->second;
    }

private:
    static constexpr size_t MostBytes = 16 << 20;

    // Filled through the device's scale, not scaled beforehand: curves are flattened as when the
    // outline is filled in user space. Lines are filled on one scratch image that keeps its
    // painter (starting a painter costs more than filling a short line) and copied out.
    Mask filled(const MaskKey& key, const Font& font, const Line& line, const QTransform& toDevice)
    {
        const QTransform place(toDevice.m11(), 0, 0, toDevice.m22(), key.phaseX / Phases, key.phaseY / Phases);
        const QPainterPath outline = outlineOf(font, line, QTransform());
        const QRect box = place.mapRect(outline.boundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
        if (box.width() > scratch_.width() || box.height() > scratch_.height()) {
            if (scratchPainter_.isActive())
                scratchPainter_.end();
            scratch_ = QImage(std::max(box.width(), scratch_.width()), std::max(box.height(), scratch_.height()), QImage::Format_ARGB32_Premultiplied);
            scratchPainter_.begin(&scratch_);
            scratchPainter_.setRenderHint(QPainter::Antialiasing);
        }
        const QRect area(QPoint(), box.size());
        scratchPainter_.resetTransform();
        scratchPainter_.setCompositionMode(QPainter::CompositionMode_Source);
        scratchPainter_.fillRect(area, Qt::transparent);
        scratchPainter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        scratchPainter_.setTransform(place * QTransform::fromTranslate(-box.left(), -box.top()));
        scratchPainter_.fillPath(outline, QColor::fromRgba(key.color));
        return Mask {scratch_.copy(area), box.topLeft()};
    }

    std::mutex lock_;
    std::unordered_map<MaskKey, Mask, MaskKeyHash> masks_;
    size_t bytes_ = 0;
    QImage scratch_;
    QPainter scratchPainter_;
};

MaskCache& maskCache()
{
    static auto& cache = *new MaskCache;
    return cache;
}

// A copy of the line's mask where the device is an image drawn through a scale and a move,
// composited over what is there; false (nothing drawn) elsewhere.
bool copyMask(QPainter& painter, const Font& font, const Line& line, QPointF origin, const QColor& color)
{
    const QTransform toDevice = painter.deviceTransform();
    if (painter.paintEngine()->type() != QPaintEngine::Raster || toDevice.type() > QTransform::TxScale
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || !painter.testRenderHint(QPainter::Antialiasing))
        return false;
    // Masks are copied pixel for pixel: no world transform, and none of the device's own.
    const QTransform world = painter.worldTransform();
    painter.setWorldTransform(QTransform());
    if (!painter.deviceTransform().isIdentity()) {
        painter.setWorldTransform(world);
        return false;
    }
    const double scale = font.pointSize() / font.face().prototype.unitsPerEm();
    const QPointF device = toDevice.map(origin);
    const double phasedX = std::round(device.x() * Phases), phasedY = std::round(device.y() * Phases);
    const double pixelX = std::floor(phasedX / Phases), pixelY = std::floor(phasedY / Phases);
    const MaskKey key {&font.face(), scale * toDevice.m11(), scale * toDevice.m22(), line.realGlyphs, static_cast<int>(phasedX - pixelX * Phases),
        static_cast<int>(phasedY - pixelY * Phases), color.rgba()};
    const Mask mask = maskCache().mask(key, font, line, toDevice);
    painter.drawImage(QPoint(static_cast<int>(pixelX), static_cast<int>(pixelY)) + mask.offset, mask.image);
    painter.setWorldTransform(world);
    return true;
}

void fill(const Font& font, const Line& line, Point baselineOrigin)
{
    GraphicsContext& context = GraphicsContext::requireCurrentContext("fill glyphs");
    QPainter& painter = context.implementation().painter;
    const QColor color = qtColor(context.fillColor());
    const QPointF origin(baselineOrigin.x, baselineOrigin.y);
    if (!copyMask(painter, font, line, origin, color))
        painter.fillPath(outlineOf(font, line, QTransform::fromTranslate(origin.x(), origin.y())), color);
}

} // namespace

void fillLineDownwards(const String& line, const Font& font, Point baselineOrigin)
{
    const std::shared_ptr<const Line> set = font.instance().lineOf(font, line);
    if (!set->realGlyphs.isEmpty())
        fill(font, *set, baselineOrigin);
}

void fillGlyphDownwards(Glyph glyph, const Font& font, Point baselineOrigin)
{
    Line line;
    line.glyphs = {glyph};
    line.realGlyphs = {font.face().realGlyph(glyph)};
    line.positions = {QPointF()};
    fill(font, line, baselineOrigin);
}
