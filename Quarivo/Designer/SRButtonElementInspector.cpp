/*
 * Shows a button element's settings in a form and writes them back as they are edited. The base
 * class resolves the element on activation, and the controls are then filled from it. Text changes
 * reach extractValues(), which the form can also call by name; it stores all the controls at once
 * and then announces the change. On the way it may fill in the two image fields itself for the
 * return key.
 */
#include "Quarivo/Designer/SRButtonElementInspector.h"

#include "Desivo/Elements/UIButtonElement.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Quarivo/Designer/ElementInspectorControls.h"

// Each key setter names one weak member as a template argument, so setOutlet() can cast to the
// right control type and assign it. The key has to match the outlet name the form uses.
DEFINE_CLASS(SRButtonElementInspector, SRComponentInspector,
    c.keySetter("setClassNameField:", &SRButtonElementInspector::setOutlet<TextField, &SRButtonElementInspector::classNameField_>);
    c.keySetter("setTitleField:", &SRButtonElementInspector::setOutlet<TextField, &SRButtonElementInspector::titleField_>);
    c.keySetter("setKeyEquivalentField:", &SRButtonElementInspector::setOutlet<TextField, &SRButtonElementInspector::keyEquivalentField_>);
    c.keySetter("setImageField:", &SRButtonElementInspector::setOutlet<TextField, &SRButtonElementInspector::imageField_>);
    c.keySetter("setAlternateImageField:", &SRButtonElementInspector::setOutlet<TextField, &SRButtonElementInspector::alternateImageField_>);
    c.keySetter("setImageMatrix:", &SRButtonElementInspector::setOutlet<Matrix, &SRButtonElementInspector::imageMatrix_>);
    c.keySetter("setTypeMatrix:", &SRButtonElementInspector::setOutlet<Matrix, &SRButtonElementInspector::typeMatrix_>);
    c.keySetter("setBorderedButton:", &SRButtonElementInspector::setOutlet<Button, &SRButtonElementInspector::borderedButton_>);
    c.method("extractValues", &SRButtonElementInspector::extractValues););

SRButtonElementInspector::SRButtonElementInspector() = default;
SRButtonElementInspector::~SRButtonElementInspector() = default;

Ref<String> SRButtonElementInspector::smibName() const { return "ButtonElementInspector"_s; }

TextField* SRButtonElementInspector::classNameField() const { return classNameField_.get(); }
TextField* SRButtonElementInspector::titleField() const { return titleField_.get(); }
TextField* SRButtonElementInspector::keyEquivalentField() const { return keyEquivalentField_.get(); }
TextField* SRButtonElementInspector::imageField() const { return imageField_.get(); }
TextField* SRButtonElementInspector::alternateImageField() const { return alternateImageField_.get(); }
Matrix* SRButtonElementInspector::imageMatrix() const { return imageMatrix_.get(); }
Matrix* SRButtonElementInspector::typeMatrix() const { return typeMatrix_.get(); }
Button* SRButtonElementInspector::borderedButton() const { return borderedButton_.get(); }

// Null for a missing component or one that is not a button, in which case nothing is shown or
// stored.
UIButtonElement* SRButtonElementInspector::element() const { return as<UIButtonElement>(component()); }

void SRButtonElementInspector::inspectorFormLoaded()
{
    // Being the fields' delegate is what makes typing arrive in controlTextDidChange(); an outlet
    // the form lacks is skipped.
    for (TextField* field : {classNameField(), titleField(), keyEquivalentField(), imageField(), alternateImageField()})
        if (field)
            field->setDelegate(this);
}

void SRButtonElementInspector::activateClient(Object* client)
{
    // Must run before element() is asked, since it loads the form and sets the component.
    SRComponentInspector::activateClient(client);
    UIButtonElement* element = this->element();
    if (!element)
        return;
    showText(classNameField(), element->instanceOf());
    showText(titleField(), element->title());
    showText(keyEquivalentField(), element->keyEquivalent());
    showText(imageField(), element->image());
    showText(alternateImageField(), element->alternateImage());
    // Cells are selected by tag here, but extractValues() stores the selected row. The form must
    // give each cell a tag equal to its row, for both matrices: the cell tagged 2 belongs in row
    // 2, or a value would change on being stored.
    if (Matrix* matrix = imageMatrix())
        matrix->selectCellWithTag(element->imagePosition());
    if (Matrix* matrix = typeMatrix())
        matrix->selectCellWithTag(element->type());
    showFlag(borderedButton(), element->isBordered());
}

void SRButtonElementInspector::extractValues()
{
    // Holds the element while its setters run.
    Ref<UIButtonElement> element = this->element();
    if (!element)
        return;
    element->setInstanceOf(storedTextOrNone(classNameField()).get());
    element->setTitle(storedText(titleField()).get());
    element->setKeyEquivalent(storedText(keyEquivalentField()).get());
    // The return key shows the return images unless the button has an image of its own.
    if (storedText(keyEquivalentField())->utf8() == "\\r" && storedText(imageField())->length() == 0) {
        // The names go into the fields rather than straight into the element, because the lines
        // below read the fields. Form and element thus end up the same, provided this stays ahead
        // of setImage().
        showText(imageField(), "common_ret"_s.get());
        showText(alternateImageField(), "common_retH"_s.get());
    }
    element->setImage(storedText(imageField()).get());
    element->setAlternateImage(storedText(alternateImageField()).get());
    // Position and type fall back to 0 when the form has no matrix for them.
    element->setImagePosition(imageMatrix() ? static_cast<int32_t>(imageMatrix()->selectedRow()) : 0);
    element->setType(typeMatrix() ? static_cast<int32_t>(typeMatrix()->selectedRow()) : 0);
    element->setBordered(flagShown(borderedButton()));
    // Announced once, after the last setter, so observers see a complete button.
    postComponentDidChange();
}
