/*
 * Loads images by name, file or data, and draws them into the current graphics context or lets
 * drawing go into them. An image pairs a bitmap with a size in points; the two can differ, so
 * drawing and focusing convert by the ratio of pixels to points. Points count from the bottom and
 * bitmap rows from the top, which is why the vertical direction is turned over in several places.
 */
#include "Platform/Graphics/Images/Image.h"

#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Private/QtGraphics.h"

#include <cmath>
#include <map>
#include <mutex>

DEFINE_CLASS(Image, Object);

namespace {

// Tried in this order, so a TIFF wins over a PNG of the same name.
constexpr const char* imageResourceTypes[] = {"tiff", "tif", "png", "jpg", "jpeg", "gif", "bmp"};

// For "logo.png" the resource "logo" of type "png" is tried first. If that fails, the full name is
// tried with each type, which also finds names that merely contain a dot.
Ref<String> pathOfImageResource(const String& name)
{
    const Bundle& bundle = Bundle::mainBundle();
    Ref<String> extension = name.pathExtension();
    if (extension->length() > 0) {
        if (Ref<String> path = bundle.pathForResource(*name.stringByDeletingPathExtension(), extension.get()))
            return path;
    }
    for (const char* type : imageResourceTypes) {
        Ref<String> typeName = String::withUTF8(type);
        if (Ref<String> path = bundle.pathForResource(name, typeName.get()))
            return path;
    }
    return nullptr;
}

// The part of the image's bitmap, in pixels from its top left, that a rectangle in the image's
// points covers; the whole bitmap for an empty rectangle.
QRectF sourcePixels(const Image& image, Rect fromRect)
{
    const QImage& pixels = image.bitmap().storage().image;
    if (fromRect.isEmpty())
        return QRectF(0, 0, pixels.width(), pixels.height());
    const double scaleX = pixels.width() / image.size().width;
    const double scaleY = pixels.height() / image.size().height;
    // The top edge is measured from the bitmap's top: with 200 pixels for 100 points, a rectangle
    // from y 10 to 30 starts at row 200 - 30 * 2 = 140 and is 40 rows high.
    return QRectF(fromRect.minX() * scaleX, pixels.height() - fromRect.maxY() * scaleY, fromRect.size.width * scaleX, fromRect.size.height * scaleY);
}

} // namespace

// size_ is read from bitmap_, not from the moved parameter, so bitmap_ has to be initialised
// first.
Image::Image(Ref<BitmapImageRep> bitmap) : bitmap_(std::move(bitmap)), size_(bitmap_->size()) {}

BitmapImageRep& Image::bitmap() const noexcept { return *bitmap_; }

Image::~Image() = default;

Ref<Image> Image::imageNamed(const String& name)
{
    static std::mutex mutex;
    static std::map<std::u16string, Ref<Image>> images;
    // Held while loading too, so two threads asking for one name do not both decode it.
    std::lock_guard lock(mutex);
    if (auto found = images.find(name.characters()); found != images.end())
        return found->second;
    Ref<String> path = pathOfImageResource(name);
    if (!path)
        return nullptr;
    Ref<Image> image = imageWithContentsOfFile(*path);
    // Callers of the same name share one Image, and changes to it are seen by all of them.
    // Failures are not kept, so a missing image is looked up again next time.
    if (image)
        images.emplace(name.characters(), image);
    return image;
}

Ref<Image> Image::imageWithContentsOfFile(const String& path)
{
    Ref<Data> data = Data::withContentsOfFile(path);
    return data ? imageWithData(*data) : nullptr;
}

Ref<Image> Image::imageWithData(const Data& data)
{
    Ref<BitmapImageRep> bitmap = BitmapImageRep::imageRepWithData(data);
    return bitmap ? make<Image>(std::move(bitmap)) : nullptr;
}

