#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

class Color;
class Event;
class Object;
class TextField;
class View;

// A minimum size the markup may force per component ("width", "height"), which the automatic
// layout takes instead of the control's natural one.
class GSForcedMinimumSize {
public:
    void setMinWidth(double width);
    void setMinHeight(double height);
    Size minSize() const noexcept { return minSize_; }
    bool forcingMinWidth() const noexcept { return forcingMinWidth_; }
    bool forcingMinHeight() const noexcept { return forcingMinHeight_; }

protected:
    ~GSForcedMinimumSize() = default;
    // The forced size when both components are forced, else the view's natural minimum with the
    // forced component, if any, in its place.
    Size forcedMinimumSize(View& view) const;

private:
    Size minSize_ {};
    bool forcingMinWidth_ = false;
    bool forcingMinHeight_ = false;
};

// The label the layout found before a control: shown black while the control is enabled and grey
// while it is not. The control keeps the label.
class GSPreceedingLabelHolder {
public:
    // A label that is no text field is refused with a log line.
    void setPreceedingLabelField(Object* label);
    TextField* preceedingLabelField() const noexcept { return preceedingLabelField_.get(); }

    // The grey of the label of a disabled control.
    static Ref<Color> disabledLabelColor();

protected:
    ~GSPreceedingLabelHolder() = default;
    void showPreceedingLabelEnabled(bool enabled);

private:
    Ref<TextField> preceedingLabelField_;
};

// Whether a click holds Option, Control or Shift: the modifier clicks the associations and form
// controllers answer.
bool isModifierClick(const Event* event);
