#pragma once

#include "Platform/Gui/Controls/Control.h"

class Image;

// A view of one image, scaled into its bounds by its cell and centred.
class ImageView : public Control {
    OBJECT_CLASS(ImageView)
public:
    ImageView();
    explicit ImageView(Rect frame);
    ~ImageView() override;

    Image* image() const { return cell()->image(); }
    virtual void setImage(Image* image);
    int imageScaling() const;
    void setImageScaling(int scaling);
    bool isEditable() const { return cell()->isEditable(); }
    void setEditable(bool editable) { cell()->setEditable(editable); }

protected:
    Ref<Cell> makeCell() const override;
};

// A bar that shows how far a task went, or that something is under way (indeterminate).
class ProgressIndicator : public View {
    OBJECT_CLASS(ProgressIndicator)
public:
    ProgressIndicator();
    explicit ProgressIndicator(Rect frame);
    ~ProgressIndicator() override;

    double minValue() const { return minValue_; }
    void setMinValue(double value);
    double maxValue() const { return maxValue_; }
    void setMaxValue(double value);
    double doubleValue() const { return value_; }
    // Kept between the minimum and the maximum.
    void setDoubleValue(double value);
    void incrementBy(double delta) { setDoubleValue(value_ + delta); }
    bool isIndeterminate() const { return indeterminate_; }
    void setIndeterminate(bool indeterminate);
    bool isAnimating() const { return animating_; }
    void startAnimation(Object* sender);
    void stopAnimation(Object* sender);

protected:
    std::unique_ptr<NativeView> makeNativeView() override;
    void nativeViewMade() override { show(); }

private:
    void show();

    double minValue_ = 0;
    double maxValue_ = 100;
    double value_ = 0;
    bool indeterminate_ = true;
    bool animating_ = false;
};

// What a box draws around its content (setBoxType).
enum BoxType : int {
    BoxPrimary = 0,
    BoxSecondary = 1,
    BoxSeparator = 2,
    BoxOldStyle = 3,
};

// Where a box shows its title (setTitlePosition).
enum TitlePosition : int {
    NoTitle = 0,
    AboveTop = 1,
    AtTop = 2,
    BelowTop = 3,
    AboveBottom = 4,
    AtBottom = 5,
    BelowBottom = 6,
};

// A frame with an optional title around a content view (or a separator line).
class Box : public View {
    OBJECT_CLASS(Box)
public:
    Box();
    explicit Box(Rect frame);
    ~Box() override;

    Ref<String> title() const { return title_; }
    void setTitle(const String& title);
    int titlePosition() const { return titlePosition_; }
    void setTitlePosition(int position);
    int boxType() const { return boxType_; }
    void setBoxType(int type);
    int borderType() const { return borderType_; }
    void setBorderType(int type);
    Size contentViewMargins() const { return margins_; }
    void setContentViewMargins(Size margins);
    View* contentView() const { return contentView_.get(); }
    void setContentView(View* view);
    // Where the content view lies: inside the border, below the title.
    Rect contentRect() const;
    // The frame size that gives the content view this size.
    Size frameSizeForContentSize(Size contentSize) const;
    void sizeToFit();

    void setFrame(Rect frame) override;
    void resizeSubviewsWithOldSize(Size oldSize) override;
    void drawRect(const Rect& dirtyRect) override;

private:
    // Room around the content view: on each side, above it and below it.
    struct Insets {
        double side;
        double top;
        double bottom;
    };
    Insets insets() const;
    double titleHeight() const;

    Ref<String> title_;
    Ref<View> contentView_;
    Size margins_ {5, 5};
    int titlePosition_ = AtTop;
    int boxType_ = BoxPrimary;
    int borderType_ = 3;
};