Ref<Image> Image::imageWithSize(Size size)
{
    // Rounds up so that a fraction of a point still gets a pixel: 10.2 becomes 11. Zero, negative,
    // NaN and huge lengths become 0, which imageRepWithPixelsWide refuses with an exception.
    auto pixels = [](double length) { return length > 0 && length < 1e6 ? static_cast<size_t>(std::ceil(length)) : 0; };
    Ref<Image> image = make<Image>(BitmapImageRep::imageRepWithPixelsWide(pixels(size.width), pixels(size.height), true));
    // Restores the fractional size that the constructor replaced by the pixel size.
    image->size_ = size;
    return image;
}

Ref<Data> Image::TIFFRepresentation() const { return bitmap_->TIFFRepresentation(); }

// Makes a context on the bitmap's own pixels current until unlockFocus; the calls have to be
// paired and cannot be nested on one image.
void Image::lockFocus()
{
    if (focusContext_)
        throw InternalInconsistencyException("lockFocus on an image that already has the focus");
    ensureGraphicsApplication();
    QImage& pixels = bitmap_->storage().image;
    const QTransform base = unflippedBase(pixels.height(), pixels.width() / size_.width, pixels.height() / size_.height);
    focusContext_ = make<GraphicsContext>(std::make_unique<GraphicsContext::Implementation>(pixels, base, false, bitmap_));
    // Saved before the switch, so that unlockFocus can bring back the previous context.
    GraphicsContext::saveGraphicsState();
    GraphicsContext::setCurrentContext(focusContext_.get());
}

void Image::unlockFocus()
{
    if (!focusContext_)
        throw InternalInconsistencyException("unlockFocus on an image without the focus");
    focusContext_->flushGraphics();
    // Clearing the member is what permits the next lockFocus.
    focusContext_ = nullptr;
    GraphicsContext::restoreGraphicsState();
}

void Image::compositeToPoint(Point point, CompositingOperation operation) const
{
    compositeToPoint(point, Rect {}, operation);
}

void Image::compositeToPoint(Point point, Rect fromRect, CompositingOperation operation) const
{
    QPainter& painter = GraphicsContext::requireCurrentContext("composite an image").implementation().painter;
    // Just the position goes through the context's transform; the image itself is drawn unscaled
    // and unrotated in device units.
    const QPointF corner = painter.worldTransform().map(QPointF(point.x, point.y));
    const Size drawn = fromRect.isEmpty() ? size_ : fromRect.size;
    painter.save();
    painter.resetTransform();
    painter.setCompositionMode(qtCompositionMode(operation));
    // Device y grows downwards, so the image extends up from the point: at device y 100 a height
    // of 10 covers 90 to 100.
    painter.drawImage(QRectF(corner.x(), corner.y() - drawn.height, drawn.width, drawn.height), bitmap_->storage().image, sourcePixels(*this, fromRect));
    painter.restore();
}

void Image::drawInRect(Rect rect, Rect fromRect, CompositingOperation operation, double fraction) const
{
    QPainter& painter = GraphicsContext::requireCurrentContext("draw an image").implementation().painter;
    painter.save();
    painter.setCompositionMode(qtCompositionMode(operation));
    // Multiplies with the opacity already set, so a fraction of 0.5 in a context at 0.5 draws at
    // 0.25.
    painter.setOpacity(painter.opacity() * fraction);
    // The bitmap's top row goes to the rectangle's top: upright in an unflipped context.
    painter.translate(rect.minX(), rect.maxY());
    painter.scale(1, -1);
    painter.drawImage(QRectF(0, 0, rect.size.width, rect.size.height), bitmap_->storage().image, sourcePixels(*this, fromRect));
    painter.restore();
}

// Draws at the natural size in user space, so unlike compositeToPoint it follows the context's
// scale and rotation.
void Image::drawAtPoint(Point point, Rect fromRect, CompositingOperation operation, double fraction) const
{
    const Size drawn = fromRect.isEmpty() ? size_ : fromRect.size;
    drawInRect(Rect {point, drawn}, fromRect, operation, fraction);
}
