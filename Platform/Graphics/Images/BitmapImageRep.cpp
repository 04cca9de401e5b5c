/*
 * Decodes, creates, samples and encodes bitmaps on top of QImage. Decoded pictures are converted
 * to one of two 32-bit formats, with premultiplied alpha or without alpha, so later code need not
 * deal with the source's format. Whether the source was grey is lost in that conversion and is
 * therefore kept apart in colorSamples_, which decides how pixels are read and written. Reading
 * data and asking for its size share readData, which may call its callback twice.
 */
#include "Platform/Graphics/Images/BitmapImageRep.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Private/QtGraphics.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

DEFINE_CLASS(BitmapImageRep, Object,
    c.keyAccessor("pixelsWide", &BitmapImageRep::pixelsWide);
    c.keyAccessor("pixelsHigh", &BitmapImageRep::pixelsHigh););

namespace {

// Sides up to this bound also fit the int that QImage takes.
constexpr size_t MaximumBitmapSide = 32767;

// Grey formats, and palettes of greys; colour pixels that happen to be grey stay colour.
bool isGreyImage(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return true;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        return image.isGrayscale();
    default:
        return false;
    }
}

// Null marks a type that is not written; representationUsingType passes that on as a null result.
const char* writerFormatOf(BitmapImageFileType type)
{
    switch (type) {
    case BitmapImageFileType::TIFF:
        return "tiff";
    case BitmapImageFileType::BMP:
        return "bmp";
    case BitmapImageFileType::JPEG:
        return "jpeg";
    case BitmapImageFileType::PNG:
        return "png";
    default:
        return nullptr;
    }
}

// The format the data's first bytes name, empty for others.
QByteArray formatOfLeadingBytes(const Data& data)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data.bytes()), data.length());
    // The TIFF signatures contain a zero byte, so their length is given; built from the bare
    // literal, a view would end at that byte.
    static constexpr std::pair<std::string_view, const char*> signatures[] = {
        {"\x89PNG\r\n\x1a\n", "png"},
        {"\xff\xd8\xff", "jpeg"},
        {"GIF8", "gif"},
        {std::string_view("II*\0", 4), "tiff"},
        {std::string_view("MM\0*", 4), "tiff"},
        {"BM", "bmp"},
    };
    for (const auto& [signature, format] : signatures) {
        if (bytes.starts_with(signature))
            return format;
    }
    return {};
}

// Calls use with a reader of the data that knows the format its first bytes name: it loads only
// that format's reader, not every installed one (with their libraries) to ask each. When use answers
// false with it, or the bytes name no format, use gets a reader that asks them all.
template <class Use>
void readData(const Data& data, Use use)
{
    // The array borrows the bytes without copying them, so data has to outlive the readers made
    // here.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data.bytes()), static_cast<qsizetype>(data.length()));
    const QByteArray format = formatOfLeadingBytes(data);
    // The first pass uses the named format and is skipped if there is none; the second lets Qt
    // detect it.
    for (const bool named : {true, false}) {
        if (named && format.isEmpty())
            continue;
        // A new buffer for each pass, since the first reader may have moved the position.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, named ? format : QByteArray());
        // Left on, detection could make the named pass try other formats too.
        reader.setAutoDetectImageFormat(!named);
        if (use(reader))
            return;
    }
}

} // namespace

BitmapImageRep::BitmapImageRep(std::unique_ptr<Storage> storage, size_t colorSamples)
    : storage_(std::move(storage))
    , colorSamples_(colorSamples)
{
}

BitmapImageRep::~BitmapImageRep() = default;

// Answers null when both passes fail to decode.
Ref<BitmapImageRep> BitmapImageRep::imageRepWithData(const Data& data)
{
    ensureGraphicsApplication();
    QImage image;
    readData(data, [&image](QImageReader& reader) {
        image = reader.read();
        // False for a null image is what starts the second pass.
        return !image.isNull();
    });
    if (image.isNull())
        return nullptr;
    // Has to look at the image before the conversion below, after which a grey picture is 32-bit
    // like a colour one.
    const size_t colorSamples = isGreyImage(image) ? 1 : 3;
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    auto storage = std::make_unique<Storage>(Storage {image.convertToFormat(format)});
    return make<BitmapImageRep>(std::move(storage), colorSamples);
}

std::optional<Size> BitmapImageRep::decodableSizeOfData(const Data& data)
{
    ensureGraphicsApplication();
    QSize size;
    bool readable = false;
    readData(data, [&](QImageReader& reader) {
        // Both variables are overwritten in each pass, so the result is that of the last reader
        // tried.
        size = reader.size();
        readable = reader.canRead() && size.isValid() && !size.isEmpty();
        return readable;
    });
    if (!readable)
        return std::nullopt;
    // Four bytes a pixel, as the reader counts against its limit.
    const double megabytes = static_cast<double>(size.width()) * size.height() * 4 / (1024.0 * 1024.0);
    // A limit of 0 means no limit in Qt. With 128, a picture of 8192 by 4096 pixels takes exactly
    // 128 MiB and still passes; one more row does not.
    if (QImageReader::allocationLimit() > 0 && megabytes > QImageReader::allocationLimit())
        return std::nullopt;
    return makeSize(size.width(), size.height());
}

