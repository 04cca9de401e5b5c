#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

class GSMarkupCarrier;
class GSWindow;

// The designer's palette: the floating window of the form "Palette_MacOSX", one palette view per
// part a form can be given (PaletteView.h). One shared instance, made on first use and kept for
// the process; it owns its markup carrier, the window outlet is weak. Main thread only.
class PaletteController : public Object {
    OBJECT_CLASS(PaletteController)
public:
    static PaletteController& controller();
    PaletteController();
    ~PaletteController() override;

    // Brings the palette to the front without making it key.
    void show();

    GSWindow* mainWin() const;

private:
    void loadPalette();

    WeakRef<GSWindow> mainWin_;
    Ref<GSMarkupCarrier> markupCarrier_;
};
