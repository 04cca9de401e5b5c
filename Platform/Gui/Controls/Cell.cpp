/*
 * Keeps the value, look and state of what controls show, and measures the space it needs. Texts,
 * titles and numbers funnel into the virtual setObjectValue, and stringValue, intValue and
 * doubleValue derive their forms from the one stored object. ButtonCell and ImageCell override
 * setObjectValue to turn a number into the state and to keep the image in step with the value.
 * Copying takes two steps: emptyCopy makes a cell of the right class, then copySettingsTo carries
 * over the base class settings together with tag, target and action.
 */
#include "Platform/Gui/Controls/Cell.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Formatters/Formatter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Images/Image.h"

#include <fmt/format.h>

DEFINE_CLASS(Cell, Object,
    c.keyAccessor("objectValue", &Cell::objectValue);
    c.keyAccessor("stringValue", &Cell::stringValue);
    c.keyAccessor("intValue", &Cell::intValue);
    c.keyAccessor("state", &Cell::state);
    c.keyAccessor("isEnabled", &Cell::isEnabled););
DEFINE_CLASS(ActionCell, Cell, c.keyAccessor("tag", &ActionCell::tag););
DEFINE_CLASS(TextFieldCell, ActionCell);
DEFINE_CLASS(ButtonCell, ActionCell);
DEFINE_CLASS(ImageCell, ActionCell);

Cell::Cell() = default;

Cell::Cell(const String& text)
{
    // Virtual calls made in a constructor stop at the class being built, so the text is stored by
    // Cell::setObjectValue even when a subclass inherits this constructor.
    setStringValue(text);
}

Cell::~Cell() = default;

void Cell::setObjectValue(Object* value)
{
    // The cell keeps what copy() returns, not the caller's reference; null clears the value.
    objectValue_ = value ? value->copy() : nullptr;
}

// Tries the formatter first, then the value itself if it is a string, then its description. A
// formatter that answers null for a value falls through to the later forms, and a missing value
// gives an empty string.
Ref<String> Cell::stringValue() const
{
    Object* value = objectValue_.get();
    if (!value)
        return String::string();
    if (formatter_) {
        if (Ref<String> text = formatter_->stringForObjectValue(value))
            return text;
    }
    if (auto* text = as<String>(value))
        return Ref<String>(text);
    return value->description();
}

Ref<String> Cell::title() const { return stringValue(); }

void Cell::setStringValue(const String& text)
{
    if (formatter_) {
        Ref<Object> value;
        // The parsed value goes through the virtual setObjectValue, so the subclass rules apply to
        // it too. When the formatter refuses the text, the raw string is stored below.
        if (formatter_->getObjectValue(&value, &text, nullptr)) {
            setObjectValue(value.get());
            return;
        }
    }
    setObjectValue(const_cast<String*>(&text));
}

int Cell::intValue() const
{
    // A number answers directly, without a detour through the formatter; other values are read
    // from their text.
    if (auto* number = as<Number>(objectValue_.get()))
        return number->intValue();
    return stringValue()->intValue();
}

void Cell::setIntValue(int value)
{
    // In a ButtonCell this sets the state and not the title, because its setObjectValue treats
    // numbers as states.
    setObjectValue(Number::numberWithInt(value).get());
}

double Cell::doubleValue() const
{
    if (auto* number = as<Number>(objectValue_.get()))
        return number->doubleValue();
    return stringValue()->doubleValue();
}

void Cell::setDoubleValue(double value)
{
    setObjectValue(Number::numberWithDouble(value).get());
}

void Cell::setFormatter(Formatter* formatter)
{
    formatter_ = formatter;
}

// Fills in the system font on first use and keeps it, so cellSize can rely on a font being there.
// Setting a null font brings the system font back at the next call.
Font* Cell::font() const
{
    if (!font_)
        const_cast<Cell*>(this)->font_ = Font::systemFontOfSize(0);
    return font_.get();
}

void Cell::setFont(Font* font)
{
    font_ = font;
}

void Cell::setAlignment(int alignment)
{
    // Checked before the field is written, so a refused alignment leaves the old one in place.
    if (alignment < LeftTextAlignment || alignment > NaturalTextAlignment)
        throw InvalidArgumentException(fmt::format("setAlignment: {} is no text alignment (0 to 4)", alignment));
    alignment_ = alignment;
}

void Cell::setImage(Image* image)
{
    image_ = image;
}

void Cell::setEditable(bool editable)
{
    editable_ = editable;
}

// Reduces a number to one of the three states: 5 becomes on, and -1 becomes mixed, or on when
// mixed is not allowed.
void Cell::setState(int state)
{
    if (state < 0)
        state_ = allowsMixedState_ ? MixedState : OnState;
    else
        state_ = state > 0 ? OnState : OffState;
}

