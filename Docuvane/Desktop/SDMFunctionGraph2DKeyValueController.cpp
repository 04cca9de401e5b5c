#include "Docuvane/Desktop/SDMFunctionGraph2DKeyValueController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string>

namespace {

SDMCurveFitSettings& classWideSettings()
{
    static SDMCurveFitSettings settings;
    return settings;
}

// The text's whole number from 0 up, blanks around it allowed; nothing for any other text. The
// largest unsigned value is left out: the fit takes one coefficient more than the degree.
std::optional<unsigned> wholeDegree(const String& text)
{
    const std::string digits = text.utf8();
    const size_t first = digits.find_first_not_of(" \t");
    const size_t last = digits.find_last_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    unsigned value = 0;
    const char* end = digits.data() + last + 1;
    auto [stop, failure] = std::from_chars(digits.data() + first, end, value);
    if (failure != std::errc() || stop != end || value == std::numeric_limits<unsigned>::max())
        return std::nullopt;
    return value;
}

} // namespace

DEFINE_CLASS(SDMFunctionGraph2DKeyValueController, Object, c.adopts<GSMarkupMadeObject>();
             c.method("approximationKindPopUpClicked", &SDMFunctionGraph2DKeyValueController::approximationKindPopUpClicked);
             c.method("setDegree", &SDMFunctionGraph2DKeyValueController::setDegree);
             c.keySetter("setApproximationKindPopUp:",
                 &setPanelOutlet<SDMFunctionGraph2DKeyValueController, PopUpButton, &SDMFunctionGraph2DKeyValueController::approximationKindPopUp_>);
             c.keySetter("setDegreeField:", &setPanelOutlet<SDMFunctionGraph2DKeyValueController, TextField, &SDMFunctionGraph2DKeyValueController::degreeField_>););

int SDMFunctionGraph2DKeyValueController::approximationKind() { return classWideSettings().approximationKind; }

void SDMFunctionGraph2DKeyValueController::setApproximationKind(int kind) { classWideSettings().approximationKind = kind; }

unsigned SDMFunctionGraph2DKeyValueController::polynomialDegree() { return classWideSettings().polynomialDegree; }

void SDMFunctionGraph2DKeyValueController::setPolynomialDegree(unsigned degree) { classWideSettings().polynomialDegree = degree; }

bool SDMFunctionGraph2DKeyValueController::loadPanel()
{
    if (!carrier_) {
        projectResourcesBundle(*"DocuvaneDesktop"_s);
        carrier_ = loadSmibNamed(*"FunctionGraphValues"_s, this);
    }
    if (!panel() || !approximationKindPopUp_ || !degreeField_) {
        SRLog("The form FunctionGraphValues could not be loaded: the measured values are not shown");
        return false;
    }
    awakeFromSleep();
    return true;
}

GSPanel* SDMFunctionGraph2DKeyValueController::panel() const { return carrier_ ? as<GSPanel>(carrier_->rootWindow()) : nullptr; }

void SDMFunctionGraph2DKeyValueController::placeBesideWindow(const Window& window)
{
    GSPanel* shown = panel();
    if (!shown)
        return;
    const Rect frame = window.frame();
    shown->setFrame(Rect {{frame.maxX(), frame.minY()}, {shown->frame().size.width, frame.size.height}}, true);
}

void SDMFunctionGraph2DKeyValueController::showBesideWindow(const Window& window)
{
    if (!loadPanel())
        return;
    panel()->open();
    placeBesideWindow(window);
}

void SDMFunctionGraph2DKeyValueController::awakeFromSleep()
{
    if (approximationKindPopUp_) {
        const int kind = approximationKind();
        if (kind >= 0 && static_cast<size_t>(kind) < approximationKindPopUp_->numberOfItems())
            approximationKindPopUp_->selectItemAtIndex(static_cast<size_t>(kind));
    }
    if (degreeField_) {
        degreeField_->setStringValue(*String::withUTF8(std::to_string(polynomialDegree())));
        degreeField_->setTarget(this);
        degreeField_->setAction(Selector("setDegree"));
    }
}

void SDMFunctionGraph2DKeyValueController::shutdown()
{
    if (GSPanel* shown = panel())
        shown->orderOut(nullptr);
    if (carrier_)
        carrier_->shutdown();
    carrier_ = nullptr;
}

void SDMFunctionGraph2DKeyValueController::approximationKindPopUpClicked()
{
    const size_t index = approximationKindPopUp_ ? approximationKindPopUp_->indexOfSelectedItem() : 0;
    if (approximationKindPopUp_ && index < approximationKindPopUp_->numberOfItems())
        setApproximationKind(static_cast<int>(index));
}

void SDMFunctionGraph2DKeyValueController::setDegree()
{
    if (!degreeField_)
        return;
    Ref<String> text = degreeField_->stringValue();
    if (std::optional<unsigned> degree = text ? wholeDegree(*text) : std::nullopt) {
        setPolynomialDegree(*degree);
        return;
    }
    Application::beep();
    degreeField_->setStringValue(*String::withUTF8(std::to_string(polynomialDegree())));
}
