/*
 * Lets a user edit one object's longitude and latitude as degrees, minutes and seconds in a modal
 * panel. A caller gives the object and its two keys with setObject, then calls run; the window
 * becoming key fills the fields through present. While the user types, controlTextDidChange keeps
 * the seconds field in step with the minutes. OK ends the modal run first and then stores each
 * axis on its own, while Cancel only ends the run. Both axes share the same code through the Axis
 * struct, and dataPresented_ keeps typed text from being overwritten during one presentation.
 */
#include "Quarivo/MapViewer/GMSCoordinatesEditController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Logging/SRLog.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

// These names are looked up at run time, so the compiler does not check them: the constructor, for
// one, sends "stopModal" by name from the text fields.
DEFINE_CLASS(GMSCoordinatesEditController, Object,
    c.adopts<ControlTextEditingDelegate>();
    c.keySetter("setXGradField:", &setPanelOutlet<GMSCoordinatesEditController, TextField, &GMSCoordinatesEditController::xGradField_>);
    c.keySetter("setXMinField:", &setPanelOutlet<GMSCoordinatesEditController, TextField, &GMSCoordinatesEditController::xMinField_>);
    c.keySetter("setXSecField:", &setPanelOutlet<GMSCoordinatesEditController, TextField, &GMSCoordinatesEditController::xSecField_>);
    c.keySetter("setYGradField:", &setPanelOutlet<GMSCoordinatesEditController, TextField, &GMSCoordinatesEditController::yGradField_>);
    c.keySetter("setYMinField:", &setPanelOutlet<GMSCoordinatesEditController, TextField, &GMSCoordinatesEditController::yMinField_>);
    c.keySetter("setYSecField:", &setPanelOutlet<GMSCoordinatesEditController, TextField, &GMSCoordinatesEditController::ySecField_>);
    c.keySetter("setOkButton:", &setPanelOutlet<GMSCoordinatesEditController, Button, &GMSCoordinatesEditController::okButton_>);
    c.method("stopModal", &GMSCoordinatesEditController::stopModal);
    c.method("abortModal", &GMSCoordinatesEditController::abortModal););

