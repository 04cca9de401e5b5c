/*
 * Loads a form's window and holds it through the form's carrier. loadForm fills carrier and window
 * together, and open and close do nothing while there is no window. shutdown is the one teardown,
 * used by a failed load and by the destructor.
 */
#include "Projekta/Projects/PanelController.h"

#include "Projekta/Projects/Projekta.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(PanelController, Object,
    c.method("open", &PanelController::open);
    c.method("close", &PanelController::close););

PanelController::PanelController() = default;

PanelController::~PanelController() { shutdown(); }

bool PanelController::loadForm(const String& name)
{
    Projekta::initialize_Projekta();
    markupCarrier_ = loadSmibNamed(name, this);
    mainWin_ = markupCarrier_ ? as<GSWindow>(markupCarrier_->rootWindow()) : nullptr;
    if (!mainWin_) {
        SRLog("The form %@ could not be loaded", &name);
        shutdown();
        return false;
    }
    return true;
}

void PanelController::open()
{
    if (mainWin_)
        mainWin_->open();
}

void PanelController::close()
{
    if (mainWin_)
        mainWin_->close();
}

void PanelController::shutdown()
{
    // The carrier is shut down while it is still held; clearing both members makes a second call
    // do nothing.
    if (markupCarrier_)
        markupCarrier_->shutdown();
    markupCarrier_ = nullptr;
    mainWin_ = nullptr;
}
