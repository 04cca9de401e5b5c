/*
 * Carries values both ways between an inspector's controls and the form part it edits. Activation
 * fills the controls from the part; a click or typed text then runs a store method that reads the
 * controls back into the part and announces the change. The component is asked for and cast anew
 * in each of these methods, and when it is not of the expected class the store is skipped along
 * with its announcement. A store method usually writes several controls at once, so the controls
 * have to show the current part before one runs, or values left from elsewhere are written into
 * it.
 */
#include "Quarivo/Designer/SRFieldElementInspectors.h"

#include "Desivo/Controllers/UISubForm.h"
#include "Desivo/Elements/UIBrowserElement.h"
#include "Desivo/Elements/UIInfoElement.h"
#include "Desivo/Elements/UIMediaElements.h"
#include "Desivo/Elements/UISliderElement.h"
#include "Desivo/Elements/UISpaceElement.h"
#include "Desivo/Elements/UITextViewElement.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Text/TextView.h"
#include "Quarivo/Designer/ElementInspectorControls.h"

// Only the matrix and switch action is registered by name. Typed text comes in through the
// delegate callbacks, which need the delegates set in inspectorFormLoaded.
DEFINE_CLASS(SRTextViewElementInspector, SRComponentInspector,
    c.adopts<TextViewDelegate>();
    OUTLET_SETTER(SRTextViewElementInspector, RadioMatrix, radioMatrix);
    OUTLET_SETTER(SRTextViewElementInspector, TextView, textView);
    OUTLET_SETTER(SRTextViewElementInspector, EditableButton, editableButton);
    OUTLET_SETTER(SRTextViewElementInspector, ClassNameField, classNameField);
    OUTLET_SETTER(SRTextViewElementInspector, HexpandButton, hexpandButton);
    OUTLET_SETTER(SRTextViewElementInspector, VexpandButton, vexpandButton);
    c.method("matrixClicked", &SRTextViewElementInspector::matrixClicked););
// The registered action and controlTextDidChange both end in extractValues, so a switch click and
// a typed character store the same full set of values.
DEFINE_CLASS(SRInfoElementInspector, SRComponentInspector,
    OUTLET_SETTER(SRInfoElementInspector, TitleField, titleField);
    OUTLET_SETTER(SRInfoElementInspector, UrlField, urlField);
    OUTLET_SETTER(SRInfoElementInspector, HtmlTagField, htmlTagField);
    OUTLET_SETTER(SRInfoElementInspector, HexpandButton, hexpandButton);
    OUTLET_SETTER(SRInfoElementInspector, VexpandButton, vexpandButton);
    c.method("extractValues", &SRInfoElementInspector::extractValues););
DEFINE_CLASS(SRSpaceElementInspector, SRComponentInspector,
    OUTLET_SETTER(SRSpaceElementInspector, HorizontalSwitch, horizontalSwitch);
    OUTLET_SETTER(SRSpaceElementInspector, VerticalSwitch, verticalSwitch);
    c.method("extractValues", &SRSpaceElementInspector::extractValues););
DEFINE_CLASS(SRBrowserElementInspector, SRComponentInspector,
    OUTLET_SETTER(SRBrowserElementInspector, ClassNameField, classNameField);
    OUTLET_SETTER(SRBrowserElementInspector, HexpandButton, hexpandButton);
    OUTLET_SETTER(SRBrowserElementInspector, VexpandButton, vexpandButton);
    c.method("extractValues", &SRBrowserElementInspector::extractValues););
// The pointer names the base method, but matrixClicked is virtual, so a call through it on an
// image inspector runs the image override. That is why the image class below registers no action
// of its own.
DEFINE_CLASS(SRMediaElementInspector, SRComponentInspector,
    OUTLET_SETTER(SRMediaElementInspector, ClassNameField, classNameField);
    OUTLET_SETTER(SRMediaElementInspector, ResourceField, resourceField);
    OUTLET_SETTER(SRMediaElementInspector, HexpandButton, hexpandButton);
    OUTLET_SETTER(SRMediaElementInspector, VexpandButton, vexpandButton);
    c.method("matrixClicked", &SRMediaElementInspector::matrixClicked););
// The empty last argument means no outlets or actions beyond the inherited ones; map and web
// inspectors differ from their base only in smibName.
DEFINE_CLASS(SRMapViewElementInspector, SRMediaElementInspector, );
DEFINE_CLASS(SRWebViewElementInspector, SRMediaElementInspector, );
DEFINE_CLASS(SRImageViewElementInspector, SRMediaElementInspector,
    OUTLET_SETTER(SRImageViewElementInspector, ScalingMatrix, scalingMatrix);
    OUTLET_SETTER(SRImageViewElementInspector, FrameMatrix, frameMatrix);
    OUTLET_SETTER(SRImageViewElementInspector, EditableButton, editableButton););
