/*
 * Adapts the item list editor to choice elements and to item list elements, and adds their flags
 * and label. Values travel both ways: activateClient copies them from the element into the
 * controls, and buttonClicked or extractValues writes all of them back and announces the change.
 * component() is cast at each use, so a component of another kind yields no list and is never
 * written to. The radio, switch and combo classes add only a name of their own.
 */
#include "Quarivo/Designer/SRItemListInspectors.h"

#include "Desivo/Elements/UIChoiceElements.h"
#include "Desivo/Elements/UIListElements.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Quarivo/Designer/ElementInspectorControls.h"

DEFINE_CLASS(SRMatrixElementInspector, SRItemListInspector,
    c.keySetter("setEditableButton:", &SRMatrixElementInspector::setOutlet<Button, &SRMatrixElementInspector::editableButton_>);
    c.keySetter("setSubmitButton:", &SRMatrixElementInspector::setOutlet<Button, &SRMatrixElementInspector::submitButton_>);
    c.method("buttonClicked", &SRMatrixElementInspector::buttonClicked););
// Radio and switch differ in name only, which lets the registry list them as separate inspector
// classes for their carriers.
DEFINE_CLASS(SRRadioElementInspector, SRMatrixElementInspector, );
DEFINE_CLASS(SRSwitchElementInspector, SRMatrixElementInspector, );
DEFINE_CLASS(SRPopUpElementInspector, SRItemListInspector,
    c.keySetter("setLabelField:", &SRPopUpElementInspector::setOutlet<TextField, &SRPopUpElementInspector::labelField_>);
    c.keySetter("setLabelSwitch:", &SRPopUpElementInspector::setOutlet<Button, &SRPopUpElementInspector::labelSwitch_>);
    c.keySetter("setSubmitSwitch:", &SRPopUpElementInspector::setOutlet<Button, &SRPopUpElementInspector::submitSwitch_>);
    c.keySetter("setHorExpandButton:", &SRPopUpElementInspector::setOutlet<Button, &SRPopUpElementInspector::horExpandButton_>);
    c.method("extractValues", &SRPopUpElementInspector::extractValues);
    c.method("labelSwitchClicked", &SRPopUpElementInspector::labelSwitchClicked););
// Adds no behaviour to the pop-up inspector and inherits its smibName, so both load the same form.
DEFINE_CLASS(SRComboElementInspector, SRPopUpElementInspector, );

SRMatrixElementInspector::SRMatrixElementInspector() = default;
SRMatrixElementInspector::~SRMatrixElementInspector() = default;

Ref<String> SRMatrixElementInspector::smibName() const { return "MatrixElementInspector"_s; }

Button* SRMatrixElementInspector::editableButton() const { return editableButton_.get(); }
Button* SRMatrixElementInspector::submitButton() const { return submitButton_.get(); }

MutableArray* SRMatrixElementInspector::items() const
{
    auto* element = as<UIChoiceElement>(component());
    // Points at the element's own list; the pointer is good only while the element lives.
    return element ? &element->items() : nullptr;
}

// With 31 items one more is accepted, with 32 it is refused. A missing list refuses as well.
bool SRMatrixElementInspector::acceptsAnotherItem() const { return items() && items()->count() < maximumItems; }

void SRMatrixElementInspector::activateClient(Object* client)
{
    // The base call comes first, as component() is read right after it.
    SRItemListInspector::activateClient(client);
    if (auto* element = as<UIChoiceElement>(component())) {
        showFlag(editableButton(), element->editable());
        showFlag(submitButton(), element->submitOnClick());
        updateEnabling();
    }
    // Outside the condition on purpose: for a component of another kind items() is null, and the
    // reload empties the table instead of leaving the previous titles.
    reloadItems();
}

void SRMatrixElementInspector::buttonClicked()
{
    // Holds the element while its setters and the announcement run.
    Ref<UIChoiceElement> element = as<UIChoiceElement>(component());
    if (!element)
        return;
    // Both flags are written whichever button was clicked, so the controls must already show the
    // element's values, as activateClient arranges.
    element->setEditable(flagShown(editableButton()));
    element->setSubmitOnClick(flagShown(submitButton()));
    postComponentDidChange();
}

SRPopUpElementInspector::SRPopUpElementInspector() = default;
SRPopUpElementInspector::~SRPopUpElementInspector() = default;

Ref<String> SRPopUpElementInspector::smibName() const { return "PopUpElementInspector"_s; }

TextField* SRPopUpElementInspector::labelField() const { return labelField_.get(); }
Button* SRPopUpElementInspector::labelSwitch() const { return labelSwitch_.get(); }
Button* SRPopUpElementInspector::submitSwitch() const { return submitSwitch_.get(); }
Button* SRPopUpElementInspector::horExpandButton() const { return horExpandButton_.get(); }

MutableArray* SRPopUpElementInspector::items() const
{
    auto* element = as<UIItemListElement>(component());
    return element ? &element->items() : nullptr;
}

void SRPopUpElementInspector::inspectorFormLoaded()
{
    // The base connects the item table. The delegate set here brings typing in the label field to
    // controlTextDidChange, which stores the values.
    SRItemListInspector::inspectorFormLoaded();
    if (TextField* field = labelField())
        field->setDelegate(this);
}

void SRPopUpElementInspector::activateClient(Object* client)
{
    SRItemListInspector::activateClient(client);
    if (auto* element = as<UIItemListElement>(component())) {
        // Only a null label counts as switched off; a label that exists but has no characters
        // still counts as on.
        const bool labelled = element->label() != nullptr;
        showFlag(labelSwitch(), labelled);
        showText(labelField(), element->label());
        if (TextField* field = labelField())
            field->setEnabled(labelled);
        showFlag(horExpandButton(), element->horizontallyExpandable());
        showFlag(submitSwitch(), element->submitAfterChangingSelection());
        updateEnabling();
    }
    reloadItems();
}

void SRPopUpElementInspector::extractValues()
{
    Ref<UIItemListElement> element = as<UIItemListElement>(component());
    if (!element)
        return;
    // The switch decides, not the field: when it is off, null is stored whatever text the field
    // holds. The temporary string lives until the setter returns.
    element->setLabel(flagShown(labelSwitch()) ? storedText(labelField()).get() : nullptr);
    element->setSubmitAfterChangingSelection(flagShown(submitSwitch()));
    element->setHorizontallyExpandable(flagShown(horExpandButton()));
    postComponentDidChange();
}

void SRPopUpElementInspector::labelSwitchClicked()
{
    if (TextField* field = labelField()) {
        const bool on = flagShown(labelSwitch());
        // The old text is discarded, so switching the label on again starts with an empty field.
        if (!on)
            showText(field, nullptr);
        field->setEnabled(on);
    }
    // Called even without a label field, so the state of the switch reaches the element in any
    // case.
    extractValues();
}
