#pragma once

// Stand-ins of the carrier form, which comes later: a window that answers design mode as told and a
// component carrier that notes the clicks it is given.

#include "Quarivo/FormViews/FormDesignMode.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"

class DesignModeTestWindow : public Window, public FormDesignModeWindow {
    OBJECT_CLASS(DesignModeTestWindow)
public:
    using Window::Window;
    bool designMode() const override { return designing; }
    bool designing = false;
};

class ComponentCarrierTestView : public View, public FormComponentCarrier {
    OBJECT_CLASS(ComponentCarrierTestView)
public:
    using View::View;
    void mouseDown(Event*) override { ++clicks; }
    int clicks = 0;
};

// A titled design-mode test window with that content rectangle, made key and shown (exposed); it
// answers data mode until told otherwise.
Ref<DesignModeTestWindow> makeShownDesignModeWindow(Rect contentRect);

// Registers the kit's, the markup engine's and the form engine's resources and the form views, once
// per test program (the application is made before the tests run).
void ensureQuarivo();
