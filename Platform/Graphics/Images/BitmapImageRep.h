#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <memory>
#include <optional>
#include <span>

class Color;
class Data;
class Dictionary;

// The system's numbers for image file formats.
enum class BitmapImageFileType { TIFF = 0, BMP = 1, GIF = 2, JPEG = 3, PNG = 4, JPEG2000 = 5 };

// Pixels of an image: 8 bits per sample, grey or red, green and blue, with or without alpha (not
// premultiplied as samples are read). Rows count from the top (row 0 is the top row). The size in
// points is the size in pixels.
class BitmapImageRep : public Object {
    OBJECT_CLASS(BitmapImageRep)
public:
    struct Storage;

    explicit BitmapImageRep(std::unique_ptr<Storage> storage, size_t colorSamples);
    ~BitmapImageRep() override;

    // The first image of PNG, TIFF, JPEG, GIF or BMP data; nil for data of another kind or damaged data.
    static Ref<BitmapImageRep> imageRepWithData(const Data& data);
    // The size in pixels that the data's header gives, without decoding its pixels; none for data
    // that is no picture, and for a picture beyond the decode limit (Qt's allocation limit for one
    // image, 128 MiB), which imageRepWithData would not read either.
    static std::optional<Size> decodableSizeOfData(const Data& data);
    // A bitmap of that many pixels, transparent black with alpha, else opaque white.
    // Raises InvalidArgumentException for a size of 0 or beyond 32767 pixels a side.
    static Ref<BitmapImageRep> imageRepWithPixelsWide(size_t pixelsWide, size_t pixelsHigh, bool hasAlpha);

    size_t pixelsWide() const noexcept;
    size_t pixelsHigh() const noexcept;
    Size size() const noexcept;
    bool hasAlpha() const noexcept;
    size_t samplesPerPixel() const noexcept;
    size_t bitsPerSample() const noexcept { return 8; }
    size_t bitsPerPixel() const noexcept { return 8 * samplesPerPixel(); }

    // The samples of a pixel (grey or red, green, blue, then alpha) into the first samplesPerPixel
    // entries. Raises RangeException outside the bitmap, InvalidArgumentException for too few entries.
    void getPixel(std::span<unsigned> samples, size_t x, size_t y) const;
    // The pixel as a device colour (RGB, or white for grey bitmaps); raises RangeException outside.
    Ref<Color> colorAtX(size_t x, size_t y) const;

    // The bitmap encoded in that format; "NSImageCompressionFactor" (0 to 1) in the properties
    // sets JPEG quality. Nil for GIF and JPEG 2000, which are read but not written here.
    Ref<Data> representationUsingType(BitmapImageFileType type, const Dictionary* properties) const;
    Ref<Data> TIFFRepresentation() const;

    Storage& storage() noexcept { return *storage_; }
    const Storage& storage() const noexcept { return *storage_; }

private:
    std::unique_ptr<Storage> storage_;
    size_t colorSamples_;
};
