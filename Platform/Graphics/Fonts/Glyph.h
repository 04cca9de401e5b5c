#pragma once

#include <cstdint>

// A glyph index into one font; 0 is the font's missing-glyph shape.
using Glyph = uint32_t;