namespace {

// Both limits are inclusive bounds on the absolute value: store accepts exactly 180 or -90 and
// refuses only what lies beyond.
constexpr double coordinatesLongitudeLimit = 180;
constexpr double coordinatesLatitudeLimit = 90;

std::string coordinatesFieldText(TextField* field)
{
    if (!field)
        return {};
    std::string text = field->stringValue()->utf8();
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    // Text of blanks only yields an empty string; without this test substr would throw, as its
    // start would be npos.
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The whole text read as a number in the "." notation of every locale; an empty text is 0.
std::optional<double> coordinatesNumber(const std::string& text)
{
    if (text.empty())
        return 0.0;
    double value = 0;
    // from_chars takes no leading plus sign, so it is skipped here.
    const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(begin, end, value);
    // The number must reach the end of the text, so "12abc" is refused; from_chars also reads
    // "inf" and "nan", which the last test rejects.
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

Ref<GMSCoordinatesEditController> GMSCoordinatesEditController::sharedController() { return make<GMSCoordinatesEditController>(); }

GMSCoordinatesEditController::GMSCoordinatesEditController()
{
    // Loading with this object as owner fills the outlets through the setters registered above, so
    // they can be tested right afterwards.
    markupCarrier_ = loadSmibNamed(*"GMSCoordinatesEdit"_s, this);
    mainWin_ = markupCarrier_ ? as<Window>(markupCarrier_->rootWindow()) : nullptr;
    // Only the window, the two degrees fields and the OK button are required; the minutes and
    // seconds fields may be missing and are tested wherever they are used.
    if (!mainWin_ || !xGradField_ || !yGradField_ || !okButton_) {
        SRLog("The form GMSCoordinatesEdit could not be loaded: the coordinates cannot be edited");
        return;
    }
    if (Window* window = xGradField_->window())
        becomingKey_ = NotificationCenter::defaultCenter().observe(&WindowDidBecomeKeyNotification, window,
            [this](Notification& note) { windowDidBecomeKey(&note); });
    okButton_->setKeyEquivalent(*"\r"_s);
    okButton_->setKeyEquivalentModifierMask(0);
    // Return typed in a field is OK too: the field being edited takes the key first.
    for (TextField* field : {xGradField_.get(), xMinField_.get(), xSecField_.get(), yGradField_.get(), yMinField_.get(), ySecField_.get()}) {
        if (!field)
            continue;
        field->setTarget(this);
        field->setAction(Selector("stopModal"));
    }
    // Only the minutes decide whether seconds make sense, so only these two fields report their
    // changes to controlTextDidChange.
    for (TextField* minutes : {xMinField_.get(), yMinField_.get()})
        if (minutes)
            minutes->setDelegate(this);
}

GMSCoordinatesEditController::~GMSCoordinatesEditController() = default;

void GMSCoordinatesEditController::setObject(Object* object, const String& xKey, const String& yKey)
{
    object_ = object;
    // The controller builds its own key strings, so it does not depend on how long the caller's
    // live.
    xKey_ = String::withUTF8(xKey.utf8());
    yKey_ = String::withUTF8(yKey.utf8());
}

// The result tells only how the run ended: store may still have refused an axis with a beep after
// OK.
bool GMSCoordinatesEditController::run()
{
    assertMainThread();
    Window* window = mainWin_.get();
    if (!window || !xGradField_)
        return false;
    window->makeKeyAndOrderFront(nullptr);
    return Application::sharedApplication().runModalForWindow(*window) == RunStoppedResponse;
}

// Gathers plain pointers from weak references, so an Axis is built anew for each use and must not
// be kept.
GMSCoordinatesEditController::Axis GMSCoordinatesEditController::axis(bool longitude) const
{
    if (longitude)
        return {xGradField_.get(), xMinField_.get(), xSecField_.get(), xKey_.get(), coordinatesLongitudeLimit};
    return {yGradField_.get(), yMinField_.get(), ySecField_.get(), yKey_.get(), coordinatesLatitudeLimit};
}

void GMSCoordinatesEditController::windowDidBecomeKey(Notification*)
{
    // Becoming key again during one presentation keeps what was typed.
    if (dataPresented_)
        return;
    dataPresented_ = true;
    present(axis(true));
    present(axis(false));
}

// Splits with floor, so minutes and seconds are never negative: 13.5075 becomes 13, 30 and 27,
// while -10.5 becomes -11 and 30. The sum in store reverses this, as -11 + 30/60 is -10.5 again;
// changing the rounding here means changing it there too.
void GMSCoordinatesEditController::present(const Axis& axis)
{
    if (!axis.degrees || !axis.minutes || !axis.seconds)
        return;
    Object* object = object_.get();
    Ref<Object> stored = object && axis.key ? object->valueForKey(*axis.key) : nullptr;
    const std::optional<double> value = doubleValueOf(stored.get());
    // Without a stored number the fields are emptied. The empty degrees then make store skip the
    // axis, so OK on an untouched form does not write a 0.
    if (!value) {
        for (TextField* field : {axis.degrees, axis.minutes, axis.seconds})
            field->setStringValue(*""_s);
    } else {
        const double degrees = std::floor(*value);
        const double rest = (*value - degrees) * 60;
        const double minutes = std::floor(rest);
        axis.degrees->setIntValue(static_cast<int>(degrees));
        axis.minutes->setIntValue(static_cast<int>(minutes));
        // Narrowing to float hides the tiny remainders of the subtractions, so 27.000000000001
        // shows as 27.
        axis.seconds->setObjectValue(Number::numberWithFloat(static_cast<float>((rest - minutes) * 60)).get());
    }
    // Decimal minutes typed in an earlier presentation may have left the field disabled.
    axis.seconds->setEnabled(true);
}

// Typing "30,5" or "30.5" empties and disables the seconds of that axis. Going back to "30"
// enables them again, but the seconds erased before do not return.
void GMSCoordinatesEditController::controlTextDidChange(Notification* notification)
{
    Object* field = notification ? notification->object().get() : nullptr;
    for (const Axis& each : {axis(true), axis(false)}) {
        if (!each.minutes || field != each.minutes || !each.seconds)
            continue;
        const std::string text = coordinatesFieldText(each.minutes);
        const bool decimal = text.find_first_of(",.") != std::string::npos;
        if (decimal)
            each.seconds->setStringValue(*""_s);
        each.seconds->setEnabled(!decimal);
    }
}

void GMSCoordinatesEditController::store(const Axis& axis)
{
    Object* object = object_.get();
    const std::string degreesText = coordinatesFieldText(axis.degrees);
    // Empty degrees mean that the axis is left alone, without a beep, so clearing the fields does
    // not remove a stored position.
    if (!object || !axis.key || degreesText.empty())
        return;
    std::string minutesText = coordinatesFieldText(axis.minutes);
    const std::string secondsText = coordinatesFieldText(axis.seconds);
    // Only a comma is tested here. Minutes with a point keep their fraction because
    // controlTextDidChange has emptied the seconds; if seconds are present, the fraction is cut
    // off below.
    const bool decimalComma = minutesText.find(',') != std::string::npos;
    const bool withSeconds = !decimalComma && !secondsText.empty();
    if (decimalComma)
        for (char& each : minutesText)
            each = each == ',' ? '.' : each;
    const std::optional<double> degrees = coordinatesNumber(degreesText);
    std::optional<double> minutes = coordinatesNumber(minutesText);
    const std::optional<double> seconds = withSeconds ? coordinatesNumber(secondsText) : 0.0;
    if (withSeconds && minutes)
        minutes = std::trunc(*minutes);
    // 13, 30 and 27 give 13 + 0.5 + 0.0075 = 13.5075. A fraction in the degrees is dropped, empty
    // minutes or seconds count as 0, and one unreadable part makes the whole result NAN.
    const double result = degrees && minutes && seconds ? std::trunc(*degrees) + *minutes / 60 + *seconds / 3600 : NAN;
    // A field that is no number would otherwise move the object to 0°.
    if (std::isnan(result) || std::fabs(result) > axis.limit) {
        Application::beep();
        return;
    }
    object->takeValueForKey(Number::numberWithDouble(result).get(), *axis.key);
}

void GMSCoordinatesEditController::endPresentation(bool stop)
{
    // Giving up the first responder ends the editing of the current field, so its text is complete
    // when stopModal goes on to store it.
    if (Window* window = mainWin_.get())
        window->makeFirstResponder(nullptr);
    endModalRunOfSender(nullptr, mainWin_.get(), stop);
    if (Window* window = mainWin_.get())
        window->close();
    // Cleared only after the window is closed, so the fields are not refilled while the run is
    // ending; the next presentation reads the object afresh.
    dataPresented_ = false;
}

// The axes are stored independently: a refused longitude does not hold back a valid latitude.
void GMSCoordinatesEditController::stopModal()
{
    endPresentation(true);
    store(axis(true));
    store(axis(false));
}

void GMSCoordinatesEditController::abortModal() { endPresentation(false); }
