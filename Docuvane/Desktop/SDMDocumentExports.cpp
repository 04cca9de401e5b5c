// The document window's export commands: the LaTeX print form and the HTML form, each loaded once
// per window and opened on the shown document.
#include "Docuvane/Desktop/SDMDocumentController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Docuvane/Desktop/SDMGenerateHTMLController.h"
#include "Docuvane/Desktop/SDMPrintLateXController.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Gui/Application/Application.h"

#include <string_view>

// Refuses with a message while the context has unsaved changes; generateHTML has no such check.
void SDMDocumentController::printLaTeX()
{
    if (OVEditingContext* context = documentContext(); context && context->hasChanges()) {
        Ref<String> message = SRErrorManager::messageForErrorCode(18, docuvaneProjectKey());
        SRErrorManager::inputMessage(*message);
        return;
    }
    // The owner is made before showExportForm runs, so it exists even when there is no section and
    // only the beep follows.
    showExportForm(latexForm_, "LaTeXPrint", make<SDMPrintLateXController>());
}

void SDMDocumentController::generateHTML() { showExportForm(htmlForm_, "GenerateHTML", make<SDMGenerateHTMLController>()); }

// Compares the characters of the name, not the pointer. Every name other than "LaTeXPrint" gives
// the owner of the HTML form.
Object* SDMDocumentController::exportFormOwner(const char* formName) const
{
    return (std::string_view(formName) == "LaTeXPrint" ? latexForm_ : htmlForm_).owner();
}

void SDMDocumentController::showExportForm(SDMExportForm& form, const char* formName, Ref<Object> newOwner)
{
    // The form needs a record to work on, so a window without a section only beeps.
    if (OVObject* root = section())
        form.show(formName, *root, std::move(newOwner));
    else
        Application::beep();
}
