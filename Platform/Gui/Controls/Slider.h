#pragma once

#include "Platform/Gui/Controls/Control.h"

// A slider between a minimum and a maximum value, horizontal or vertical by its frame's shape. A
// continuous slider sends its action while it is dragged, another when it is released.
class Slider : public Control {
    OBJECT_CLASS(Slider)
public:
    Slider();
    explicit Slider(Rect frame);
    ~Slider() override;

    double minValue() const { return minValue_; }
    void setMinValue(double value);
    double maxValue() const { return maxValue_; }
    void setMaxValue(double value);
    bool isVertical() const { return frame().size.height > frame().size.width; }
    long numberOfTickMarks() const { return tickMarks_; }
    void setNumberOfTickMarks(long count);
    bool allowsTickMarkValuesOnly() const { return tickValuesOnly_; }
    void setAllowsTickMarkValuesOnly(bool only) { tickValuesOnly_ = only; }
    // The value of the nearest tick mark (the value itself without tick marks).
    double closestTickMarkValueToValue(double value) const;

    bool acceptsFirstResponder() override { return false; }
    // Called by the native side: the slider moved to that part of its range (0 to 1).
    void nativeMoved(double fraction, bool released);

protected:
    std::unique_ptr<NativeView> makeNativeView() override;
    void cellChanged() override;
    void nativeViewMade() override { cellChanged(); }

private:
    double minValue_ = 0;
    double maxValue_ = 1;
    long tickMarks_ = 0;
    bool tickValuesOnly_ = false;
};
