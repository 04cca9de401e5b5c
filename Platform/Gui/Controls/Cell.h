#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Runtime/WeakRef.h"

class Color;
class Font;
class Formatter;
class Image;
class String;
class View;

// Text alignment of cells and text views.
enum TextAlignment : int {
    LeftTextAlignment = 0,
    RightTextAlignment = 1,
    CenterTextAlignment = 2,
    JustifiedTextAlignment = 3,
    NaturalTextAlignment = 4,
};

// A cell's state: on, off, or mixed (a check box standing for several values).
enum CellState : int {
    MixedState = -1,
    OffState = 0,
    OnState = 1,
};

// A value shown in a rectangle: what a control shows, or a matrix or table shows many times
// without a widget each. The value is kept as an object; a formatter turns it into the text shown
// and edited text back into a value. Cells draw themselves into the current graphics context.
class Cell : public Object {
    OBJECT_CLASS(Cell)
public:
    Cell();
    explicit Cell(const String& text);
    ~Cell() override;

    // The value and its forms. Setting a text with a formatter reads it through the formatter; a
    // text it refuses is kept as the text.
    Object* objectValue() const { return objectValue_.get(); }
    virtual void setObjectValue(Object* value);
    Ref<String> stringValue() const;
    virtual void setStringValue(const String& text);
    int intValue() const;
    void setIntValue(int value);
    double doubleValue() const;
    void setDoubleValue(double value);
    Formatter* formatter() const { return formatter_.get(); }
    void setFormatter(Formatter* formatter);

    Ref<String> title() const;
    virtual void setTitle(const String& title) { setStringValue(title); }
    Font* font() const;
    void setFont(Font* font);
    int alignment() const { return alignment_; }
    // 0 left, 1 right, 2 centred, 3 justified, 4 natural; others raise InvalidArgumentException.
    void setAlignment(int alignment);
    Image* image() const { return image_.get(); }
    virtual void setImage(Image* image);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_ || editable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    bool isBordered() const { return bordered_; }
    void setBordered(bool bordered) { bordered_ = bordered; }
    bool isBezeled() const { return bezeled_; }
    void setBezeled(bool bezeled) { bezeled_ = bezeled; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    bool allowsMixedState() const { return allowsMixedState_; }
    void setAllowsMixedState(bool allows) { allowsMixedState_ = allows; }
    int state() const { return state_; }
    virtual void setState(int state);
    // The state after a click: off → on → (mixed →) off.
    int nextState() const;
    void setNextState() { setState(nextState()); }
    virtual int tag() const { return -1; }
    virtual void setTag(int tag) {}

    // Target and action: only action cells keep them.
    virtual Object* target() const { return nullptr; }
    virtual void setTarget(Object* target) {}
    virtual std::optional<Selector> action() const { return std::nullopt; }
    virtual void setAction(std::optional<Selector> action) {}

    // Whether the cell follows the mouse while a button is held (a slider) or acts on the release.
    bool continuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    // The size the cell needs for its content; a control sizes to it.
    virtual Size cellSize() const;
    // Draws the cell's frame and content into the current graphics context; the view is the one
    // drawn into (for its flippedness).
    virtual void drawWithFrame(const Rect& frame, View& view);

    Ref<Object> copy() const override;
    Ref<String> description() const override;

protected:
    virtual Ref<Cell> emptyCopy() const { return make<Cell>(); }
    void copySettingsTo(Cell& other) const;
    // The image, then the text in the colour (grey while disabled).
    void drawImageAndText(const Rect& frame, const Color& textColor);

private:
    Ref<Object> objectValue_;
    Ref<Formatter> formatter_;
    Ref<Font> font_;
    Ref<Image> image_;
    int alignment_ = NaturalTextAlignment;
    int state_ = OffState;
    bool enabled_ = true;
    bool editable_ = false;
    bool selectable_ = false;
    bool bordered_ = false;
    bool bezeled_ = false;
    bool highlighted_ = false;
    bool allowsMixedState_ = false;
    bool continuous_ = false;
};

// A cell that sends an action to a target (weak) and carries a tag.
class ActionCell : public Cell {
    OBJECT_CLASS(ActionCell)
public:
    using Cell::Cell;

