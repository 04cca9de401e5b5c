/*
 * Edits a UIForm through a markup form that is loaded when its view is first needed.
 * activateClient asks for inspectorView before it uses the outlets, keeps the form and fills the
 * controls from it. Each text edit then runs extractValues, which writes all six properties back
 * to the kept form and announces the change.
 */
#include "Quarivo/Designer/SRWindowInspector.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Forms/UIForm.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Text/TextView.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/Designer/ElementInspectorControls.h"

DEFINE_CLASS(SRWindowInspector, Object,
    c.adopts<SRInspectorProtocol>();
    c.adopts<ControlTextEditingDelegate>();
    c.adopts<TextViewDelegate>();
    OUTLET_SETTER(SRWindowInspector, InstanceOfField, instanceOfField);
    OUTLET_SETTER(SRWindowInspector, TitleField, titleField);
    OUTLET_SETTER(SRWindowInspector, FormActionField, formActionField);
    OUTLET_SETTER(SRWindowInspector, StyleTextView, styleTextView);
    OUTLET_SETTER(SRWindowInspector, MarginButton, marginButton);
    OUTLET_SETTER(SRWindowInspector, WebFormButton, webFormButton);
    c.method("extractValues", &SRWindowInspector::extractValues););

SRWindowInspector::SRWindowInspector() = default;
SRWindowInspector::~SRWindowInspector() = default;

GSWindow* SRWindowInspector::mainWin() const { return mainWin_.get(); }

void SRWindowInspector::load()
{
    // This object is passed as the owner, so the outlets can be used once the call returns.
    markupCarrier_ = loadSmibNamed(*"WindowInspector"_s, this);
    // The form templates give the window the id "mainWin".
    mainWin_ = markupCarrier_ ? as<GSWindow>(markupCarrier_->rootWindow()) : nullptr;
    Ref<GSWindow> window = mainWin_.get();
    // If no carrier came back, the next inspectorView call tries again; a carrier whose root is
    // not a GSWindow is kept and not loaded a second time.
    if (!window) {
        SRLog("The inspector form WindowInspector could not be loaded");
        return;
    }
    window->setCanBecomeMainWindow(false);
    // The delegates route typing in the three fields and the style text to extractValues.
    for (TextField* field : {instanceOfField(), titleField(), formActionField()})
        if (field)
            field->setDelegate(this);
    if (TextView* styles = styleTextView())
        styles->setDelegate(this);
}

View* SRWindowInspector::inspectorView()
{
    if (!markupCarrier_)
        load();
    // The view is held strongly from the first success on, so later calls return the same one
    // without asking the window.
    if (!cachedContentView_ && mainWin_)
        cachedContentView_ = mainWin_->contentView();
    return cachedContentView_.get();
}

Object* SRWindowInspector::client() const { return form_.get(); }

void SRWindowInspector::activateClient(Object* client)
{
    // Called for its side effect: before the first load the outlets are null and nothing could be
    // shown.
    inspectorView();
    // A client that is no UIForm leaves form_ null. The controls are then emptied and
    // extractValues does nothing, so no edit reaches the form shown before.
    form_ = as<UIForm>(client);
    UIForm* form = form_.get();
    showText(instanceOfField(), form ? form->instanceOf() : nullptr);
    showText(titleField(), form ? form->title() : nullptr);
    showText(formActionField(), form ? form->formAction() : nullptr);
    if (TextView* styles = styleTextView())
        styles->setString(form && form->htmlStyles() ? *form->htmlStyles() : *String::string());
    showFlag(webFormButton(), form && form->isWebForm());
    showFlag(marginButton(), form && form->suppressMargin());
}

void SRWindowInspector::extractValues()
{
    // The local reference keeps this form alive and the same until the end, even if a setter or an
    // observer activates another client meanwhile.
    Ref<UIForm> form = form_;
    if (!form)
        return;
    form->setTitle(storedText(titleField()).get());
    // A missing text view stores an empty style text instead of leaving the old one.
    form->setHTMLStyles(styleTextView() ? styleTextView()->string().get() : String::string().get());
    form->setInstanceOf(storedText(instanceOfField()).get());
    form->setFormAction(storedText(formActionField()).get());
    form->setSuppressMargin(flagShown(marginButton()));
    form->setIsWebForm(flagShown(webFormButton()));
    // Sent once, after the last setter, with the form itself as the notification's object.
    NotificationCenter::defaultCenter().postNotificationName(FBFormDidChangeNotification, form.get());
}
