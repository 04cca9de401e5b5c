#pragma once

#include "Facetta/Controls/GSControlAdditions.h"
#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Controls/Slider.h"
#include "Platform/Gui/Text/TextView.h"

// A minimum size set once by the markup and answered as it stands.
class GSStoredMinimumSize : public GSSizedView {
public:
    void setMinSize(Size size) { minSize_ = size; }
    Size minSize() const noexcept { return minSize_; }
    Size minimumSizeForContent() override { return minSize_; }

protected:
    ~GSStoredMinimumSize() = default;

private:
    Size minSize_ {};
};

// The slider of markup: its minimum size is the one the markup set (0 by 0 until set).
class GSSlider : public Slider, public GSSizedView, public GSForcedMinimumSize {
    OBJECT_CLASS(GSSlider)
public:
    using Slider::Slider;
    ~GSSlider() override;

    Size minimumSizeForContent() override { return minSize(); }
};

// The text view of markup.
class GSTextView : public TextView {
    OBJECT_CLASS(GSTextView)
public:
    using TextView::TextView;
    ~GSTextView() override;
};

// The frame an image view of markup asks for around its image.
enum GSImageFrameStyle : int {
    ImageFrameNone = 0,
    ImageFramePhoto = 1,
    ImageFrameGrayBezel = 2,
    ImageFrameGroove = 3,
    ImageFrameButton = 4,
};

// The image view of markup: the minimum size the markup set, a frame of its style drawn around the
// image; an image given to it shows at its pixel size, and the view knows while the mouse is down
// in it.
class GSImageView : public ImageView, public GSStoredMinimumSize {
    OBJECT_CLASS(GSImageView)
public:
    using ImageView::ImageView;
    ~GSImageView() override;

    void setImage(Image* image) override;
    int imageFrameStyle() const noexcept { return imageFrameStyle_; }
    void setImageFrameStyle(int style);
    bool mouseIsDown() const noexcept { return mouseIsDown_; }
    void mouseDown(Event* event) override;
    void mouseUp(Event* event) override;
    void drawRect(const Rect& dirtyRect) override;

private:
    int imageFrameStyle_ = ImageFrameNone;
    bool mouseIsDown_ = false;
};

// The map view of markup: a plain control of the minimum size the markup set; the form engine's
// map view takes its place in forms.
class GSMapView : public Control, public GSStoredMinimumSize {
    OBJECT_CLASS(GSMapView)
public:
    using Control::Control;
    ~GSMapView() override;
};

// The web view of markup: a plain view of the minimum size the markup set; the form engine's web
// view takes its place in forms.
class GSWebView : public View, public GSStoredMinimumSize {
    OBJECT_CLASS(GSWebView)
public:
    using View::View;
    ~GSWebView() override;
};
