// The document window's export commands: the LaTeX print form and the HTML form, each loaded once
// per window and opened on the shown document.
#include "Docuvane/Desktop/SDMDocumentController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Docuvane/Desktop/SDMGenerateHTMLController.h"
#include "Docuvane/Desktop/SDMPrintLateXController.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Window.h"

namespace {

void giveSubject(Object* owner, OVObject* root)
{
    if (auto* latex = as<SDMPrintLateXController>(owner))
        latex->setSubject(root);
    if (auto* html = as<SDMGenerateHTMLController>(owner))
        html->setSubject(root);
}

} // namespace

void SDMDocumentController::printLaTeX()
{
    if (OVEditingContext* context = documentContext(); context && context->hasChanges()) {
        Ref<String> message = SRErrorManager::messageForErrorCode(18, docuvaneProjectKey());
        SRErrorManager::inputMessage(*message);
        return;
    }
    showExportForm(latexForm_, "LaTeXPrint", make<SDMPrintLateXController>());
}

void SDMDocumentController::generateHTML() { showExportForm(htmlForm_, "GenerateHTML", make<SDMGenerateHTMLController>()); }

Object* SDMDocumentController::exportFormOwner(const char* formName) const
{
    const ExportForm& form = std::string_view(formName) == "LaTeXPrint" ? latexForm_ : htmlForm_;
    return form.carrier ? form.owner.get() : nullptr;
}

void SDMDocumentController::showExportForm(ExportForm& form, const char* formName, Ref<Object> newOwner)
{
    OVObject* root = section();
    if (!root) {
        Application::beep();
        return;
    }
    if (!form.carrier) {
        // The forms are resources of this library's bundle.
        projectResourcesBundle(*"DocuvaneDesktop"_s);
        giveSubject(newOwner.get(), root);
        form.carrier = loadSmibNamed(*String::withUTF8(formName), newOwner.get());
        if (!form.carrier) {
            SRLog("The form %s could not be loaded", formName);
            Application::beep();
            return;
        }
        form.owner = newOwner;
        if (auto* made = dynamic_cast<GSMarkupMadeObject*>(form.owner.get()))
            made->awakeFromSleep();
    }
    // Another document may be shown since the form was opened.
    giveSubject(form.owner.get(), root);
    if (auto* window = as<Window>(form.carrier->rootWindow()))
        window->makeKeyAndOrderFront(nullptr);
}
