/*
 * Passes menu commands and key presses on to whatever design surface is current, and installs the
 * content view that holds the form. A command first goes through validateMenuItem, which enables
 * it, then through the forwarding method of the same name, which tests the surface and the mode
 * again before it calls the surface. Both depend on currentRubberbandView_, set from outside, and
 * on the mode, asked of the delegate at the time of the call. Until awakeFromNib has put the form
 * content view in place, formContentView may answer null, so its callers check for that.
 */
#include "Quarivo/CarrierForms/FBFormWindow.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/CarrierForms/FBFormController.h"

// A further surface command needs an entry here, the same selector string in surfaceCommands and a
// forwarding line below; without the second, its menu item would stay enabled in data mode.
DEFINE_CLASS(FBFormWindow, Window,
    c.adopts<FormDesignModeWindow>();
    c.adopts<MenuItemValidation>();
    c.method("makeRow:", &FBFormWindow::makeRow);
    c.method("makeColumn:", &FBFormWindow::makeColumn);
    c.method("sameSize:", &FBFormWindow::sameSize);
    c.method("groupInVBox:", &FBFormWindow::groupInVBox);
    c.method("groupInHBox:", &FBFormWindow::groupInHBox);
    c.method("groupInVSplit:", &FBFormWindow::groupInVSplit);
    c.method("groupInHSplit:", &FBFormWindow::groupInHSplit);
    c.method("groupInTBox:", &FBFormWindow::groupInTBox);
    c.method("groupInGrid:", &FBFormWindow::groupInGrid);
    c.method("ungroup:", &FBFormWindow::ungroup);
    c.method("copy:", &FBFormWindow::copy);
    c.method("paste:", &FBFormWindow::paste);
    c.method("cut:", &FBFormWindow::cut););

FBFormWindow::FBFormWindow(Rect contentRect, unsigned styleMask) : Window(contentRect, styleMask) {}

FBFormWindow::~FBFormWindow()
{
    // Runs before the base class is destroyed, while the window still has its content view.
    if (FBFormContentView* view = formContentView())
        view->releaseFormContent();
}

void FBFormWindow::awakeFromNib()
{
    View* old = contentView();
    auto view = make<FBFormContentView>(old ? old->frame() : Rect {});
    // The old view's mask is copied before setContentView replaces that view, after which the old
    // pointer may no longer be used.
    if (old)
        view->setAutoresizingMask(old->autoresizingMask());
    setContentView(view.get());
}

FBFormContentView* FBFormWindow::formContentView() const { return as<FBFormContentView>(contentView()); }

FBFormController* FBFormWindow::controller() const { return as<FBFormController>(delegate()); }

bool FBFormWindow::designMode() const
{
    FBFormController* controller = this->controller();
    // A delegate of another class counts as no controller too.
    return !controller || controller->designMode();
}

void FBFormWindow::mouseDown(Event* event)
{
    makeFirstResponder(nullptr);
    Ref<FBFormContentView> view = formContentView();
    // Asked once, before the event goes on, so that clearing the selection and the redisplay
    // follow the same answer even if handling the click changes the mode.
    const bool designing = designMode();
    if (designing && view)
        view->selectObject(nullptr);
    Window::mouseDown(event);
    if (designing && view)
        view->setNeedsDisplay(true);
}

void FBFormWindow::keyDown(Event* event)
{
    // The last selected object decides: if it is the form itself, the cast gives null and the key
    // goes to the window.
    ElementCarrier* selected = designMode() && currentRubberbandView_ ? as<ElementCarrier>(currentRubberbandView_->selectedObject()) : nullptr;
    if (selected)
        Ref<ElementCarrier>(selected)->keyDown(event);
    else
        Window::keyDown(event);
}

namespace {

constexpr const char* surfaceCommands[] = {"makeRow:", "makeColumn:", "sameSize:", "groupInVBox:", "groupInHBox:", "groupInVSplit:",
    "groupInHSplit:", "groupInTBox:", "groupInGrid:", "ungroup:", "copy:", "paste:", "cut:"};

} // namespace

bool FBFormWindow::validateMenuItem(MenuItem* item)
{
    // An item without an action, or with one not listed above, stays enabled.
    const std::optional<Selector> action = item ? item->action() : std::nullopt;
    if (!action)
        return true;
    for (const char* command : surfaceCommands)
        if (action->name() == command)
            return currentRubberbandView_ && designMode();
    return true;
}

// The local Ref keeps the surface alive until the command returns, even if the command makes
// another surface current.
#define FORWARD_TO_CURRENT_SURFACE(operation)                                                      \
    void FBFormWindow::operation(Object* sender)                                                   \
    {                                                                                              \
        if (Ref<FBRubberbandView> surface = currentRubberbandView_; surface && designMode())       \
            surface->operation(sender);                                                            \
    }

FORWARD_TO_CURRENT_SURFACE(makeRow)
FORWARD_TO_CURRENT_SURFACE(makeColumn)
FORWARD_TO_CURRENT_SURFACE(sameSize)
FORWARD_TO_CURRENT_SURFACE(groupInVBox)
FORWARD_TO_CURRENT_SURFACE(groupInHBox)
FORWARD_TO_CURRENT_SURFACE(groupInVSplit)
FORWARD_TO_CURRENT_SURFACE(groupInHSplit)
FORWARD_TO_CURRENT_SURFACE(groupInTBox)
FORWARD_TO_CURRENT_SURFACE(groupInGrid)
FORWARD_TO_CURRENT_SURFACE(ungroup)
FORWARD_TO_CURRENT_SURFACE(copy)
FORWARD_TO_CURRENT_SURFACE(paste)
FORWARD_TO_CURRENT_SURFACE(cut)

#undef FORWARD_TO_CURRENT_SURFACE