// With mixed allowed the values run 0, 1, -1, 0; without it 0, 1, 0. A cell still mixed after
// mixed was disallowed goes to off.
int Cell::nextState() const
{
    if (state_ == OffState)
        return OnState;
    if (state_ == OnState && allowsMixedState_)
        return MixedState;
    return OffState;
}

Size Cell::cellSize() const
{
    // Measured in the font the cell draws with.
    Size text = sizeInFont(*stringValue(), *font());
    // The default line height is the least text height, so a cell without text is still one line
    // tall.
    Size size {text.width + 4, std::max(text.height, font()->defaultLineHeight()) + 2};
    if (image_) {
        // The image counts as standing beside the text: widths add up and the larger height wins.
        // A text of 40 by 14 with a line height of 16 and an image of 16 by 20 gives 60 by 20.
        size.width += image_->size().width;
        size.height = std::max(size.height, image_->size().height);
    }
    return size;
}

Ref<Object> Cell::copy() const
{
    // The virtual emptyCopy decides the class of the copy, so a subclass with its own class or
    // fields must override it.
    Ref<Cell> other = emptyCopy();
    copySettingsTo(*other);
    return other;
}

// Writes the fields directly, so the state is taken over as it stands, without passing through
// setState. Value, formatter, font and image are shared with the copy, not duplicated. The
// highlight is not carried over.
void Cell::copySettingsTo(Cell& other) const
{
    other.objectValue_ = objectValue_;
    other.formatter_ = formatter_;
    other.font_ = font_;
    other.image_ = image_;
    other.alignment_ = alignment_;
    other.state_ = state_;
    other.enabled_ = enabled_;
    other.editable_ = editable_;
    other.selectable_ = selectable_;
    other.bordered_ = bordered_;
    other.bezeled_ = bezeled_;
    other.allowsMixedState_ = allowsMixedState_;
    other.continuous_ = continuous_;
    // Tag, target and action go through virtual methods because only action cells store them; on a
    // plain Cell these setters do nothing.
    other.setTag(tag());
    other.setTarget(target());
    other.setAction(action());
}

Ref<String> Cell::description() const
{
    return String::withFormat("<%s: %@>", {FormatArgument(className()), FormatArgument(stringValue())});
}

void ActionCell::copyActionTo(ActionCell& other) const
{
    other.tag_ = tag_;
    other.target_ = target_.get();
    other.action_ = action_;
}

// White is filled in on first use and then kept; setting null brings it back. textColor does the
// same with black.
Color* TextFieldCell::backgroundColor() const
{
    if (!backgroundColor_)
        const_cast<TextFieldCell*>(this)->backgroundColor_ = Color::whiteColor();
    return backgroundColor_.get();
}

void TextFieldCell::setBackgroundColor(Color* color)
{
    backgroundColor_ = color;
}

Color* TextFieldCell::textColor() const
{
    if (!textColor_)
        const_cast<TextFieldCell*>(this)->textColor_ = Color::blackColor();
    return textColor_.get();
}

void TextFieldCell::setTextColor(Color* color)
{
    textColor_ = color;
}

Size TextFieldCell::cellSize() const
{
    Size size = Cell::cellSize();
    // The margin is added once, even when the cell is both bezeled and bordered: 60 by 18 becomes
    // 66 by 22.
    if (isBezeled() || isBordered())
        size = Size {size.width + 6, size.height + 4};
    return size;
}

Ref<String> TextFieldCell::description() const
{
    if (secure_)
        return String::withFormat("<%s: secure>", {FormatArgument(className())});
    return Cell::description();
}

// Copies just the fields that TextFieldCell adds; copySettingsTo supplies the rest afterwards.
Ref<Cell> TextFieldCell::emptyCopy() const
{
    auto other = make<TextFieldCell>();
    other->backgroundColor_ = backgroundColor_;
    other->textColor_ = textColor_;
    other->drawsBackground_ = drawsBackground_;
    other->secure_ = secure_;
    return other;
}

ButtonCell::ButtonCell()
{
    setBordered(true);
    setAlignment(CenterTextAlignment);
}

ButtonCell::ButtonCell(const String& title)
    : ButtonCell()
{
    // Runs after the delegated constructor has set border and alignment. A string is no number, so
    // setObjectValue stores it as the title.
    setTitle(title);
}

void ButtonCell::setButtonType(int type)
{
    if (type < MomentaryLightButton || type > MomentaryPushInButton)
        throw InvalidArgumentException(fmt::format("setButtonType: {} is no button type", type));
    buttonType_ = type;
    // Switches and radios drop the border and align left, replacing earlier settings, so a caller
    // who wants others must set them after the type. Changing to another type later leaves both as
    // they are.
    if (type == SwitchButton || type == RadioButton) {
        setBordered(false);
        setAlignment(LeftTextAlignment);
    }
}

