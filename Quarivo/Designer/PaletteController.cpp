/*
 * Builds the designer's palette window once and brings it forward on request. The first
 * controller() call creates the shared object and loads its form; later calls return that same
 * object, so a failed load is not tried again and show() then does nothing.
 */
#include "Quarivo/Designer/PaletteController.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(PaletteController, Object, c.method("show", &PaletteController::show););

PaletteController& PaletteController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static PaletteController* shared = [] {
        auto* made = new PaletteController();
        made->loadPalette();
        return made;
    }();
    return *shared;
}

PaletteController::PaletteController() = default;
GSWindow* PaletteController::mainWin() const { return mainWin_.get(); }
PaletteController::~PaletteController() = default;

void PaletteController::loadPalette()
{
    markupCarrier_ = loadSmibNamed(*"Palette_MacOSX"_s, this);
    // The form templates give the window the id "mainWin".
    mainWin_ = markupCarrier_ ? as<GSWindow>(markupCarrier_->rootWindow()) : nullptr;
    // Reached both when the form gives no carrier and when its root is not a GSWindow.
    if (!mainWin_) {
        SRLog("The form Palette_MacOSX could not be loaded: the designer has no palette");
        return;
    }
    mainWin_->setTitle(*"Palette"_s);
    mainWin_->setFrameAutosaveName(*"Palette"_s);
    mainWin_->setCanBecomeMainWindow(false);
}

void PaletteController::show()
{
    // The outlet is weak, so a strong reference holds the window during the call, and a window
    // already gone is skipped.
    if (Ref<GSWindow> window = mainWin_.get())
        window->orderFront(nullptr);
}
