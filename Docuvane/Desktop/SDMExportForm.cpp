// The export forms of the document and book windows, loaded once and given the record to export.
#include "Docuvane/Desktop/SDMExportForm.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Docuvane/Desktop/SDMGenerateHTMLController.h"
#include "Docuvane/Desktop/SDMPrintLateXController.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Window.h"

namespace {

void giveSubject(Object* owner, OVObject& subject)
{
    if (auto* latex = as<SDMPrintLateXController>(owner))
        latex->setSubject(&subject);
    if (auto* html = as<SDMGenerateHTMLController>(owner))
        html->setSubject(&subject);
}

} // namespace

SDMExportForm::SDMExportForm() = default;
SDMExportForm::~SDMExportForm() = default;

Object* SDMExportForm::owner() const { return carrier_ ? owner_.get() : nullptr; }

void SDMExportForm::show(const char* formName, OVObject& subject, Ref<Object> newOwner)
{
    if (!carrier_) {
        // The forms are resources of this library's bundle.
        projectResourcesBundle(*"DocuvaneDesktop"_s);
        giveSubject(newOwner.get(), subject);
        carrier_ = loadSmibNamed(*String::withUTF8(formName), newOwner.get());
        if (!carrier_) {
            SRLog("The form %s could not be loaded", formName);
            Application::beep();
            return;
        }
        owner_ = newOwner;
        if (auto* made = dynamic_cast<GSMarkupMadeObject*>(owner_.get()))
            made->awakeFromSleep();
    }
    // Another record may be shown since the form was opened.
    giveSubject(owner_.get(), subject);
    if (auto* window = as<Window>(carrier_->rootWindow()))
        window->makeKeyAndOrderFront(nullptr);
}
