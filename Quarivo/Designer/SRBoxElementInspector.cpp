/*
 * Shows a box element's settings in a form and writes them back as they are edited. Activation
 * lets the base class resolve the element, fills the controls from it, and enables those that suit
 * its box type. Any text change then runs extractValues(), which copies the whole form into the
 * element and announces the change. The form must therefore have been filled from the same element
 * before an edit is stored.
 */
#include "Quarivo/Designer/SRBoxElementInspector.h"

#include "Desivo/Elements/UIBoxElement.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Text/TextView.h"
#include "Quarivo/Designer/ElementInspectorControls.h"

// Each key setter is bound at compile time to one weak member through setOutlet(), which casts the
// object to that member's control type. An outlet may be null, so the code below checks before
// use.
DEFINE_CLASS(SRBoxElementInspector, SRComponentInspector,
    c.adopts<TextViewDelegate>();
    c.keySetter("setTitleField:", &SRBoxElementInspector::setOutlet<TextField, &SRBoxElementInspector::titleField_>);
    c.keySetter("setClassNameField:", &SRBoxElementInspector::setOutlet<TextField, &SRBoxElementInspector::classNameField_>);
    c.keySetter("setFormPrefixView:", &SRBoxElementInspector::setOutlet<TextView, &SRBoxElementInspector::formPrefixView_>);
    c.keySetter("setFormActionField:", &SRBoxElementInspector::setOutlet<TextField, &SRBoxElementInspector::formActionField_>);
    c.keySetter("setProportionalSwitch:", &SRBoxElementInspector::setOutlet<Button, &SRBoxElementInspector::proportionalSwitch_>);
    c.keySetter("setHasBorderButton:", &SRBoxElementInspector::setOutlet<Button, &SRBoxElementInspector::hasBorderButton_>);
    c.method("extractValues", &SRBoxElementInspector::extractValues););

SRBoxElementInspector::SRBoxElementInspector() = default;
SRBoxElementInspector::~SRBoxElementInspector() = default;

Ref<String> SRBoxElementInspector::smibName() const { return "BoxElementInspector"_s; }

TextField* SRBoxElementInspector::titleField() const { return titleField_.get(); }
TextField* SRBoxElementInspector::classNameField() const { return classNameField_.get(); }
TextView* SRBoxElementInspector::formPrefixView() const { return formPrefixView_.get(); }
TextField* SRBoxElementInspector::formActionField() const { return formActionField_.get(); }
Button* SRBoxElementInspector::proportionalSwitch() const { return proportionalSwitch_.get(); }
Button* SRBoxElementInspector::hasBorderButton() const { return hasBorderButton_.get(); }

// Null when the component shown is missing or is not a box; activation and extraction both stop on
// that.
UIBoxElement* SRBoxElementInspector::element() const { return as<UIBoxElement>(component()); }

// As delegate of the fields and the text view, this object receives their change messages, and
// both kinds lead to extractValues().
void SRBoxElementInspector::inspectorFormLoaded()
{
    for (TextField* field : {titleField(), classNameField(), formActionField()})
        if (field)
            field->setDelegate(this);
    if (TextView* view = formPrefixView())
        view->setDelegate(this);
}

void SRBoxElementInspector::activateClient(Object* client)
{
    // Must come first: it loads the form and sets the component that element() reads.
    SRComponentInspector::activateClient(client);
    UIBoxElement* element = this->element();
    if (!element)
        return;
    // For a titled box the title, action and border controls are enabled and the proportional
    // switch is disabled; for other box types it is the reverse. The class name and the form
    // prefix are left alone.
    const bool titled = element->boxType() == UIBoxElement::titledBox;
    showText(titleField(), element->title().get());
    showText(classNameField(), element->instanceOf());
    // setString() takes a reference, so missing form content is shown as an empty string.
    if (TextView* view = formPrefixView())
        view->setString(element->formContent() ? *element->formContent() : *String::string());
    showText(formActionField(), element->formAction());
    showFlag(proportionalSwitch(), element->proportional());
    showFlag(hasBorderButton(), element->hasBorder());
    for (TextField* field : {titleField(), formActionField()})
        if (field) {
            field->setEnabled(titled);
            field->setEditable(titled);
        }
    if (Button* border = hasBorderButton())
        border->setEnabled(titled);
    if (Button* proportional = proportionalSwitch())
        proportional->setEnabled(!titled);
}

void SRBoxElementInspector::extractValues()
{
    // The strong reference keeps the element alive while its setters run.
    Ref<UIBoxElement> element = this->element();
    if (!element)
        return;
    // Every value is written, those of disabled controls included, so those controls must show the
    // element's own values too.
    element->setTitle(storedText(titleField()).get());
    element->setInstanceOf(storedTextOrNone(classNameField()).get());
    // Without the text view an empty string is stored.
    element->setFormContent(formPrefixView() ? formPrefixView()->string().get() : String::string().get());
    element->setFormAction(storedText(formActionField()).get());
    element->setProportional(flagShown(proportionalSwitch()));
    element->setHasBorder(flagShown(hasBorderButton()));
    // Sent last, so that observers find the element with all its new values.
    postComponentDidChange();
}
