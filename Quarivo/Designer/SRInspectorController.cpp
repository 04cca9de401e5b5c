/*
 * Routes the designer's selection to an inspector object and puts that object's view into one
 * shared window. activateClient is the hub: it looks up the client's class name in controllerDic_,
 * creates the inspector at first use and puts its view in the window, falling back to the empty
 * view when the lookup gives nothing. Page and edit commands go to the current inspector, while
 * save and revert go to the form controller remembered from the last activation's user info.
 * Classes must be registered before their clients are activated, or the lookup fails. Without a
 * loaded window the client is still tracked but nothing is displayed.
 */
#include "Quarivo/Designer/SRInspectorController.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/LayoutViews/GSBox.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupMessaging.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Quarivo/Designer/SRInspectorProtocol.h"

// activateClient: without user info passes null, which also clears the remembered form controller.
// registerObjectBuilderInspectors is static, so a lambda takes the receiver and ignores it.
DEFINE_CLASS(SRInspectorController, Object,
    c.adopts<WindowDelegate>();
    c.method("registerObjectBuilderInspectors", +[](SRInspectorController&) { SRInspectorController::registerObjectBuilderInspectors(); });
    c.method("activateClient:", +[](SRInspectorController& self, Object* client) { self.activateClient(client, nullptr); });
    c.method("activateClient:userInfo:", &SRInspectorController::activateClient);
    c.method("deactivateClient:", &SRInspectorController::deactivateClient);
    c.method("client", &SRInspectorController::client);
    c.method("show", &SRInspectorController::show);
    c.method("showPageWithTag:", &SRInspectorController::showPageWithTag);
    c.method("cut:", &SRInspectorController::cut);
    c.method("paste:", &SRInspectorController::paste);
    c.method("delete:", &SRInspectorController::deleteSelection);
    c.method("save:", &SRInspectorController::save);
    c.method("revert:", &SRInspectorController::revert););

namespace {

// Client class → inspector class, as the designer and the model editors register them.
constexpr std::pair<const char*, const char*> objectBuilderInspectors[] = {
    {"DisplayGroupCarrier", "SRDisplayGroupInspector"},
    {"AnchorDisplayGroupCarrier", "SRDisplayGroupInspector"},
    {"FilesOwnerCarrier", "SRControllerInspector"},
    {"ControllerCarrier", "SRControllerInspector"},
    {"SubFormCarrier", "SRSubFormInspector"},
    {"ValueElementCarrier", "SRValueElementInspector"},
    {"TableViewElementCarrier", "SRTableViewElementInspector"},
    {"TabViewElementCarrier", "SRTabViewElementInspector"},
    {"ContainerViewElementCarrier", "SRContainerViewElementInspector"},
    {"PopUpElementCarrier", "SRPopUpElementInspector"},
    {"ComboElementCarrier", "SRComboElementInspector"},
    {"SwitchElementCarrier", "SRSwitchElementInspector"},
    {"RadioElementCarrier", "SRRadioElementInspector"},
    {"TextViewElementCarrier", "SRTextViewElementInspector"},
    {"ImageElementCarrier", "SRImageViewElementInspector"},
    {"ButtonElementCarrier", "SRButtonElementInspector"},
    {"InfoElementCarrier", "SRInfoElementInspector"},
    {"BoxElementCarrier", "SRBoxElementInspector"},
    {"SpaceElementCarrier", "SRSpaceElementInspector"},
    {"BrowserElementCarrier", "SRBrowserElementInspector"},
    {"UIForm", "SRWindowInspector"},
    {"OBAttribute", "OBAttributeInspector"},
    {"TXProperty", "SRPropertyInspector"},
    // The palette makes these elements too: an empty view would be a dead end.
    {"SliderElementCarrier", "SRSliderElementInspector"},
    {"MapViewElementCarrier", "SRMapViewElementInspector"},
    {"WebViewElementCarrier", "SRWebViewElementInspector"},
};

// An inspector of a class registered by name that adopts the protocol; nil otherwise.
Ref<Object> makeInspectorOfClass(const std::string& name)
{
    // A class that is unknown or has no factory cannot be created by name; both cases end as a
    // null inspector.
    const Class* inspectorClass = Class::named(name);
    if (!inspectorClass || !inspectorClass->hasFactory())
        return nullptr;
    Ref<Object> inspector = inspectorClass->createInstance();
    // The cast is the test for the protocol. An instance that fails it is dropped with the local
    // reference.
    return dynamic_cast<SRInspectorProtocol*>(inspector.get()) ? inspector : nullptr;
}

} // namespace

SRInspectorController& SRInspectorController::controller()
{
    // Stands outside the initializer so that every call is checked, not just the one that creates
    // the instance.
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static SRInspectorController* shared = [] {
        auto* made = new SRInspectorController();
        // Nothing called from here may call controller(): re-entering the initialization of a
        // function-local static is undefined behaviour. That is why loadWindow works on this.
        made->loadWindow();
        setCarrierFormInspector(made);
        return made;
    }();
    return *shared;
}

