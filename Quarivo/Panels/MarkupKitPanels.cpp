/*
 * Builds the views of the application kit's shared panels from markup resources.
 * installMarkupPanels hands one construction function to each panel controller, and for the
 * preferences a second one that places a page. A construction function loads its resource with the
 * controller as owner, adjusts what the resource leaves open, and returns the carrier. A null
 * answer means the panel could not be built.
 */
#include "Quarivo/Panels/MarkupKitPanels.h"

#include "Appterra/Desktop/Panels/ConnectController.h"
#include "Appterra/Desktop/Panels/FBSelectDatabaseController.h"
#include "Appterra/Desktop/Panels/GetExecPasswordController.h"
#include "Appterra/Desktop/Panels/PreferencesController.h"
#include "Appterra/Desktop/Panels/ProgressIndicatorController.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/LayoutViews/GSBox.h"
#include "Facetta/LayoutViews/GSBoxView.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormViews/Quarivo.h"

namespace {

// Passes the carrier on unchanged; a null one is logged and still returned, so the controller sees
// the failure.
Ref<Object> loadedMarkupPanel(Ref<GSMarkupCarrier> carrier, const char* resource)
{
    if (!carrier)
        SRLog("The resource %s could not be loaded", resource);
    return carrier;
}

// Searches depth first and includes the starting view. Of several scroll views, the first in
// subview order wins.
ScrollView* firstScrollViewIn(View& view)
{
    if (auto* scrollView = as<ScrollView>(&view))
        return scrollView;
    for (const auto& subview : view.subviews()) {
        if (ScrollView* found = firstScrollViewIn(*subview))
            return found;
    }
    return nullptr;
}

// The form shows a text view in a scroll view where the indicator goes: the scroll view gives way
// to a progress indicator of its frame, which becomes the outlet.
Ref<Object> loadProgressPanel(ProgressIndicatorController& controller)
{
    Ref<GSMarkupCarrier> carrier = loadSmibNamed(*"ProgressIndicator"_s, &controller);
    auto* panel = carrier ? as<Window>(carrier->rootWindow()) : nullptr;
    ScrollView* place = panel ? firstScrollViewIn(*panel->contentView()) : nullptr;
    // A form without a window or a scroll view counts as not loaded, even if its carrier exists.
    // This is decided before any outlet is set, so the controller keeps no half-built panel from
    // here.
    if (!place)
        return loadedMarkupPanel(nullptr, "ProgressIndicator.smib");
    // Replacing the view takes it out of its superview; this reference keeps it alive until the
    // replacement is finished.
    Ref<View> keep(place);
    auto indicator = make<ProgressIndicator>(place->frame());
    // A markup box has its own way to exchange a child, so it is tried before the branch that
    // takes any view.
    if (auto* box = as<GSBoxView>(place->superview()))
        box->replaceSubView(*place, *indicator);
    else if (View* superview = place->superview())
        superview->replaceSubview(*place, *indicator);
    // These outlets are set here by key because the indicator does not come from the form.
    controller.takeValueForKey(panel, *"panel"_s);
    controller.takeValueForKey(indicator.get(), *"indicator"_s);
    return carrier;
}

Ref<Object> loadConnectPanel(ConnectController& controller)
{
    return loadedMarkupPanel(loadGSMarkupNamed(*"Connect"_s, &controller), "Connect.gsmarkup");
}

Ref<Object> loadPreferencesWindow(PreferencesController& controller)
{
    Ref<GSMarkupCarrier> carrier = loadGSMarkupNamed(*"Preferences"_s, &controller);
    // The page selector lists the pages, and there are none yet.
    if (auto* popUp = carrier ? as<PopUpButton>(carrier->platformObjectForKey("popUp"_s.get())) : nullptr)
        popUp->removeAllItems();
    return loadedMarkupPanel(carrier, "Preferences.gsmarkup");
}

// The page becomes the client of the window's box; a markup window lays itself out again a
// moment later, once the page is in place.
void showPreferencesPage(PreferencesController& controller, View& pageView)
{
    // The controller's box has a general type, but only a markup box can take a client view.
    auto* box = as<GSBox>(&controller.box());
    if (!box) {
        SRLog("The preferences window's box is no markup box; the page is not shown");
        return;
    }
    box->setClientView(&pageView);
    // Has to follow setClientView, so that the keyboard order takes in the controls of the new
    // page.
    box->setupKeyViewChain();
    box->setNeedsDisplay(true);
    if (auto* window = as<GSWindow>(&controller.mainWin())) {
        window->relayout();
        // The timer fires once, 0.1 seconds later, and the window may be gone by then. The weak
        // reference does not prolong its life and reads as null in that case.
        WeakRef<GSWindow> laidOut(window);
        Timer::scheduledTimer(0.1, false, [laidOut](Timer&) {
            if (GSWindow* shown = laidOut.get())
                shown->relayout();
        });
    }
}

Ref<Object> loadDatabaseChooser(FBSelectDatabaseController& controller)
{
    return loadedMarkupPanel(loadGSMarkupNamed(*"SelectDatabase"_s, &controller), "SelectDatabase.gsmarkup");
}

// The form names no outlet for its own window: the carrier's window becomes the panel.
Ref<Object> loadExecPasswordPanel(GetExecPasswordController& controller)
{
    Ref<GSMarkupCarrier> carrier = loadSmibNamed(*"GetExecPassword"_s, &controller);
    // Without a window neither the title nor the outlet is set.
    if (auto* panel = carrier ? as<Window>(carrier->rootWindow()) : nullptr) {
        panel->setTitle(*SRErrorManager::messageForErrorCode(16, Quarivo::projectKey()));
        controller.takeValueForKey(panel, *"panel"_s);
    }
    return loadedMarkupPanel(carrier, "GetExecPassword.smib");
}

} // namespace

// The registered functions keep no state of their own; what they build belongs to the controller
// passed in.
void installMarkupPanels()
{
    ProgressIndicatorController::setMarkupConstruction(&loadProgressPanel);
    ConnectController::setMarkupConstruction(&loadConnectPanel);
    PreferencesController::setMarkupConstruction(&loadPreferencesWindow, &showPreferencesPage);
    FBSelectDatabaseController::setMarkupConstruction(&loadDatabaseChooser);
    GetExecPasswordController::setMarkupConstruction(&loadExecPasswordPanel);
}
