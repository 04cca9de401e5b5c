/*
 * Mirrors the settings of one formula into a shared panel and sends changes back to the formula's
 * carrier. The check boxes have actions of their own, two text fields report through
 * controlTextDidChange, and all of these ask mayChange before they write. Numbering and
 * differentiating end by handing null to setFormulaCarrier, which drops the carrier and closes the
 * panel until another formula is handed in. The carrier is held weakly, so the methods look it up
 * anew instead of relying on an earlier call.
 */
#include "Docuvane/Desktop/SDMFormulaInspectorController.h"

#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"

DEFINE_CLASS(SDMFormulaInspectorController, Object,
    c.adopts<ControlTextEditingDelegate>();
    OUTLET_SETTER(SDMFormulaInspectorController, SuppressSimplificationButton, suppressSimplificationButton);
    OUTLET_SETTER(SDMFormulaInspectorController, NumberedButton, numberedButton);
    OUTLET_SETTER(SDMFormulaInspectorController, BoxedButton, boxedButton);
    OUTLET_SETTER(SDMFormulaInspectorController, MultilineSeparationField, multilineSeparationField);
    OUTLET_SETTER(SDMFormulaInspectorController, CaptionTextField, captionTextField);
    OUTLET_SETTER(SDMFormulaInspectorController, IvarField, ivarField);
    OUTLET_SETTER(SDMFormulaInspectorController, LabelField, labelField);
    c.method("setSuppressSimplification:", &SDMFormulaInspectorController::setSuppressSimplification);
    c.method("setBoxed:", &SDMFormulaInspectorController::setBoxed);
    c.method("setNumbered:", &SDMFormulaInspectorController::setNumbered);
    c.method("derivate:", &SDMFormulaInspectorController::derivate);
    c.method("save:", &SDMFormulaInspectorController::save););

SDMFormulaInspectorController& SDMFormulaInspectorController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static SDMFormulaInspectorController* shared = [] {
        auto* made = new SDMFormulaInspectorController();
        if (made->panel_.load(*made)) {
            // Only these two fields write while the user types. The variable's field is read when
            // derivate runs, and the label field is filled but not read here.
            for (TextField* field : {made->captionTextField(), made->multilineSeparationField()})
                if (field)
                    field->setDelegate(made);
        }
        return made;
    }();
    return *shared;
}

SDMFormulaInspectorController::SDMFormulaInspectorController() : panel_("SDMFormulaInspector", "SDM_Formula") {}

SDMFormulaInspectorController::~SDMFormulaInspectorController() = default;

SDMFormulaCarrier* SDMFormulaInspectorController::formulaCarrier() const { return carrier_.get(); }

void SDMFormulaInspectorController::setFormulaCarrier(SDMFormulaCarrier* carrier, OVEditingContext* editingContext)
{
    carrier_ = carrier;
    // Runs for a null carrier too, so the panel is told that there is no record before it is
    // closed.
    panel_.showRecord(carrier ? carrier->formula() : nullptr, carrier != nullptr, editingContext);
    if (!carrier) {
        panel_.close();
        return;
    }
    showFlags();
    // A separation of 3 is shown as "3", while 0 or a negative number leaves the field empty.
    if (TextField* field = multilineSeparationField())
        field->setStringValue(carrier->multilineSeparation() >= 1 ? *String::format("%d", carrier->multilineSeparation()) : *String::string());
    if (TextField* field = labelField())
        field->setStringValue(carrier->caption() ? *carrier->caption() : *String::string());
}

void SDMFormulaInspectorController::showFlags()
{
    // Called after refused changes as well, when the carrier may already be gone; the boxes then
    // stay as they are.
    SDMFormulaCarrier* carrier = carrier_.get();
    if (!carrier)
        return;
    const std::pair<Button*, bool> flags[] = {
        {suppressSimplificationButton(), carrier->suppressSimplification()}, {numberedButton(), carrier->isNumbered()}, {boxedButton(), carrier->isBoxed()}};
    for (const auto& [button, on] : flags) {
        if (button)
            button->setState(on ? OnState : OffState);
    }
}

bool SDMFormulaInspectorController::mayChange() const
{
    // True implies a living carrier, which is why the actions use carrier_ without a test of their
    // own right after asking.
    SDMFormulaCarrier* carrier = carrier_.get();
    return carrier && SDMInspectorPanel::mayChange(*carrier, carrier->observer());
}

void SDMFormulaInspectorController::controlTextDidChange(Notification*)
{
    // The member is weak, so this reference keeps the carrier alive through all the writes below.
    Ref<SDMFormulaCarrier> carrier(carrier_.get());
    if (!carrier || !mayChange())
        return;
    if (TextField* field = captionTextField()) {
        Ref<String> caption = field->stringValue();
        carrier->setCaption(caption.get());
        // The formula records of the application model keep no caption of their own.
        OVDisplayGroup* group = panel_.displayGroup();
        // Without a display group, a selected record or a caption attribute in the record's
        // entity, the carrier alone gets the text.
        auto* record = group ? as<OVObject>(group->selectedObject()) : nullptr;
        if (record && record->entity() && record->entity()->attributeNamed(*"caption"_s))
            record->takeValueForKey(caption.get(), "caption"_s.get());
    }
    if (TextField* field = multilineSeparationField())
        carrier->setMultilineSeparation(field->intValue());
}

void SDMFormulaInspectorController::setSuppressSimplification(Object* sender)
{
    if (mayChange() && suppressSimplificationButton())
        carrier_->setSuppressSimplification(suppressSimplificationButton()->state() == OnState);
    // The click has already switched the box by the time the action runs, so its state is set
    // again from the carrier whether or not the change was let through.
    showFlags();
}

void SDMFormulaInspectorController::setBoxed(Object* sender)
{
    if (mayChange() && boxedButton())
        carrier_->setBoxed(boxedButton()->state() == OnState);
    showFlags();
}

void SDMFormulaInspectorController::setNumbered(Object* sender)
{
    // A refusal leaves the panel open with the box set back, whereas an accepted change closes it
    // below.
    if (!mayChange() || !numberedButton()) {
        showFlags();
        return;
    }
    // Holds the carrier while its record may be deleted and while setFormulaCarrier clears the
    // weak member.
    Ref<SDMFormulaCarrier> carrier(carrier_.get());
    carrier->setNumbered(numberedButton()->state() == OnState);
    setFormulaCarrier(nullptr, nullptr);
}

void SDMFormulaInspectorController::derivate(Object* sender)
{
    // There is no check box to set back here, so a refusal simply returns and leaves the typed
    // variable in its field.
    if (!mayChange() || !ivarField())
        return;
    Ref<SDMFormulaCarrier> carrier(carrier_.get());
    carrier->derivateWithIVar(*ivarField()->stringValue());
    setFormulaCarrier(nullptr, nullptr);
}

void SDMFormulaInspectorController::save(Object* sender)
{
    // No mayChange here: saving writes nothing into the carrier, it only passes the request on to
    // the carrier's observer.
    if (SDMFormulaCarrier* carrier = carrier_.get())
        SDMInspectorPanel::forwardSave(carrier->observer(), sender);
}
