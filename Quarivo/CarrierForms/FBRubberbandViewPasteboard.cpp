// Copy, cut and paste of the whole form through the general pasteboard, only in design mode.
//
// What the pasteboard holds is outside input: a paste takes "OBFormPboardType" only as a dictionary
// (read by the pasteboard's bounded property-list reader) that reads as a form (the form model
// bounds its nesting); anything else beeps and changes nothing. The receiving form keeps its
// identifier and name, so a pasted copy of another form never saves over that form's row.

#include "Quarivo/CarrierForms/FBRubberbandView.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Desivo/Components/UIComponent.h"
#include "Desivo/Forms/UIForm.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Quarivo/CarrierForms/ComponentCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"

namespace {

const String& formPboardType()
{
    static const Ref<String> type = String::withUTF8(OBFormPboardType);
    return *type;
}

// The pasted description when it is a dictionary that reads as a form; nil otherwise (a form that
// does not read is reported).
Ref<Dictionary> pastedFormDescription()
{
    Ref<Dictionary> description(as<Dictionary>(Pasteboard::generalPasteboard().propertyListForType(formPboardType()).get()));
    if (!description)
        return nullptr;
    try {
        UIForm::formWithPropertyList(*description);
    } catch (const Exception& exception) {
        SRErrorManager::reportException(exception);
        return nullptr;
    }
    return description;
}

} // namespace

void FBRubberbandView::copy(Object* sender)
{
    FBFormContent* content = formContent();
    if (!inDesignMode() || !content || !content->form())
        return;
    Pasteboard& pasteboard = Pasteboard::generalPasteboard();
    pasteboard.declareTypes(*Array::withObjects({String::withUTF8(OBFormPboardType)}), nullptr);
    pasteboard.setPropertyList(content->form()->propertyList().get(), formPboardType());
}

void FBRubberbandView::cut(Object* sender)
{
    Ref<FBFormContent> content(formContent());
    if (!inDesignMode() || !content)
        return;
    copy(sender);
    const std::vector<Ref<ComponentCarrier>> carriers = selectedComponentCarriers();
    if (carriers.empty()) {
        Application::beep();
        return;
    }
    for (const Ref<ComponentCarrier>& carrier : carriers) {
        if (!content->removeControl(carrier->component(), true)) {
            Application::beep();
            break;
        }
        carrier->trackingView()->removeFromSuperview();
    }
    selectObject(content->form());
    content->layOutAfterDesignChange();
}

void FBRubberbandView::paste(Object* sender)
{
    Ref<FBFormContent> content(formContent());
    UIForm* form = content ? content->form() : nullptr;
    if (!inDesignMode() || !form)
        return;
    Ref<Dictionary> pasted = pastedFormDescription();
    if (!pasted) {
        Application::beep();
        return;
    }
    Ref<MutableDictionary> previous = form->propertyList();
    form->setPropertyList(*pasted);
    if (!content->layOutReportingFailure()) {
        form->setPropertyList(*previous);
        content->layOutReportingFailure();
        return;
    }
    content->postFormDidChangeNotification();
}
