/*
 * Fills one shared panel from a figure's carrier and writes typed text back into that carrier.
 * setFigureCarrier puts the caption and the options into the two fields; the inspector is also the
 * fields' delegate, so typing comes back through controlTextDidChange, which asks the panel helper
 * for permission before it writes. The carrier is held weakly, so the methods fetch it anew and do
 * nothing once it is gone.
 */
#include "Docuvane/Desktop/SDMFigureInspectorController.h"

#include "Docuvane/Documents/SDMFigureCarrier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/TextField.h"

DEFINE_CLASS(SDMFigureInspectorController, Object,
    c.adopts<ControlTextEditingDelegate>();
    OUTLET_SETTER(SDMFigureInspectorController, CaptionTextField, captionTextField);
    OUTLET_SETTER(SDMFigureInspectorController, FigureOptionsTextField, figureOptionsTextField);
    c.method("save:", &SDMFigureInspectorController::save););

SDMFigureInspectorController& SDMFigureInspectorController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static SDMFigureInspectorController* shared = [] {
        auto* made = new SDMFigureInspectorController();
        // The delegate can be set only after the load, which fills the outlets. When the load
        // fails the controller is returned all the same, hence the null tests on the fields
        // elsewhere.
        if (made->panel_.load(*made)) {
            for (TextField* field : {made->captionTextField(), made->figureOptionsTextField()})
                if (field)
                    field->setDelegate(made);
        }
        return made;
    }();
    return *shared;
}

SDMFigureInspectorController::SDMFigureInspectorController() : panel_("SDMFigureInspector", "SDM_Image") {}

SDMFigureInspectorController::~SDMFigureInspectorController() = default;

SDMFigureCarrier* SDMFigureInspectorController::figureCarrier() const { return carrier_.get(); }

void SDMFigureInspectorController::setFigureCarrier(SDMFigureCarrier* carrier, OVEditingContext* editingContext)
{
    carrier_ = carrier;
    panel_.showRecord(carrier ? carrier->figure() : nullptr, carrier != nullptr, editingContext);
    if (!carrier) {
        panel_.close();
        return;
    }
    const std::pair<TextField*, Ref<String>> fields[] = {{captionTextField(), carrier->caption()}, {figureOptionsTextField(), carrier->figureOptions()}};
    // A carrier without a caption or options empties the field, so that no text of the figure
    // shown before stays behind.
    for (const auto& [field, value] : fields) {
        if (field)
            field->setStringValue(value ? *value : *String::string());
    }
}

void SDMFigureInspectorController::controlTextDidChange(Notification*)
{
    SDMFigureCarrier* carrier = carrier_.get();
    if (!carrier || !SDMInspectorPanel::mayChange(*carrier, carrier->observer()))
        return;
    // The notification is not looked at: a change in either field writes both.
    if (TextField* field = captionTextField())
        carrier->setCaption(field->stringValue().get());
    if (TextField* field = figureOptionsTextField())
        carrier->setFigureOptions(field->stringValue().get());
}

void SDMFigureInspectorController::save(Object* sender)
{
    if (SDMFigureCarrier* carrier = carrier_.get())
        SDMInspectorPanel::forwardSave(carrier->observer(), sender);
}
