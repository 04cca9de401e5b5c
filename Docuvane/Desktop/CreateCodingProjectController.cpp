/*
 * Runs a modal panel loaded from a form and turns what the user entered into a dictionary. The
 * constructor loads the form, whose outlets arrive through the key setters registered with the
 * class, and then fills the pop-up and wires the name field. Each run resets only the name, so the
 * template chosen last stays selected in the shared dialog. The two actions end the modal run, and
 * its response decides whether an answer is built.
 */
#include "Docuvane/Desktop/CreateCodingProjectController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Docuvane/Desktop/SDMCodingProjectControllers.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Projekta/Projects/ProjectMaker.h"

// The form reaches the object through these names, so they must match the form's outlets and
// actions; "stopModal" is also the selector the constructor gives the name field.
DEFINE_CLASS(CreateCodingProjectController, Object, c.adopts<GSMarkupMadeObject>();
             c.keySetter("setNameField:", &setPanelOutlet<CreateCodingProjectController, TextField, &CreateCodingProjectController::nameField_>);
             c.keySetter("setTemplatePopUp:",
                 &setPanelOutlet<CreateCodingProjectController, PopUpButton, &CreateCodingProjectController::templatePopUp_>);
             c.method("stopModal", &CreateCodingProjectController::stopModal);
             c.method("abortModal", &CreateCodingProjectController::abortModal););

CreateCodingProjectController& CreateCodingProjectController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static CreateCodingProjectController* shared = new CreateCodingProjectController();
    return *shared;
}

CreateCodingProjectController::CreateCodingProjectController()
{
    projectResourcesBundle(*"DocuvaneDesktop"_s);
    // Loading with this object as the owner fills the weak outlets, so they can be tested only
    // afterwards. The carrier is held in a member for as long as the controller lives.
    markupCarrier_ = loadSmibNamed(*"CreateCodingProject"_s, this);
    mainWin_ = markupCarrier_ ? as<GSPanel>(markupCarrier_->rootWindow()) : nullptr;
    if (!mainWin_ || !templatePopUp_ || !nameField_) {
        SRLog("The form CreateCodingProject could not be loaded: no code project can be asked for");
        return;
    }
    // The templates have to be in the pop-up before one of them can be selected by title.
    fillPopUpWithNames(templatePopUp_.get(), &ProjectMaker::projectTemplatesArray());
    templatePopUp_->selectItemWithTitle(*"ZidivOruDovuvod"_s);
    nameField_->setTarget(this);
    nameField_->setAction(Selector("stopModal"));
}

CreateCodingProjectController::~CreateCodingProjectController() = default;

Ref<Dictionary> CreateCodingProjectController::runWithName(const String* name)
{
    assertMainThread();
    GSPanel* panel = mainWin();
    // The outlets are weak and may be empty after a failed load, so they are tested on each run.
    if (!panel || !nameField_ || !templatePopUp_)
        return nullptr;
    // An edit an earlier run left in the field would otherwise outlast the proposed name.
    nameField_->abortEditing();
    nameField_->setStringValue(name ? *name : *""_s);
    panel->open();
    panel->makeFirstResponder(nameField_.get());
    if (Application::sharedApplication().runModalForWindow(*panel) != RunStoppedResponse)
        return nullptr;
    auto answer = MutableDictionary::dictionary();
    answer->setObjectForKey(nameField_->stringValue().get(), *"name"_s);
    // Without a selected item the answer has no "template" entry, so callers must allow for its
    // absence.
    if (Ref<String> chosen = templatePopUp_->titleOfSelectedItem())
        answer->setObjectForKey(chosen.get(), *"template"_s);
    return answer;
}

void CreateCodingProjectController::stopModal() { endModalRunOfSender(nullptr, mainWin(), true); }

void CreateCodingProjectController::abortModal() { endModalRunOfSender(nullptr, mainWin(), false); }
