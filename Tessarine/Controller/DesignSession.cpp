/*
 * Parses the menu's form rows into forms, opens them in windows and writes edited forms back into
 * the same rows. The row list is set when the session is made; opening and saving both match a
 * form to its row by the row's "identifier" value. All windows follow one mode flag, which
 * toggling flips only when no window holds unsaved changes. Reverting parses the rows again and
 * then drops the windows, so edits not yet written are lost.
 */
#include "Tessarine/Controller/DesignSession.h"

#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/FormContexts/OVObjectProxy.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/FormWindows/FormRows.h"
#include "Tessarine/Controller/ControllerMessages.h"

DEFINE_CLASS(DesignSession, FBSessionController, c.adopts<FBFormControllerSessionProtocol>(););

namespace {

// Null when the value is missing, Null or no string; the callers then pass over that row.
Ref<String> identifierOfRow(OVObject& row) { return Ref<String>(as<String>(nilForNull(row.valueForKey("identifier"_key)).get())); }

} // namespace

// The context, rows and boxes must be in place before readModel, which builds the forms from them.
Ref<DesignSession> DesignSession::sessionOverContext(OVApplicationContext& context, std::vector<DesignedForm> forms, Object* boxes)
{
    auto session = make<DesignSession>();
    session->context_ = &context;
    session->forms_ = std::move(forms);
    session->boxes_ = boxes;
    session->setShowForms(true);
    session->readModel();
    return session;
}

OVModel* DesignSession::fbmodel() { return context_->model(); }

Ref<Dictionary> DesignSession::connectionDictionary()
{
    OVModel* model = context_->model();
    return model ? Ref<Dictionary>(model->connectionDictionary().get()) : nullptr;
}

// A row that yields no form is left out without a message, so openForm later beeps for its
// identifier. The result is true even when no form could be read.
bool DesignSession::readModel()
{
    auto forms = MutableArray::array();
    for (const DesignedForm& designed : forms_)
        if (auto form = menuFormFromRow(*designed.row, boxes_.get()))
            forms->addObject(form.get());
    setForms(*forms);
    return true;
}

FBFormController* DesignSession::formWindowOf(Object* held) const { return as<FBFormController>(held); }

FBFormController* DesignSession::openForm(const String& identifier)
{
    UIForm* form = formWithIdentifier(identifier);
    FBFormController* controller = form ? formWindowOf(controllerForForm(*form)) : nullptr;
    if (!controller) {
        Application::beep();
        return nullptr;
    }
    // The access level comes from the row, not from the form, and is set before the window shows.
    // The loop does not stop at a match: should two rows share the identifier, the later one's
    // level holds.
    for (const DesignedForm& designed : forms_)
        if (auto rowIdentifier = identifierOfRow(*designed.row); rowIdentifier && rowIdentifier->isEqualToString(&identifier))
            controller->setAccesslevel(designed.accessLevel);
    controller->showMainWin();
    return controller;
}

// Stops at the first window with changes and brings it forward, so despite being const this call
// has a visible effect.
bool DesignSession::hasChanges() const
{
    for (const auto& held : windowControllers())
        if (FBFormController* controller = formWindowOf(held.get()); controller && controller->hasChanges()) {
            controller->showMainWin();
            return true;
        }
    return false;
}

void DesignSession::toggleMode(Object*)
{
    // Holds the session until the method returns, even if its owner lets go of it while the alert
    // is up.
    Ref<DesignSession> keep(this);
    if (hasChanges()) {
        SRRunAlertPanel(ProcessInfo::processInfo().processName().get(), Quarivo::message(2).get(), Quarivo::text("Ok").get(), nullptr, nullptr);
        return;
    }
    // A copy of the list, so the loop below is not disturbed if switching a window changes the
    // session's own list.
    const Array::Elements windows = windowControllers().elements();
    // Only the way from design to data mode needs a window; going back to design mode works
    // without one.
    if (designMode_ && windows.empty()) {
        Application::beep();
        return;
    }
    // Flipped before the windows are told, so the loop acts on the new mode: from design mode with
    // two windows the flag becomes false and both get powerup.
    designMode_ = !designMode_;
    for (const auto& held : windows)
        if (FBFormController* controller = formWindowOf(held.get()))
            designMode_ ? controller->powerdownForDesignMode() : controller->powerup();
}

bool DesignSession::writeForms()
{
    return alertingWrite([this] {
        auto formContext = OVFormContext::formContextWithApplicationContext(*context_);
        // Shuts the form context down on every way out, also when the save raises.
        ScopeGuard shutdown([&] { formContext->shutdown(); });
        std::vector<Ref<UIForm>> written;
        for (const DesignedForm& designed : forms_) {
            auto identifier = identifierOfRow(*designed.row);
            UIForm* form = identifier ? formWithIdentifier(*identifier) : nullptr;
            if (!form || !form->isFormEdited())
                continue;
            // The edit goes through the form context's proxy rather than the row itself, so that
            // saveChanges below writes all changed rows together.
            Ref<OVObjectProxy> row = formContext->proxyForFetchedObject(designed.row.get());
            row->takeValueForKey(PropertyList::openStepText(form->propertyList().get()).get(), *"propertyList"_s);
            written.emplace_back(form);
        }
        formContext->saveChanges();
        // The edited marks are cleared only once the save has returned. If it raises, the forms
        // stay marked and the next writeForms takes them up again.
        for (const Ref<UIForm>& form : written)
            form->setFormEdited(false);
        return true;
    });
}

void DesignSession::revertAction(Object* sender)
{
    Ref<DesignSession> keep(this);
    FBFormController* asking = formWindowOf(sender);
    // The asking window is skipped, and the question comes at most once, since the loop ends after
    // a consent. If A asks while B and C hold changes, only the first of B and C found is named,
    // yet the answer covers both.
    for (const auto& held : windowControllers()) {
        FBFormController* other = formWindowOf(held.get());
        if (!other || other == asking || !other->hasChanges())
            continue;
        Window* window = other->mainWin();
        auto question = String::format(applicationText("RevertDesignedForms")->utf8(), window ? window->title().get() : nullptr);
        // Only the second button, "Revert", returns 0 and goes on; any other answer leaves forms
        // and windows untouched.
        if (SRRunAlertPanel(ProcessInfo::processInfo().processName().get(), question.get(), Quarivo::message(44).get(),
                applicationText("Revert").get(), nullptr)
            != 0)
            return;
        break;
    }
    // Forms are replaced first, so whatever is opened after the windows are gone starts from the
    // rows' stored descriptions.
    readModel();
    removeAllWindowControllers();
}
