#pragma once

#include <span>
#include <string>
#include <string_view>

// Where the system's font names come from: the face file each name maps to (see the font map in
// docs/PlatformGraphics.md) and the Debian package that installs it.
struct FontFaceSpec {
    std::string_view fileName;
    std::string_view package;
    // Glyph indexes are the system's symbol-font indexes, mapped to the face's glyphs of the same
    // shapes (symbolGlyphCharacters).
    bool symbolGlyphs = false;
};

// The face of a system font name; nullptr for names the map does not hold.
const FontFaceSpec* fontFaceForSystemName(std::string_view name);

// The interface fonts.
extern const FontFaceSpec SystemFontFace;
extern const FontFaceSpec BoldSystemFontFace;

// The path of the face's installed file found below /usr/share/fonts or /usr/local/share/fonts,
// in its package's folder where several packages install a file of that name; empty when it is
// not installed.
std::string installedFontPath(const FontFaceSpec& face);

// For each symbol-font glyph index, the character whose shape it has; 0 where the index has none.
std::span<const char32_t> symbolGlyphCharacters();
