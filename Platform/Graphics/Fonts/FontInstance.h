#pragma once

// The Qt side of fonts. Include only in .cpp files of Platform/Graphics.

#include "Platform/Graphics/Fonts/Font.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRawFont>
#include <QRectF>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// One face, shared by the fonts of all sizes made from it.
struct Font::Face {
    // The face at one pixel per font unit: its metrics are the design's.
    QRawFont prototype;
    // The face as drawing uses it, sized for each font.
    QRawFont drawingPrototype;
    QRectF unitBox;
    size_t glyphCount = 0;
    // Advance widths in font units by glyph; empty when the face has no horizontal metrics table.
    std::vector<uint16_t> advanceWidths;
    // Symbol faces: the face's glyph for each symbol-font glyph index, and the index of each
    // character that has one. Empty for other faces.
    std::vector<quint32> realOfSymbol;
    std::unordered_map<char32_t, Glyph> symbolOfCharacter;

    mutable std::once_flag namesLoaded;
    mutable std::map<std::string, quint32, std::less<>> customNames;
    mutable std::once_flag encodingLoaded;
    mutable std::vector<bool> encodedGlyphs;
    // Outlines in font units by real glyph, read from the face once: formulas and pictures draw
    // the same few glyphs many times.
    mutable std::mutex outlinesLock;
    mutable std::unordered_map<quint32, QPainterPath> outlines;

    bool symbolGlyphs() const noexcept { return !realOfSymbol.empty(); }
    quint32 realGlyph(Glyph glyph) const noexcept
    {
        if (!symbolGlyphs())
            return glyph;
        return glyph < realOfSymbol.size() ? realOfSymbol[glyph] : 0;
    }
    Glyph glyphOfCharacter(char32_t character) const;
    bool isEncoded(Glyph glyph) const;
    QPainterPath outlineOfGlyph(quint32 realGlyph) const;
};

// The face at the font's size, for drawing.
struct Font::Instance {
    // A line of text set glyph by glyph: the face's glyphs, their origins from the line's and the
    // advance of the whole line, in points.
    struct Line {
        std::vector<Glyph> glyphs;
        QList<quint32> realGlyphs;
        QList<QPointF> positions;
        double width = 0;
    };

    // The characters as one line of the font (this instance's).
    std::shared_ptr<const Line> lineOf(const Font& font, const String& characters) const;

    QRawFont raw;
    // Lines set before, by their characters: formulas and labels draw the same short texts on
    // every pass. Emptied when it grows past a few hundred texts.
    mutable std::mutex linesLock;
    mutable std::unordered_map<std::u16string, std::shared_ptr<const Line>> lines;
};