// Button::performClick asks this before it advances the state, and cellChanged uses it to make the
// widget checkable. Types not listed here are momentary.
bool ButtonCell::keepsState() const
{
    switch (buttonType_) {
    case PushOnPushOffButton:
    case ToggleButton:
    case SwitchButton:
    case RadioButton:
    case OnOffButton:
        return true;
    default:
        return false;
    }
}

Ref<String> ButtonCell::alternateTitle() const { return alternateTitle_; }
Ref<String> ButtonCell::keyEquivalent() const { return keyEquivalent_; }

void ButtonCell::setAlternateTitle(const String& title)
{
    alternateTitle_ = Ref<String>(const_cast<String*>(&title));
}

void ButtonCell::setAlternateImage(Image* image)
{
    alternateImage_ = image;
}

void ButtonCell::setImagePosition(int position)
{
    if (position < NoImage || position > ImageOverlaps)
        throw InvalidArgumentException(fmt::format("setImagePosition: {} is no image position (0 to 6)", position));
    imagePosition_ = position;
}

void ButtonCell::setKeyEquivalent(const String& key)
{
    // The key is copied, and as<String> restores the type, since copy() answers a plain Object
    // reference.
    keyEquivalent_ = as<String>(key.copy());
}

void ButtonCell::setObjectValue(Object* value)
{
    // A title is text; a value that is a number is the state.
    if (auto* number = as<Number>(value)) {
        // Returning here leaves the stored title untouched: a Number of 1 turns the button on and
        // its text stays the same.
        setState(number->intValue());
        return;
    }
    Cell::setObjectValue(value);
}

void ButtonCell::setState(int state)
{
    Cell::setState(state);
}

Size ButtonCell::cellSize() const
{
    Size size = Cell::cellSize();
    // Tested before the border, so a switch or radio gets this size even if it was given a border.
    // A base size of 44 by 15 becomes 64 by 18.
    if (buttonType_ == SwitchButton || buttonType_ == RadioButton)
        return Size {size.width + 20, std::max(size.height, 18.0)};
    // A base size of 44 by 18 becomes 68 by 26; with a base height of 15 the sum of 23 is raised
    // to 24.
    if (isBordered())
        return Size {size.width + 24, std::max(size.height + 8, 24.0)};
    return size;
}

// Carries over what ButtonCell adds. The button type is written directly, so border and alignment
// are left for copySettingsTo to fill in from the source.
Ref<Cell> ButtonCell::emptyCopy() const
{
    auto other = make<ButtonCell>();
    other->alternateTitle_ = alternateTitle_;
    other->alternateImage_ = alternateImage_;
    other->keyEquivalent_ = keyEquivalent_;
    other->keyEquivalentModifiers_ = keyEquivalentModifiers_;
    other->buttonType_ = buttonType_;
    other->imagePosition_ = imagePosition_;
    other->bezelStyle_ = bezelStyle_;
    return other;
}

void ImageCell::setObjectValue(Object* value)
{
    Cell::setObjectValue(value);
    // The qualified call avoids endless recursion, since ImageCell::setImage itself calls
    // setObjectValue. A value that is no image is still stored but clears the image.
    Cell::setImage(as<Image>(value));
}

void ImageCell::setImage(Image* image)
{
    setObjectValue(image);
}

Size ImageCell::cellSize() const
{
    // Just the image counts here, without the margins and text of Cell::cellSize.
    return image() ? image()->size() : Size {0, 0};
}

Rect ImageCell::imageRectForFrame(const Rect& frame) const
{
    if (!image())
        return Rect {frame.origin, Size {0, 0}};
    Size size = image()->size();
    // Fills the whole frame and ignores the proportions of the image.
    if (imageScaling_ == ScaleToFit)
        return frame;
    // Proportional scaling only shrinks; an image that fits keeps its size. The tests for a
    // positive size also keep the divisions below from dividing by zero.
    if (imageScaling_ == ScaleProportionally && size.width > 0 && size.height > 0
        && (size.width > frame.size.width || size.height > frame.size.height)) {
        // The tighter side decides: 200 by 100 in a frame of 100 by 100 gives min(0.5, 1), so the
        // image becomes 100 by 50.
        double factor = std::min(frame.size.width / size.width, frame.size.height / size.height);
        size = Size {size.width * factor, size.height * factor};
    }
    // Centres the result, so that 100 by 50 image starts 25 below the frame's smallest y. With
    // ScaleNone a larger image sticks out evenly on both sides.
    return makeRect(frame.midX() - size.width / 2, frame.midY() - size.height / 2, size.width, size.height);
}
