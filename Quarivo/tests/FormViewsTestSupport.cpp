/*
 * Registers the window and view classes for design-mode tests, starts the frameworks and opens a
 * design-mode window ready for input.
 */
#include "Quarivo/tests/FormViewsTestSupport.h"

#include "Appterra/Framework/Appterra.h"
#include "Facetta/Desktop/Facetta.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <QWidget>
#include <QWindow>

DEFINE_CLASS(DesignModeTestWindow, Window, c.adopts<FormDesignModeWindow>(););
DEFINE_CLASS(ComponentCarrierTestView, View, );

void ensureQuarivo()
{
    // The static makes this run once per process, at the first call, however many tests ask for
    // it.
    static bool initialised = [] {
        Appterra::initialize_Appterra();
        Facetta::initialize_Facetta();
        Quarivo::initialize_Quarivo();
        return true;
    }();
    (void)initialised;
}

Ref<DesignModeTestWindow> makeShownDesignModeWindow(Rect contentRect)
{
    auto window = make<DesignModeTestWindow>(contentRect, TitledWindowMask | ClosableWindowMask);
    window->makeKeyAndOrderFront(nullptr);
    QWidget* top = topLevelWidgetOfWindow(*window);
    // The native handle may not exist yet, so it is checked before its exposure.
    runUntil([&] { return top->windowHandle() && top->windowHandle()->isExposed(); });
    return window;
}