SRInspectorController::SRInspectorController() = default;
SRInspectorController::~SRInspectorController() = default;

GSWindow* SRInspectorController::mainWin() const { return mainWin_.get(); }

void SRInspectorController::loadWindow()
{
    // The carrier goes into a member because mainWin_ is weak and keeps nothing alive by itself.
    markupCarrier_ = loadSmibNamed(*"Inspector"_s, this);
    // The form templates give the window the id "mainWin".
    mainWin_ = markupCarrier_ ? as<GSWindow>(markupCarrier_->rootWindow()) : nullptr;
    if (Ref<GSWindow> window = mainWin_.get()) {
        window->setCanBecomeMainWindow(false);
        window->setDelegate(this);
        if (GSBox* box = this->box()) {
            box->setBorderType(0);
            box->setTitlePosition(0);
            box->setContentViewMargins(Size {});
        }
        // Taken before any inspector view can replace it, and held strongly because it leaves the
        // window whenever an inspector's view is shown.
        noInspectorBox_ = window->contentView();
    } else {
        SRLog("The form Inspector could not be loaded: the designer shows no inspector");
    }
    // With a content view present this returns before the title is set, since the empty view is
    // already in place. Without a window each step of the fallback does nothing.
    activateClient(nullptr, nullptr);
}

void SRInspectorController::registerObjectBuilderInspectors()
{
    SRInspectorController& shared = controller();
    // Two client classes may name the same inspector class, as FilesOwnerCarrier and
    // ControllerCarrier do. The instance is stored per client entry, so each of them gets its own.
    for (const auto& [client, inspector] : objectBuilderInspectors)
        shared.registerInspectorControllerClass(inspector, client);
}

void SRInspectorController::registerInspectorControllerClass(const std::string& inspectorClass, const std::string& clientClass)
{
    // Assigning a whole new Entry drops the cached instance. If that instance is the current one,
    // currentInspector_ keeps it alive until another inspector takes its place.
    controllerDic_[clientClass] = Entry {inspectorClass, nullptr};
}

Object* SRInspectorController::controllerForClient(Object* client)
{
    // A null client takes the path of an unregistered class, without className() being called on
    // it.
    auto entry = client ? controllerDic_.find(client->className()) : controllerDic_.end();
    if (entry == controllerDic_.end()) {
        SRLog("controllerForClient %@ failed", client);
        SRLog("_controllerDic %@", String::format("%lu entries", static_cast<unsigned long>(controllerDic_.size())).get());
        return nullptr;
    }
    // A failed creation leaves the entry empty, so the next request tries again and finds a class
    // that was registered in the meantime.
    if (!entry->second.inspector)
        entry->second.inspector = makeInspectorOfClass(entry->second.inspectorClass);
    if (!entry->second.inspector)
        SRLog("No inspector class %s for %s", entry->second.inspectorClass.c_str(), entry->first.c_str());
    // The entry keeps ownership; a caller that needs the inspector beyond a new registration must
    // hold its own reference, as activateClient does.
    return entry->second.inspector.get();
}

SRInspectorProtocol* SRInspectorController::currentProtocol() const { return dynamic_cast<SRInspectorProtocol*>(currentInspector_.get()); }