DEFINE_CLASS(SRSliderElementInspector, SRComponentInspector,
    OUTLET_SETTER(SRSliderElementInspector, LabelField, labelField);
    OUTLET_SETTER(SRSliderElementInspector, MinField, minField);
    OUTLET_SETTER(SRSliderElementInspector, MaxField, maxField);
    c.method("extractValues", &SRSliderElementInspector::extractValues););
DEFINE_CLASS(SRSubFormInspector, SRComponentInspector,
    OUTLET_SETTER(SRSubFormInspector, TitleField, titleField);
    OUTLET_SETTER(SRSubFormInspector, ClassnameField, classnameField);
    OUTLET_SETTER(SRSubFormInspector, ModalSwitch, modalSwitch);
    c.method("extractValues", &SRSubFormInspector::extractValues););


namespace {

// Makes the inspector the delegate of each field, so that edits reach its controlTextDidChange. A
// null outlet is skipped, so a form may leave a field out.
void delegateTextsTo(Object* delegate, std::initializer_list<TextField*> fields)
{
    for (TextField* field : fields)
        if (field)
            field->setDelegate(delegate);
}

// A limit typed into a field: a number, none for an empty field.
Ref<Number> numberInField(TextField* field)
{
    // The length is tested before the value, which keeps an empty field apart from a typed zero:
    // "" gives null, "0" gives the number 0. A missing field counts as empty.
    return field && field->stringValue()->length() > 0 ? Number::numberWithDouble(field->doubleValue()) : nullptr;
}

// Counterpart of numberInField: a null number is shown as empty text, which reads back as null, so
// a limit that was never set stays unset when another field is stored.
void showNumber(TextField* field, Number* number)
{
    if (field)
        field->setStringValue(number ? *number->stringValue() : *String::string());
}

} // namespace

Ref<String> SRTextViewElementInspector::smibName() const { return "TextViewElementInspector"_s; }

void SRTextViewElementInspector::inspectorFormLoaded()
{
    // The class name field and the text view report through different callbacks,
    // controlTextDidChange and textDidChange, so the view is not a TextField for the helper and
    // gets its delegate separately.
    delegateTextsTo(this, {classNameField()});
    if (TextView* view = textView())
        view->setDelegate(this);
}

void SRTextViewElementInspector::activateClient(Object* client)
{
    // The base runs first, so that component() is asked only after it has handled the new client.
    SRComponentInspector::activateClient(client);
    auto* element = as<UITextViewElement>(component());
    if (!element)
        return;
    // The element's type is used directly as a cell tag, and matrixClicked stores the selected tag
    // as the type, so the tags in the form must equal the type values.
    if (Matrix* matrix = radioMatrix())
        matrix->selectCellWithTag(element->type());
    if (TextView* view = textView()) {
        view->setString(element->text() ? *element->text() : *String::string());
        // This concerns the inspector's own text view, not the element: the text can be edited
        // here even when the element's editable flag, shown next, is off.
        view->setEditable(true);
    }
    showFlag(editableButton(), element->editable());
    showText(classNameField(), element->instanceOf());
    showFlag(hexpandButton(), element->horizontallyExpandable());
    showFlag(vexpandButton(), element->verticallyExpandable());
}

void SRTextViewElementInspector::matrixClicked()
{
    // Held in a Ref, unlike the plain pointer in activateClient, so the element stays alive
    // through the setters and the announcement.
    Ref<UITextViewElement> element = as<UITextViewElement>(component());
    if (!element)
        return;
    // Without a matrix the type becomes 0. Text and class name are left alone here; their own
    // callbacks store them.
    element->setType(radioMatrix() ? radioMatrix()->selectedTag() : 0);
    element->setEditable(flagShown(editableButton()));
    element->setHorizontallyExpandable(flagShown(hexpandButton()));
    element->setVerticallyExpandable(flagShown(vexpandButton()));
    postComponentDidChange();
}

void SRTextViewElementInspector::textDidChange(Notification*)
{
    Ref<UITextViewElement> element = as<UITextViewElement>(component());
    // A missing text view ends the method before the setter, so the stored text is kept rather
    // than replaced by nothing.
    if (!element || !textView())
        return;
    element->setText(textView()->string().get());
    postComponentDidChange();
}

