#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/Cell.h"

class Color;
class Image;

// A table cell that draws an icon at the left of its text. The image is not held: whoever sets it
// keeps it (a table's association, a form's controller).
class FBImageTextCell : public ActionCell {
    OBJECT_CLASS(FBImageTextCell)
public:
    // A cell with the empty text.
    static Ref<FBImageTextCell> cell();
    // A cell with the text "Unknown"; the image is not kept (setImage gives the icon).
    static Ref<FBImageTextCell> imageCell(Image* image);
    FBImageTextCell();
    explicit FBImageTextCell(const String& text);
    ~FBImageTextCell() override;

    // The icon, kept weakly beside the cell's own image (which stays nil, so the text is drawn
    // alone by the base).
    void setImage(Image* image) override;
    Image* iconImage() const;
    // The text in the system font of size 12 and that colour; a cell without text stays without.
    void setForegroundColor(Color* color);
    void setTextColor(Color* color) { setForegroundColor(color); }
    Color* foregroundColor() const { return foregroundColor_.get(); }

    // Places the icon and the text in the frame (ContainerLayout's imageTextCellLayout).
    void layoutCell(const Rect& frame);
    Rect iconRect() const { return iconRect_; }
    Rect textRect() const { return textRect_; }
    bool iconVisible() const { return iconVisible_; }

    void drawWithFrame(const Rect& frame, View& view) override;
    void drawImagesWithFrame(const Rect& frame, View& view);

protected:
    Ref<Cell> emptyCopy() const override { return make<FBImageTextCell>(); }

private:
    Rect iconRect_ {};
    Rect textRect_ {};
    bool iconVisible_ = false;
    WeakRef<Image> image_;
    Ref<Color> foregroundColor_;
};
