#pragma once

#include "Facetta/Desktop/GSMarkupTagControl.h"

// "slider": between "min" and "max", at least 20 points high unless "height" says otherwise,
// keeping its place and size when its superview grows.
class GSMarkupTagSlider : public GSMarkupTagControl {
    OBJECT_CLASS(GSMarkupTagSlider)
public:
    const Class* defaultPlatformObjectClass() const override;

protected:
    void platformObjectInit() override;
};

// "textView": a text view of 100 by 100 showing the element's contents (entities decoded),
// editable unless "editable" is "no". The value connector edits through it only when the tag
// marks it editable (displayObjectIsEditable).
class GSMarkupTagTextView : public GSMarkupTagView {
    OBJECT_CLASS(GSMarkupTagTextView)
public:
    const Class* defaultPlatformObjectClass() const override;
    // instanceOf may name any text view class (the code view, say).
    const Class* instanceOfFamilyClass() const override;
    void initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier, int kind) override;
    String* text() const noexcept { return text_.get(); }
    bool displayObjectIsEditable() const noexcept { return displayObjectIsEditable_; }

protected:
    void platformObjectInit() override;

private:
    Ref<String> text_;
    bool displayObjectIsEditable_ = false;
};

// The base of "imageView", "mapView" and "webView": a view made 20 by 20 whose minimum size is
// "width" by "height", 80 each when not given.
class GSMarkupTagPictureView : public GSMarkupTagView {
    OBJECT_CLASS(GSMarkupTagPictureView)

protected:
    void platformObjectInit() override;
};

// "imageView": scaling and frame style from the markup, and an image resource shown at its size.
// "instanceOf" may name any view: a form places a view of its own (a document's scroll view) as
// an image element.
class GSMarkupTagImageView : public GSMarkupTagPictureView {
    OBJECT_CLASS(GSMarkupTagImageView)
public:
    const Class* defaultPlatformObjectClass() const override;
    const Class* instanceOfFamilyClass() const override;

protected:
    void platformObjectInit() override;
    // Loads "resource" as image: the view's minimum size becomes the image's size.
    void platformObjectAfterInit() override;
};

class GSMarkupTagMapView : public GSMarkupTagPictureView {
    OBJECT_CLASS(GSMarkupTagMapView)
public:
    const Class* defaultPlatformObjectClass() const override;
};

class GSMarkupTagWebView : public GSMarkupTagPictureView {
    OBJECT_CLASS(GSMarkupTagWebView)
public:
    const Class* defaultPlatformObjectClass() const override;
};
