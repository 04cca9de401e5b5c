/*
 * Maps a floating-point value between a minimum and a maximum onto the integer positions of a
 * QSlider and back. The cell holds the value; cellChanged pushes it to the widget, and nativeMoved
 * takes the user's drag back as a fraction of the range, rounds it to a tick mark if asked, and
 * decides whether to send the action.
 */
#include "Platform/Gui/Controls/Slider.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Private/QtGui.h"

#include <QSlider>

#include <algorithm>
#include <cmath>

DEFINE_CLASS(Slider, Control,
    c.keyAccessor("doubleValue", &Slider::doubleValue);
    c.keyAccessor("minValue", &Slider::minValue);
    c.keyAccessor("maxValue", &Slider::maxValue););

namespace {

// QSlider counts in whole numbers, so the knob moves in ten-thousandths of the range.
constexpr int SliderSteps = 10000;

class SliderWidget : public ViewWidget<QSlider> {
public:
    SliderWidget()
    {
        setFocusPolicy(Qt::NoFocus);
        setRange(0, SliderSteps);
    }
};

} // namespace

Slider::Slider()
    : Slider(Rect {})
{
}

Slider::Slider(Rect frame)
    : Control(frame)
{
    cell()->setDoubleValue(0);
    cell()->setContinuous(true);
}

Slider::~Slider() = default;

void Slider::setMinValue(double value)
{
    minValue_ = value;
    cellChanged();
}

void Slider::setMaxValue(double value)
{
    maxValue_ = value;
    cellChanged();
}

void Slider::setNumberOfTickMarks(long count)
{
    tickMarks_ = std::max(0L, count);
    cellChanged();
}

double Slider::closestTickMarkValueToValue(double value) const
{
    // Fewer than two marks, or an empty range, give no distance between marks and would divide by
    // zero below.
    if (tickMarks_ < 2 || maxValue_ == minValue_)
        return value;
    double step = (maxValue_ - minValue_) / static_cast<double>(tickMarks_ - 1);
    // With 5 marks from 0 to 100 the step is 25: the value 40 gives 1.6, rounds to 2 and becomes
    // 50. A value of 130 rounds to 5 and is held at mark 4, which is 100.
    double index = std::clamp(std::round((value - minValue_) / step), 0.0, static_cast<double>(tickMarks_ - 1));
    return minValue_ + index * step;
}

std::unique_ptr<NativeView> Slider::makeNativeView()
{
    ensureQtApplication();
    auto* slider = new SliderWidget();
    // Qt emits sliderMoved only while the knob is held down, so this reports a drag and not an
    // ordinary setValue from cellChanged.
    QObject::connect(slider, &QSlider::sliderMoved, slider, [slider](int position) {
        if (auto* view = dynamic_cast<Slider*>(slider->linkedView))
            view->nativeMoved(static_cast<double>(position) / SliderSteps, false);
    });
    QObject::connect(slider, &QSlider::sliderReleased, slider, [slider] {
        if (auto* view = dynamic_cast<Slider*>(slider->linkedView))
            view->nativeMoved(static_cast<double>(slider->sliderPosition()) / SliderSteps, true);
    });
    return std::make_unique<NativeView>(slider, slider, true);
}

void Slider::cellChanged()
{
    NativeView* native = existingNativeView();
    auto* slider = native ? dynamic_cast<QSlider*>(native->widget.data()) : nullptr;
    if (!slider)
        return;
    slider->setOrientation(isVertical() ? Qt::Vertical : Qt::Horizontal);
    slider->setEnabled(isEnabled());
    slider->setTickPosition(tickMarks_ > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
    // Five marks have four gaps, so the interval is 10000 / 4 = 2500 positions.
    slider->setTickInterval(tickMarks_ > 1 ? SliderSteps / static_cast<int>(tickMarks_ - 1) : 0);
    double range = maxValue_ - minValue_;
    // An empty range puts the knob at the start and avoids a division by zero. The clamp below
    // limits the knob only; the cell keeps a value outside the range.
    double fraction = range != 0 ? (doubleValue() - minValue_) / range : 0;
    slider->setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * SliderSteps)));
}

void Slider::nativeMoved(double fraction, bool released)
{
    Ref<Slider> keep(this);
    double value = minValue_ + fraction * (maxValue_ - minValue_);
    if (tickValuesOnly_)
        value = closestTickMarkValueToValue(value);
    cell()->setDoubleValue(value);
    // A continuous slider sends during the drag and not again on release; another sends on release
    // only.
    if (isContinuous() != released)
        sendAction(action(), target());
    // The knob follows the mouse freely during the drag and moves to the stored value, perhaps a
    // tick mark, only here.
    if (released)
        cellChanged();
}
