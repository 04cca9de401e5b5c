/*
 * Fills glyphs in the current context's fill colour by one of two routes. A text line or a single
 * glyph becomes a Line of glyph indexes and positions, which fill hands to copyMask. That copies
 * coverage from a shared table where the device allows it; when it answers false, nothing has been
 * drawn and the outlines are filled through the painter instead.
 */
#include "Platform/Graphics/Fonts/GlyphFilling.h"

#include "Platform/Graphics/Fonts/FontInstance.h"
#include "Platform/Graphics/Private/CoverageMasks.h"
#include "Platform/Graphics/Private/QtGraphics.h"

namespace {

using Line = Font::Instance::Line;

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
        // Phases below 64 get distinct numbers here: 3 and 5 give 3 * 64 + 5 = 197.
        return (hash * 1099511628211u ^ size_t(key.phaseX * 64 + key.phaseY)) * 1099511628211u ^ key.color;
    }
};

QPainterPath outlineOf(const Font& font, const Line& line, const QTransform& place)
{
    // Font units to points: at 12 points and 2048 units per em, a stem of 1024 units becomes 6
    // points high.
    const double scale = font.pointSize() / font.face().prototype.unitsPerEm();
    QPainterPath outline;
    // With the odd-even rule, places where contours or neighbouring glyphs overlap would turn into
    // holes.
    outline.setFillRule(Qt::WindingFill);
    for (qsizetype index = 0; index < line.realGlyphs.size(); ++index) {
        // Qt applies the left factor first: a glyph is scaled and moved to its position in the
        // line, then goes through place.
        const QTransform glyph = QTransform(scale, 0, 0, scale, line.positions[index].x(), line.positions[index].y()) * place;
        outline.addPath(glyph.map(font.face().outlineOfGlyph(line.realGlyphs[index])));
    }
    return outline;
}

coverage::Table<MaskKey, MaskKeyHash>& masks()
{
    // Allocated once and never deleted, so no destructor runs at exit while something might still
    // draw.
    static auto& table = *new coverage::Table<MaskKey, MaskKeyHash>(16 << 20);
    return table;
}

// A copy of the line's mask where the device is an image drawn through a scale and a move,
// composited over what is there; false (nothing drawn) elsewhere.
bool copyMask(QPainter& painter, const Font& font, const Line& line, QPointF origin, const QColor& color)
{
    coverage::DevicePixels device(painter);
    if (!device.active())
        return false;
    const QTransform& toDevice = device.toDevice();
    const double scale = font.pointSize() / font.face().prototype.unitsPerEm();
    const coverage::Place place = device.placeOf(origin);
    // The colour belongs to the key because the mask is painted in it, not tinted when copied.
    const MaskKey key {&font.face(), scale * toDevice.m11(), scale * toDevice.m22(), line.realGlyphs, place.phaseX, place.phaseY, color.rgba()};
    device.composite(place, masks().mask(key, [&] {
        // The key holds no origin, so the outline is built around 0, 0; place carries the
        // position.
        const QPainterPath outline = outlineOf(font, line, QTransform());
        return coverage::filled(toDevice, place, outline.boundingRect(), [&](QPainter& scratch) { scratch.fillPath(outline, color); });
    }));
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
    // An empty line returns before fill, which would demand a current context.
    if (!set->realGlyphs.isEmpty())
        fill(font, *set, baselineOrigin);
}

void fillGlyphDownwards(Glyph glyph, const Font& font, Point baselineOrigin)
{
    Line line;
    line.glyphs = {glyph};
    line.realGlyphs = {font.face().realGlyph(glyph)};
    // outlineOf reads positions by the index of realGlyphs, so both lists need the same length.
    line.positions = {QPointF()};
    fill(font, line, baselineOrigin);
}