void SRInspectorController::activateClient(Object* client, Dictionary* userInfo)
{
    // Both references last for the whole call, because the inspector code run below could
    // otherwise release this object or the client.
    Ref<SRInspectorController> keep(this);
    Ref<Object> keepClient(client);
    SRLog("activateClient %@ userInfo %@", client, userInfo);
    Object* formController = userInfo ? userInfo->objectForKey(*"formController"_s) : nullptr;
    // "modelController" counts only when "formController" has no object.
    if (!formController && userInfo)
        formController = userInfo->objectForKey(*"modelController"_s);
    // Set before the lookup, so it changes even for a client without an inspector. Null user info
    // clears it, and save and revert then have no target.
    formController_ = formController;

    Ref<Object> inspector = client ? controllerForClient(client) : nullptr;
    SRLog("controller %@", inspector.get());
    if (auto* protocol = dynamic_cast<SRInspectorProtocol*>(inspector.get())) {
        // Read before currentInspector_ changes, so the new inspector opens on the page the old
        // one showed: with connections (1) open, selecting an element of another class shows its
        // page 1. Without a current inspector the page is 0.
        const int keptTag = currentProtocol() ? currentProtocol()->tagOfCurrentPage() : 0;
        if (inspector != currentInspector_) {
            SRLog("controller %@ _currentInspector %@", inspector.get(), currentInspector_.get());
            // The old inspector is told while currentInspector_ still refers to it; the assignment
            // below may release its last reference.
            if (SRInspectorProtocol* current = currentProtocol())
                current->deactivate();
            currentInspector_ = inspector;
            // An inspector without a title lends the window its client's class name: for a
            // TXProperty client that gives "TXProperty Inspector".
            Ref<String> title = protocol->title();
            titleWindow(*String::format("%@ Inspector", title ? title.get() : String::withUTF8(client->className()).get()));
        }
        // The page is chosen before the client arrives and before the view is requested, so both
        // later calls already see the kept tag.
        protocol->showPageWithTag(keptTag);
        protocol->activateClientUserInfo(client, userInfo);
        View* view = protocol->inspectorView();
        // The view is exchanged only when it differs from the present one. box() is asked after
        // the exchange and therefore searches the new content.
        if (view && clientView() != view) {
            setClientView(view);
            if (GSBox* box = this->box())
                box->setupKeyViewChain();
        }
        // Runs even when the view stayed the same, since the page or the client may have changed
        // what it contains.
        relayout();
        return;
    }
    // The null test matters: without it, a missing empty view would equal the missing content view
    // of an absent window.
    if (noInspectorBox_ && clientView() == noInspectorBox_.get())
        return;
    if (SRInspectorProtocol* current = currentProtocol())
        current->activateClient(nullptr);
    setClientView(noInspectorBox_.get());
    titleWindow(*"Inspector"_s);
    relayout();
}

void SRInspectorController::deactivateClient(Object* client)
{
    // Only the client now being inspected is let go; a call for another object leaves the
    // inspector alone. The window keeps its present view either way.
    if (SRInspectorProtocol* current = currentProtocol(); current && client && current->client() == client)
        current->deactivate();
    // The client may itself be the form controller. The strong reference is dropped here so that
    // the inspector does not keep it alive.
    if (client && client == formController_.get())
        formController_ = nullptr;
}

Object* SRInspectorController::client() const { return currentProtocol() ? currentProtocol()->client() : nullptr; }

View* SRInspectorController::clientView() const { return mainWin_ ? mainWin_->contentView() : nullptr; }

void SRInspectorController::setClientView(View* view)
{
    Ref<GSWindow> window = mainWin_.get();
    // A null view leaves the present content in place.
    if (!window || !view)
        return;
    // Removing the view from its superview may drop the last other reference to it, so one is held
    // until the window has taken the view.
    Ref<View> keep(view);
    view->removeFromSuperview();
    // The frame must be read before the exchange; it gives the new view the place and size of the
    // old one.
    if (View* present = window->contentView())
        view->setFrame(present->frame());
    window->setContentView(view);
    view->setAutoresizesSubviews(true);
}

GSBox* SRInspectorController::box() const
{
    View* content = clientView();
    if (auto* box = as<GSBox>(content))
        return box;
    // The emptiness test comes first because back() on an empty container is undefined.
    return content && !content->subviews().empty() ? as<GSBox>(content->subviews().back().get()) : nullptr;
}

void SRInspectorController::titleWindow(const String& title)
{
    if (mainWin_)
        mainWin_->setTitle(title);
}

void SRInspectorController::relayout()
{
    if (Ref<GSWindow> window = mainWin_.get())
        window->relayout();
}

void SRInspectorController::show()
{
    SRLog("%@ show", this);
    if (Ref<GSWindow> window = mainWin_.get())
        window->open();
}

void SRInspectorController::showPageWithTag(int tag)
{
    SRLog("showPageWithTag %d", tag);
    // The page is switched before the window opens. Without an inspector the window still opens.
    if (SRInspectorProtocol* current = currentProtocol())
        current->showPageWithTag(tag);
    show();
}

void SRInspectorController::cut(Object* sender)
{
    if (SRInspectorProtocol* current = currentProtocol())
        current->cut(sender);
}

void SRInspectorController::paste(Object* sender)
{
    if (SRInspectorProtocol* current = currentProtocol())
        current->paste(sender);
}

// Registered as "delete:"; the method has another name because delete is a C++ keyword.
void SRInspectorController::deleteSelection(Object* sender)
{
    if (SRInspectorProtocol* current = currentProtocol())
        current->deleteSelection(sender);
}

void SRInspectorController::save(Object* sender)
{
    // The temporary reference lasts until the end of the statement, so the controller survives
    // even if saving leads to a call that clears formController_.
    sendIfAnswered(Ref<Object>(formController_).get(), Selector::existing("save:"), {Ref<Object>(sender)});
}

void SRInspectorController::revert(Object* sender)
{
    sendIfAnswered(Ref<Object>(formController_).get(), Selector::existing("revert:"), {Ref<Object>(sender)});
}

void SRInspectorController::setMinSize(Size size)
{
    if (mainWin_)
        mainWin_->setMinSize(size);
}
