/*
 * Two questions in a row feed one write: both coordinates are asked and checked before either is
 * stored, so the location never ends up with a new x beside an old y. The three outcomes of a
 * question travel back in one optional double, which lets the caller tell a silent Cancel from an
 * answer that deserves a beep.
 */
#include "TessarineBundle/ContactsForms/ContactsCoordinatesPanel.h"

#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Quarivo/Panels/GetObjectNameController.h"

#include <cmath>
#include <optional>

namespace {

// The coordinate typed; nullopt when cancelled, NaN for no number.
std::optional<double> askCoordinate(const char* label, Object* present)
{
    GetObjectNameController& panel = GetObjectNameController::controller();
    panel.setNumberFormat(&*"0.00000"_s);
    auto title = SRInfoCenter::infoCenter().translationForKey(&*"Coordinates"_s);
    auto caption = SRInfoCenter::infoCenter().translationForKey(String::withUTF8(label).get());
    Ref<Object> answer = panel.runWithTitle(title.get(), present, caption.get());
    if (!answer)
        return std::nullopt;
    // Any answer that is not a Number becomes NaN, not nullopt, so it goes on to the validity
    // check and beeps there.
    if (auto* number = as<Number>(answer.get()))
        return number->doubleValue();
    return std::nan("");
}

} // namespace

void runContactsCoordinatesPanel(OVDisplayGroup& locations)
{
    auto x = askCoordinate("Longitude", locations.selectedObjectValueForKey(*"x"_s).get());
    if (!x)
        return;
    auto y = askCoordinate("Latitude", locations.selectedObjectValueForKey(*"y"_s).get());
    if (!y)
        return;
    // The check waits for both answers, so a bad longitude is refused only after the latitude was
    // asked too. NaN and infinities are turned away before a Point is built from them.
    if (!std::isfinite(*x) || !std::isfinite(*y) || !SRMapNode::isValidLocation(Point {*x, *y})) {
        Application::beep();
        return;
    }
    locations.setSelectedObjectValue(Number::numberWithDouble(*x).get(), *"x"_s);
    locations.setSelectedObjectValue(Number::numberWithDouble(*y).get(), *"y"_s);
}