void SRTextViewElementInspector::controlTextDidChange(Notification*)
{
    Ref<UITextViewElement> element = as<UITextViewElement>(component());
    if (!element)
        return;
    element->setInstanceOf(storedText(classNameField()).get());
    postComponentDidChange();
}

Ref<String> SRInfoElementInspector::smibName() const { return "InfoElementInspector"_s; }

void SRInfoElementInspector::inspectorFormLoaded() { delegateTextsTo(this, {titleField(), urlField(), htmlTagField()}); }

void SRInfoElementInspector::activateClient(Object* client)
{
    SRComponentInspector::activateClient(client);
    auto* element = as<UIInfoElement>(component());
    if (!element)
        return;
    showText(titleField(), element->text());
    showText(urlField(), element->url());
    showText(htmlTagField(), element->htmlTag());
    showFlag(hexpandButton(), element->horizontallyExpandable());
    showFlag(vexpandButton(), element->verticallyExpandable());
}

// Rewrites all five values whichever control changed: typing in the title also stores the link,
// the tag and both switches again as they are shown.
void SRInfoElementInspector::extractValues()
{
    Ref<UIInfoElement> element = as<UIInfoElement>(component());
    if (!element)
        return;
    element->setText(storedText(titleField()).get());
    element->setURL(storedTextOrNone(urlField()).get());
    element->setHTMLTag(storedTextOrNone(htmlTagField()).get());
    element->setHorizontallyExpandable(flagShown(hexpandButton()));
    element->setVerticallyExpandable(flagShown(vexpandButton()));
    postComponentDidChange();
}

Ref<String> SRSpaceElementInspector::smibName() const { return "SpaceElementInspector"_s; }

void SRSpaceElementInspector::activateClient(Object* client)
{
    SRComponentInspector::activateClient(client);
    if (auto* element = as<UISpaceElement>(component())) {
        showFlag(horizontalSwitch(), element->horizontallyExpandable());
        showFlag(verticalSwitch(), element->verticallyExpandable());
    }
}

void SRSpaceElementInspector::extractValues()
{
    Ref<UISpaceElement> element = as<UISpaceElement>(component());
    if (!element)
        return;
    element->setHorizontallyExpandable(flagShown(horizontalSwitch()));
    element->setVerticallyExpandable(flagShown(verticalSwitch()));
    // Validation may change the flags just set, so it has to follow both setters. Going from
    // horizontal to vertical passes through a moment with neither set; validating there would
    // apply the rule for spaces that expand neither way.
    element->validateSettings();
    // The switches are shown again from the element because validation may have overruled them:
    // with both turned off, the horizontal one comes back on. The announcement comes last, so it
    // reports the settled values.
    showFlag(horizontalSwitch(), element->horizontallyExpandable());
    showFlag(verticalSwitch(), element->verticallyExpandable());
    postComponentDidChange();
}

Ref<String> SRBrowserElementInspector::smibName() const { return "BrowserElementInspector"_s; }

void SRBrowserElementInspector::inspectorFormLoaded() { delegateTextsTo(this, {classNameField()}); }

void SRBrowserElementInspector::activateClient(Object* client)
{
    SRComponentInspector::activateClient(client);
    if (auto* element = as<UIBrowserElement>(component())) {
        showText(classNameField(), element->instanceOf());
        showFlag(hexpandButton(), element->horizontallyExpandable());
        showFlag(vexpandButton(), element->verticallyExpandable());
    }
}

// Runs for the switches and, through controlTextDidChange, for each change of the class name, so
// both expansions are stored again while typing.
void SRBrowserElementInspector::extractValues()
{
    Ref<UIBrowserElement> element = as<UIBrowserElement>(component());
    if (!element)
        return;
    element->setInstanceOf(storedTextOrNone(classNameField()).get());
    element->setHorizontallyExpandable(flagShown(hexpandButton()));
    element->setVerticallyExpandable(flagShown(vexpandButton()));
    postComponentDidChange();
}

void SRMediaElementInspector::inspectorFormLoaded() { delegateTextsTo(this, {classNameField(), resourceField()}); }

void SRMediaElementInspector::activateClient(Object* client)
{
    SRComponentInspector::activateClient(client);
    if (auto* element = as<UIMediaViewElement>(component())) {
        showText(classNameField(), element->instanceOf());
        showText(resourceField(), element->resource());
        showFlag(hexpandButton(), element->horizontallyExpandable());
        showFlag(vexpandButton(), element->verticallyExpandable());
    }
}

