/*
 * Backs the mix-ins that the markup controls inherit, and the shared test for modifier clicks. The
 * setters store each forced component with its own flag, and forcedMinimumSize merges them with
 * the measured size of the view. The label holder keeps one text field and recolours it on
 * request, doing nothing while it has none.
 */
#include "Facetta/Controls/GSControlAdditions.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Events/Event.h"

void GSForcedMinimumSize::setMinWidth(double width)
{
    minSize_.width = width;
    // The flag, not the number, marks the width as forced, so a forced 0 counts too.
    forcingMinWidth_ = true;
}

void GSForcedMinimumSize::setMinHeight(double height)
{
    minSize_.height = height;
    forcingMinHeight_ = true;
}

Size GSForcedMinimumSize::forcedMinimumSize(View& view) const
{
    if (forcingMinWidth_ && forcingMinHeight_)
        return minSize_;
    // With only a width of 120 forced and a measured 80 by 22, the result is 120 by 22.
    Size natural = measuredSizeByKind(view);
    if (forcingMinWidth_)
        natural.width = minSize_.width;
    if (forcingMinHeight_)
        natural.height = minSize_.height;
    return natural;
}

void GSPreceedingLabelHolder::setPreceedingLabelField(Object* label)
{
    auto* field = as<TextField>(label);
    // Null passes this test and clears the kept label, while an object of another class leaves the
    // former label in place.
    if (label && !field) {
        SRLog("The label %@ before a control is no text field; it is not kept", label);
        return;
    }
    preceedingLabelField_ = field;
}

Ref<Color> GSPreceedingLabelHolder::disabledLabelColor()
{
    return Color::colorWithDeviceWhite(146.0 / 255.0, 1.0);
}

void GSPreceedingLabelHolder::showPreceedingLabelEnabled(bool enabled)
{
    if (!preceedingLabelField_)
        return;
    preceedingLabelField_->setTextColor(enabled ? Color::blackColor().get() : disabledLabelColor().get());
}

bool isModifierClick(const Event* event)
{
    return event && (event->modifierFlags() & (AlternateKeyMask | ControlKeyMask | ShiftKeyMask));
}
