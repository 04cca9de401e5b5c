/*
 * Holds what an inspector window needs: a form loaded once with the controller as owner, and a
 * display group that follows the record of the attachment shown. load() comes first, since
 * showMainWin() and close() do nothing without a window. The two static helpers keep no state and
 * work on whatever observer the caller passes.
 */
#include "Docuvane/Desktop/SDMInspectorPanel.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Docuvane/Documents/SDMTextAttachment.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/String.h"

SDMInspectorPanel::SDMInspectorPanel(std::string formName, std::string entityName) : formName_(std::move(formName)), entityName_(std::move(entityName)) {}

SDMInspectorPanel::~SDMInspectorPanel() = default;

bool SDMInspectorPanel::load(Object& owner)
{
    // A kept markup carrier marks the form as loaded, even if its root window was not a GSWindow.
    // When loading gave no carrier at all, the next call tries again.
    if (markupCarrier_)
        return mainWin_.get() != nullptr;
    // The forms are resources of this library's bundle.
    projectResourcesBundle(*"DocuvaneDesktop"_s);
    markupCarrier_ = loadSmibNamed(*String::withUTF8(formName_), &owner);
    mainWin_ = markupCarrier_ ? as<GSWindow>(markupCarrier_->rootWindow()) : nullptr;
    if (!mainWin_)
        SRLog("The form %s could not be loaded: its inspector shows nothing", formName_);
    return mainWin_.get() != nullptr;
}

void SDMInspectorPanel::showRecord(OVObject* record, bool hasCarrier, OVEditingContext* context)
{
    // Once made, the group stays, and later calls only change its qualifier, so a different
    // context passed later is not taken up.
    if (hasCarrier && context && !displayGroup_) {
        displayGroup_ = OVDisplayGroup::createDisplayGroupForEntityNamed(*String::withUTF8(entityName_), context);
        if (displayGroup_)
            displayGroup_->setFetchOnLoad(true);
    }
    if (displayGroup_)
        displayGroup_->setAuxiliaryQualifierForObject(record);
}

void SDMInspectorPanel::showMainWin()
{
    if (mainWin_)
        mainWin_->makeKeyAndOrderFront(nullptr);
}

void SDMInspectorPanel::close()
{
    if (mainWin_)
        mainWin_->close();
}

bool SDMInspectorPanel::mayChange(SDMTextAttachment& carrier, Object* observer)
{
    // The cast also gives null for a null observer, so a carrier without observer may be changed.
    auto* approval = dynamic_cast<SDMAttachmentChangeApproval*>(observer);
    return !approval || approval->shouldChangeTextOfAttachment(carrier);
}

void SDMInspectorPanel::forwardSave(Object* observer, Object* sender)
{
    if (observer && observer->respondsToSelector(Selector("save:")))
        observer->perform(Selector("save:"), {Ref<Object>(sender)});
}