// Stores the switches only; the two texts belong to controlTextDidChange. The image override
// relies on this method for the expansions and for the announcement.
void SRMediaElementInspector::matrixClicked()
{
    Ref<UIMediaViewElement> element = as<UIMediaViewElement>(component());
    if (!element)
        return;
    element->setHorizontallyExpandable(flagShown(hexpandButton()));
    element->setVerticallyExpandable(flagShown(vexpandButton()));
    postComponentDidChange();
}

void SRMediaElementInspector::controlTextDidChange(Notification*)
{
    Ref<UIMediaViewElement> element = as<UIMediaViewElement>(component());
    if (!element)
        return;
    // Both texts are stored whichever field was edited. Image inspectors inherit this unchanged.
    element->setInstanceOf(storedTextOrNone(classNameField()).get());
    element->setResource(storedTextOrNone(resourceField()).get());
    postComponentDidChange();
}

Ref<String> SRMapViewElementInspector::smibName() const { return "MapViewElementInspector"_s; }
Ref<String> SRWebViewElementInspector::smibName() const { return "WebViewElementInspector"_s; }
Ref<String> SRImageViewElementInspector::smibName() const { return "ImageViewElementInspector"_s; }

void SRImageViewElementInspector::activateClient(Object* client)
{
    // The base fills the class name, resource and expansions through its own cast to
    // UIMediaViewElement; only the image's additional controls remain to be filled here.
    SRMediaElementInspector::activateClient(client);
    if (auto* element = as<UIImageElement>(component())) {
        if (Matrix* matrix = scalingMatrix())
            matrix->selectCellWithTag(element->scaling());
        if (Matrix* matrix = frameMatrix())
            matrix->selectCellWithTag(element->frameStyle());
        showFlag(editableButton(), element->editable());
    }
}

void SRImageViewElementInspector::matrixClicked()
{
    if (Ref<UIImageElement> element = as<UIImageElement>(component())) {
        // As with the text view's type, the tags are the stored values in both directions, and a
        // missing matrix stores 0.
        element->setScaling(scalingMatrix() ? scalingMatrix()->selectedTag() : 0);
        element->setFrameStyle(frameMatrix() ? frameMatrix()->selectedTag() : 0);
        element->setEditable(flagShown(editableButton()));
    }
    // Called last because the base announces the change: scaling, frame style and editable are
    // already stored by then, and one click gives a single announcement covering all values.
    // Calling it first would announce before they were set.
    SRMediaElementInspector::matrixClicked();
}

Ref<String> SRSliderElementInspector::smibName() const { return "SliderElementInspector"_s; }

void SRSliderElementInspector::inspectorFormLoaded() { delegateTextsTo(this, {labelField(), minField(), maxField()}); }

void SRSliderElementInspector::activateClient(Object* client)
{
    SRComponentInspector::activateClient(client);
    if (auto* element = as<UISliderElement>(component())) {
        showText(labelField(), element->label());
        showNumber(minField(), element->minValue());
        showNumber(maxField(), element->maxValue());
    }
}

void SRSliderElementInspector::extractValues()
{
    Ref<UISliderElement> element = as<UISliderElement>(component());
    if (!element)
        return;
    element->setLabel(storedText(labelField()).get());
    // Limits are stored while they are being typed: entering "12" stores 1, then 12, and clearing
    // the field stores null. The fields are not rewritten from the element here, so a half-typed
    // number such as "1." is left as it stands.
    element->setMinValue(numberInField(minField()).get());
    element->setMaxValue(numberInField(maxField()).get());
    postComponentDidChange();
}

Ref<String> SRSubFormInspector::smibName() const { return "SubFormInspector"_s; }

void SRSubFormInspector::inspectorFormLoaded() { delegateTextsTo(this, {titleField(), classnameField()}); }

void SRSubFormInspector::activateClient(Object* client)
{
    SRComponentInspector::activateClient(client);
    if (auto* subForm = as<UISubForm>(component())) {
        showText(titleField(), subForm->title());
        showText(classnameField(), subForm->classname());
        showFlag(modalSwitch(), subForm->isModal());
    }
}

// Serves the modal switch as well as both text fields, so each edit stores title, class name and
// modal flag together, followed by one announcement.
void SRSubFormInspector::extractValues()
{
    Ref<UISubForm> subForm = as<UISubForm>(component());
    if (!subForm)
        return;
    subForm->setTitle(storedTextOrNone(titleField()).get());
    subForm->setClassname(storedTextOrNone(classnameField()).get());
    subForm->setModal(flagShown(modalSwitch()));
    postComponentDidChange();
}
