/*
 * Asks in a modal panel what to do with modified files and answers with a number. Callers fill in
 * the files and the button titles, then call openModal, which blocks until the window closes. A
 * button stores its code through finish and closes the panel; windowWillClose then ends the modal
 * run with the stored code.
 */
#include "Projekta/Panels/SaveModifiedFilesController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Facetta/Controls/GSValueViews.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"

DEFINE_CLASS(SaveModifiedFilesController, PanelController,
    c.adopts<WindowDelegate>();
    c.keySetter("setSaveButton:", &setPanelOutlet<SaveModifiedFilesController, Button, &SaveModifiedFilesController::saveButton_>);
    c.keySetter("setDontSaveButton:", &setPanelOutlet<SaveModifiedFilesController, Button, &SaveModifiedFilesController::dontSaveButton_>);
    c.keySetter("setFilesTextView:", &setPanelOutlet<SaveModifiedFilesController, GSTextView, &SaveModifiedFilesController::filesTextView_>);
    c.method("save", &SaveModifiedFilesController::save);
    c.method("discard", &SaveModifiedFilesController::discard);
    c.method("cancel", &SaveModifiedFilesController::cancel););

SaveModifiedFilesController::SaveModifiedFilesController()
{
    if (!loadForm(*"SaveModifiedFiles"_s))
        return;
    FBApplication::positionNewWindow(window());
    // The panel must be its window's delegate, since windowWillClose is what ends the modal run.
    window()->setDelegate(this);
    if (saveButton_) {
        saveButton_->setKeyEquivalent(*"\r"_s);
        window()->makeFirstResponder(saveButton_.get());
    }
}

SaveModifiedFilesController::~SaveModifiedFilesController() = default;

SaveModifiedFilesController* SaveModifiedFilesController::sharedController()
{
    static const Ref<SaveModifiedFilesController> shared = make<SaveModifiedFilesController>();
    return shared.get();
}

void SaveModifiedFilesController::setFiles(const Array& files)
{
    // The text is built anew and replaces the earlier list, so nothing is left over from the last
    // use of the shared panel.
    auto text = MutableString::string();
    for (const auto& file : files)
        text->appendFormat("%@\n", file.get());
    if (filesTextView_)
        filesTextView_->setString(*text);
}

void SaveModifiedFilesController::setContextString(const String& text)
{
    if (saveButton_)
        saveButton_->setTitle(*String::format("Save and %@", &text));
    if (dontSaveButton_)
        dontSaveButton_->setTitle(*String::format("%@ anyway", &text));
}

int SaveModifiedFilesController::openModal()
{
    // The controller is shared, so the code of the last run is cleared; otherwise closing the
    // window without a button would repeat the old answer. A form that did not load also answers
    // 0.
    exitCode_ = 0;
    if (!window())
        return 0;
    open();
    return int(Application::sharedApplication().runModalForWindow(*window()));
}

void SaveModifiedFilesController::finish(int code)
{
    // The code must be stored before close, because windowWillClose reads it while the window
    // closes.
    exitCode_ = code;
    close();
}

void SaveModifiedFilesController::windowWillClose(Notification*)
{
    // Buttons and the window's own close control both end here, so the modal loop stops in one
    // place.
    Application::sharedApplication().stopModalWithCode(exitCode_);
}
