#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Graphics/Drawing/CompositingOperation.h"

class BitmapImageRep;
class Data;
class GraphicsContext;
class String;

// A picture of a size in points, held as a bitmap. Images are read from PNG, TIFF, JPEG, GIF or
// BMP data, drawn into with lockFocus, and drawn into the current graphics context.
class Image : public Object {
    OBJECT_CLASS(Image)
public:
    explicit Image(Ref<BitmapImageRep> bitmap);
    ~Image() override;

    // The image of the main bundle's resource of that name: with the name's own extension, else
    // the first of "tiff", "tif", "png", "jpg", "jpeg", "gif", "bmp"; kept for later calls. Nil
    // when there is none.
    static Ref<Image> imageNamed(const String& name);
    // Nil when the file or data is not a readable image.
    static Ref<Image> imageWithContentsOfFile(const String& path);
    static Ref<Image> imageWithData(const Data& data);
    // A transparent image; its bitmap has the size rounded up to whole pixels.
    static Ref<Image> imageWithSize(Size size);

    Size size() const noexcept { return size_; }
    // Drawing scales the bitmap to the size.
    void setSize(Size size) noexcept { size_ = size; }
    BitmapImageRep& bitmap() const noexcept;
    Ref<Data> TIFFRepresentation() const;

    // Drawing into the image: lockFocus makes a context on its bitmap current (saving the graphics
    // state), unlockFocus completes the drawing and restores the state.
    void lockFocus();
    void unlockFocus();

    // Draws the image upright and unscaled by the context's transform, its bottom left corner at
    // the point; fromRect (in the image's points) selects a part.
    void compositeToPoint(Point point, CompositingOperation operation) const;
    void compositeToPoint(Point point, Rect fromRect, CompositingOperation operation) const;
    // Draws the part fromRect (the whole image for an empty rectangle) into the rectangle, through
    // the context's transform, with the opacity fraction.
    void drawInRect(Rect rect, Rect fromRect, CompositingOperation operation, double fraction) const;
    void drawAtPoint(Point point, Rect fromRect, CompositingOperation operation, double fraction) const;

private:
    Ref<BitmapImageRep> bitmap_;
    Size size_;
    Ref<GraphicsContext> focusContext_;
};