    int tag() const override { return tag_; }
    void setTag(int tag) override { tag_ = tag; }
    Object* target() const override { return target_.get(); }
    void setTarget(Object* target) override { target_ = target; }
    std::optional<Selector> action() const override { return action_; }
    void setAction(std::optional<Selector> action) override { action_ = action; }

protected:
    Ref<Cell> emptyCopy() const override { return make<ActionCell>(); }
    void copyActionTo(ActionCell& other) const;

private:
    WeakRef<Object> target_;
    std::optional<Selector> action_;
    int tag_ = 0;
};

// The cell of a text field: text on an optional background, bezeled or bordered.
class TextFieldCell : public ActionCell {
    OBJECT_CLASS(TextFieldCell)
public:
    using ActionCell::ActionCell;

    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws) { drawsBackground_ = draws; }
    Color* backgroundColor() const;
    void setBackgroundColor(Color* color);
    Color* textColor() const;
    void setTextColor(Color* color);
    bool isSecure() const { return secure_; }
    void setSecure(bool secure) { secure_ = secure; }

    Size cellSize() const override;
    void drawWithFrame(const Rect& frame, View& view) override;
    // A secure cell never describes its text.
    Ref<String> description() const override;

protected:
    Ref<Cell> emptyCopy() const override;

private:
    Ref<Color> backgroundColor_;
    Ref<Color> textColor_;
    bool drawsBackground_ = false;
    bool secure_ = false;
};

// How a button behaves on clicks (setButtonType).
enum ButtonType : int {
    MomentaryLightButton = 0,
    PushOnPushOffButton = 1,
    ToggleButton = 2,
    SwitchButton = 3,
    RadioButton = 4,
    MomentaryChangeButton = 5,
    OnOffButton = 6,
    MomentaryPushInButton = 7,
};

// The outline of a push button (setBezelStyle).
enum BezelStyle : int {
    RoundedBezelStyle = 1,
    RegularSquareBezelStyle = 2,
    ShadowlessSquareBezelStyle = 6,
    SmallSquareBezelStyle = 10,
};

// Where a button shows its image beside its title (setImagePosition).
enum CellImagePosition : int {
    NoImage = 0,
    ImageOnly = 1,
    ImageLeft = 2,
    ImageRight = 3,
    ImageBelow = 4,
    ImageAbove = 5,
    ImageOverlaps = 6,
};

// The cell of a button: a title, images, a type that decides how clicks change the state, a
// bezel and a key equivalent.
class ButtonCell : public ActionCell {
    OBJECT_CLASS(ButtonCell)
public:
    ButtonCell();
    explicit ButtonCell(const String& title);

    int buttonType() const { return buttonType_; }
    void setButtonType(int type);
    // Buttons that keep a state (switches, radios, on/off, toggles) change it on each click.
    bool keepsState() const;
    Ref<String> alternateTitle() const;
    void setAlternateTitle(const String& title);
    Image* alternateImage() const { return alternateImage_.get(); }
    void setAlternateImage(Image* image);
    int imagePosition() const { return imagePosition_; }
    void setImagePosition(int position);
    int bezelStyle() const { return bezelStyle_; }
    void setBezelStyle(int style) { bezelStyle_ = style; }
    // The key that presses the button ("\r" for the default button) and its modifier flags.
    Ref<String> keyEquivalent() const;
    void setKeyEquivalent(const String& key);
    uint64_t keyEquivalentModifierMask() const { return keyEquivalentModifiers_; }
    void setKeyEquivalentModifierMask(uint64_t mask) { keyEquivalentModifiers_ = mask; }

    // A button's value is its state.
    void setObjectValue(Object* value) override;
    void setState(int state) override;

    Size cellSize() const override;
    void drawWithFrame(const Rect& frame, View& view) override;

protected:
    Ref<Cell> emptyCopy() const override;

private:
    Ref<String> alternateTitle_;
    Ref<Image> alternateImage_;
    Ref<String> keyEquivalent_;
    uint64_t keyEquivalentModifiers_ = 0;
    int buttonType_ = MomentaryPushInButton;
    int imagePosition_ = NoImage;
    int bezelStyle_ = RoundedBezelStyle;
};

// How an image is fitted into a frame (setImageScaling).
enum ImageScaling : int {
    ScaleProportionally = 0,
    ScaleToFit = 1,
    ScaleNone = 2,
};

// The cell of an image view: the image scaled into the frame and aligned. It keeps a target and an
// action as the cells of other controls do, so that an image view has a target (its association).
class ImageCell : public ActionCell {
    OBJECT_CLASS(ImageCell)
public:
    using ActionCell::ActionCell;

    int imageScaling() const { return imageScaling_; }
    void setImageScaling(int scaling) { imageScaling_ = scaling; }
    // The value is the image.
    void setObjectValue(Object* value) override;
    void setImage(Image* image) override;

    Size cellSize() const override;
    void drawWithFrame(const Rect& frame, View& view) override;
    // Where the image is drawn in the frame, after scaling (centred).
    Rect imageRectForFrame(const Rect& frame) const;

protected:
    Ref<Cell> emptyCopy() const override { return make<ImageCell>(); }

private:
    int imageScaling_ = ScaleProportionally;
};