Ref<BitmapImageRep> BitmapImageRep::imageRepWithPixelsWide(size_t pixelsWide, size_t pixelsHigh, bool hasAlpha)
{
    // Checked on the size_t values, before the casts to int could change them.
    if (pixelsWide == 0 || pixelsHigh == 0 || pixelsWide > MaximumBitmapSide || pixelsHigh > MaximumBitmapSide)
        throw InvalidArgumentException("a bitmap needs 1 to 32767 pixels a side, not " + std::to_string(pixelsWide) + " by " + std::to_string(pixelsHigh));
    QImage image(static_cast<int>(pixelsWide), static_cast<int>(pixelsHigh), hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // QImage reports a failed allocation by being null, not by throwing.
    if (image.isNull())
        throw InvalidArgumentException("no memory for a bitmap of " + std::to_string(pixelsWide) + " by " + std::to_string(pixelsHigh) + " pixels");
    // The pixels of a new QImage are uninitialised, so they are filled before anyone can read
    // them.
    image.fill(hasAlpha ? Qt::transparent : Qt::white);
    return make<BitmapImageRep>(std::make_unique<Storage>(Storage {std::move(image)}), 3);
}

size_t BitmapImageRep::pixelsWide() const noexcept { return static_cast<size_t>(storage_->image.width()); }

size_t BitmapImageRep::pixelsHigh() const noexcept { return static_cast<size_t>(storage_->image.height()); }

Size BitmapImageRep::size() const noexcept { return makeSize(static_cast<double>(pixelsWide()), static_cast<double>(pixelsHigh())); }

bool BitmapImageRep::hasAlpha() const noexcept { return storage_->image.hasAlphaChannel(); }

// Between 1 for plain grey and 4 for colour with alpha.
size_t BitmapImageRep::samplesPerPixel() const noexcept { return colorSamples_ + (hasAlpha() ? 1 : 0); }

// Both checks come before the first write, so samples is untouched when this throws.
void BitmapImageRep::getPixel(std::span<unsigned> samples, size_t x, size_t y) const
{
    if (x >= pixelsWide() || y >= pixelsHigh())
        throw RangeException("pixel " + std::to_string(x) + "/" + std::to_string(y) + " outside a bitmap of "
            + std::to_string(pixelsWide()) + " by " + std::to_string(pixelsHigh()) + " pixels");
    if (samples.size() < samplesPerPixel())
        throw InvalidArgumentException("getPixel needs room for " + std::to_string(samplesPerPixel()) + " samples, not " + std::to_string(samples.size()));
    // Stored colours are multiplied by alpha: a red of 64 at alpha 128 is read as about 128.
    // Without alpha the pixel counts as opaque and stays unchanged.
    const QRgb pixel = qUnpremultiply(storage_->image.pixel(static_cast<int>(x), static_cast<int>(y)));
    size_t index = 0;
    // In a grey bitmap red, green and blue are equal, so red serves as the grey sample.
    samples[index++] = static_cast<unsigned>(qRed(pixel));
    if (colorSamples_ == 3) {
        samples[index++] = static_cast<unsigned>(qGreen(pixel));
        samples[index++] = static_cast<unsigned>(qBlue(pixel));
    }
    if (hasAlpha())
        samples[index] = static_cast<unsigned>(qAlpha(pixel));
}

Ref<Color> BitmapImageRep::colorAtX(size_t x, size_t y) const
{
    // Four entries hold the largest pixel, and getPixel does the range check for this method.
    unsigned samples[4] = {};
    getPixel(samples, x, y);
    // Alpha is the last sample: index 1 for grey, index 3 for colour.
    const double alpha = hasAlpha() ? samples[samplesPerPixel() - 1] / 255.0 : 1.0;
    if (colorSamples_ == 1)
        return Color::colorWithDeviceWhite(samples[0] / 255.0, alpha);
    return Color::colorWithDeviceRed(samples[0] / 255.0, samples[1] / 255.0, samples[2] / 255.0, alpha);
}

Ref<Data> BitmapImageRep::representationUsingType(BitmapImageFileType type, const Dictionary* properties) const
{
    const char* format = writerFormatOf(type);
    if (!format)
        return nullptr;
    ensureGraphicsApplication();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (type == BitmapImageFileType::JPEG && properties) {
        // The factor is clamped and becomes Qt's quality from 0 to 100, so 0.8 gives 80. Without a
        // Number under the key the writer keeps its default.
        if (const auto* factor = dynamic_cast<const Number*>(properties->objectForKey("NSImageCompressionFactor")))
            writer.setQuality(static_cast<int>(std::lround(std::clamp(factor->doubleValue(), 0.0, 1.0) * 100)));
    }
    const QImage& image = storage_->image;
    // Opaque grey is turned back into an 8-bit grey format so that the encoded file is grey as
    // well; grey with alpha is written from its 32-bit pixels.
    const bool written = colorSamples_ == 1 && !hasAlpha() ? writer.write(image.convertToFormat(QImage::Format_Grayscale8))
                                                           : writer.write(image);
    // A missing encoder also shows up here, as a failed write, hence the hint for TIFF.
    if (!written)
        throw GenericException(std::string("the bitmap could not be written as ") + format + ": " + writer.errorString().toStdString()
            + (type == BitmapImageFileType::TIFF ? " (TIFF needs the Qt image format plug-ins, qt6-image-formats-plugins)" : ""));
    return Data::withBytes(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Null properties will do, as they are read for JPEG alone.
Ref<Data> BitmapImageRep::TIFFRepresentation() const { return representationUsingType(BitmapImageFileType::TIFF, nullptr); }
