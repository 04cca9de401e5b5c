// The carrier form window's controller: creation, showing a form, modes, saving and edit tracking.
// Its window delegate operations, the "PlugIn" submenu and the tools are in FBFormControllerWindow.cpp.

#include "Quarivo/CarrierForms/FBFormController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLog.h"
#include "Desivo/DisplayGroups/UIDisplayGroup.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Gui/Windows/Screen.h"
#include "Quarivo/CarrierForms/CarrierKindProtocols.h"
#include "Quarivo/CarrierForms/DataAccessController.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/CarrierForms/FBFormWindow.h"

#include <cmath>

// The strings are the names under which the methods are found at run time. The palette and
// inspector names must match those in plugInMenu, and "enableResizeHandling" the one showMainWin
// performs after a delay.
DEFINE_CLASS(FBFormController, FBWindowController,
    c.adopts<TabViewElementInspectorBoxesProtocol>();
    c.method("initWithSessionController:", &FBFormController::initWithSessionController);
    c.method("setForm:", &FBFormController::setForm);
    c.method("form", &FBFormController::form);
    c.method("postponeSettingOfForm", &FBFormController::postponeSettingOfForm);
    c.method("setAccesslevel:", &FBFormController::setAccesslevel);
    c.keyAccessor("accesslevel", &FBFormController::accesslevel);
    c.method("setHasFilesOwner:", &FBFormController::setHasFilesOwner);
    c.keyAccessor("hasChanges", &FBFormController::hasChanges);
    c.keyAccessor("designMode", &FBFormController::designMode);
    c.keyAccessor("dataMode", &FBFormController::dataMode);
    c.method("powerup", &FBFormController::powerup);
    c.method("powerdownForDesignMode", &FBFormController::powerdownForDesignMode);
    c.method("toggleMode:", &FBFormController::toggleMode);
    c.method("revert:", &FBFormController::revert);
    c.method("modelDidSave", &FBFormController::modelDidSave);
    c.method("formDidChange:", &FBFormController::formDidChange);
    c.method("storeDidChange:", &FBFormController::storeDidChange);
    c.method("storeDidSave:", &FBFormController::storeDidSave);
    c.method("storeDidRevert:", &FBFormController::storeDidRevert);
    c.method("generateMarkup:", &FBFormController::generateMarkup);
    c.method("showPropertyList:", &FBFormController::showPropertyList);
    c.method("showPalette:", &FBFormController::showPalette);
    c.method("showAttributes:", &FBFormController::showAttributes);
    c.method("showConnections:", &FBFormController::showConnections);
    c.method("showColumns:", &FBFormController::showColumns);
    c.method("enableResizeHandling", &FBFormController::enableResizeHandling););

FBFormController::FBFormController() = default;

// A delayed enableResizeHandling from showMainWin may still be pending if the controller goes
// within that tenth of a second; it must not reach a destroyed object.
FBFormController::~FBFormController() { cancelPreviousPerformRequestsWithTarget(*this); }

void FBFormController::initWithSessionController(FBSessionController* sessionController)
{
    auto window = make<FBFormWindow>(makeRect(100, 100, 300, 200), TitledWindowMask | ClosableWindowMask | MiniaturizableWindowMask | ResizableWindowMask);
    // The controller owns the window by reference, so closing must not release it a second time.
    window->setReleasedWhenClosed(false);
    // Called by hand, because the window is made in code and no nib loading does it.
    window->awakeFromNib();
    setMainWin(window.get());
    positionWindow();
    sessionController_ = sessionController;
    window->setMinSize(makeSize(235, 100));
}

// Width and height are limited separately, so proportions may change: with 1440 by 850 visible, a
// stored 2000 by 500 opens at 1440 by 500. One bad side discards both, so 0 by 400 becomes 300 by
// 200. Without a screen the size is not limited.
Size FBFormController::openingContentSize(Size storedSize, unsigned styleMask)
{
    const bool usable = std::isfinite(storedSize.width) && std::isfinite(storedSize.height) && storedSize.width > 0 && storedSize.height > 0;
    Size size = usable ? storedSize : makeSize(300, 200);
    if (Ref<Screen> screen = Screen::mainScreen()) {
        // The visible frame is turned into a content size first, so that the title bar and borders
        // still fit on the screen.
        const Size visible = Window::contentRectForFrameRect(screen->visibleFrame(), styleMask).size;
        size.width = std::min(size.width, visible.width);
        size.height = std::min(size.height, visible.height);
    }
    return size;
}

void FBFormController::setForm(UIForm* form)
{
    // The observation of the former form ends before anything else changes, so its notifications
    // can't mark this window edited. With a null form no new one is made.
    formChangeObservation_.reset();
    Ref<FBFormWindow> window = formWindow();
    if (window && form) {
        // With the delegate detached, setting the size doesn't reach windowDidResize. Once resize
        // handling is on, that would write the new size into the former form, which the content
        // still holds here, and mark it edited. The local reference keeps the delegate alive while
        // the window doesn't point to it.
        Ref<Object> delegate(window->delegate());
        window->setDelegate(nullptr);
        window->setContentSize(openingContentSize(form->size(), window->styleMask()));
        window->setDelegate(delegate.get());
    }
    if (Ref<FBFormContent> content = formContent())
        content->setForm(form);
    // Only notifications posted with this very form as their object arrive, so changes to forms in
    // other windows don't mark this one.
    if (form)
        formChangeObservation_ = NotificationCenter::defaultCenter().observe(
            &FBFormDidChangeNotification, form, [this](Notification& notification) { formDidChange(&notification); });
}

UIForm* FBFormController::form() const
{
    FBFormContent* content = formContent();
    return content ? content->form() : nullptr;
}

// Null when there is no main window or it is of another class. The accessors below pass that null
// on, so callers check only the last result.
FBFormWindow* FBFormController::formWindow() const { return as<FBFormWindow>(mainWin()); }

FBFormContentView* FBFormController::formContentView() const
{
    FBFormWindow* window = formWindow();
    return window ? window->formContentView() : nullptr;
}

FBFormContent* FBFormController::formContent() const
{
    FBFormContentView* view = formContentView();
    return view ? view->formContent() : nullptr;
}

OVModel* FBFormController::fbmodel() const
{
    FBSessionController* session = sessionController();
    return session ? session->fbmodel() : nullptr;
}

// Without a window, view or content this answers NO, which makes designMode YES; powerdown then
// returns at once.
bool FBFormController::dataMode() const
{
    FBFormContent* content = formContent();
    return content && content->isPoweredUp();
}

void FBFormController::powerup()
{
    // A second call in data mode would replace the data access controller whose context the
    // carriers are using.
    if (!designMode())
        return;
    // The calls below run code outside this class that could drop the last other reference to the
    // controller; this one holds it until the method returns. The other methods that begin this
    // way do so for the same reason.
    Ref<FBFormController> keep(this);
    SRLog("switch to data mode");
    // Made before the carriers are powered up, since its editing context is what they are powered
    // up over.
    accessController_ = DataAccessController::initWithFormController(*this);
    Ref<FBFormContentView> view = formContentView();
    if (!view)
        return;
    view->powerupWithEditingContext(accessController_ ? accessController_->editingContext() : nullptr);
    Ref<FBFormContent> content = view->formContent();
    if (!content)
        return;
    content->fetch();
    // When showMainWin calls this for a window not yet on screen, the update is left to
    // windowDidBecomeKey, which does it in data mode.
    if (mainWin() && mainWin()->isVisible())
        content->updateForData();
}

void FBFormController::powerdownForDesignMode()
{
    if (!dataMode())
        return;
    Ref<FBFormController> keep(this);
    if (Window* window = mainWin())
        window->orderFront(nullptr);
    // The content lets go of its carriers' data first; only then may the data access controller
    // that owns the context be shut down.
    if (Ref<FBFormContent> content = formContent())
        content->powerdownForDesignMode();
    dropAccessController();
    if (FBFormContentView* view = formContentView())
        view->setNeedsDisplay(true);
}

void FBFormController::powerdown()
{
    if (!dataMode())
        return;
    Ref<FBFormController> keep(this);
    if (Ref<FBFormContent> content = formContent())
        content->powerdown();
    dropAccessController();
}

void FBFormController::dropAccessController()
{
    // Moving the reference out empties the member before the shutdown, so code called from there
    // finds no data access controller, and a nested call does nothing.
    if (Ref<DataAccessController> controller = std::move(accessController_))
        controller->shutdown();
}

void FBFormController::shutdown()
{
    Ref<FBFormController> keep(this);
    // Data mode has to end while the content can still be reached through the window, so the base
    // class shuts down last.
    powerdown();
    if (Ref<FBFormContent> content = formContent())
        content->shutdown();
    FBWindowController::shutdown();
}

void FBFormController::toggleMode(Object* sender)
{
    if (auto* session = dynamic_cast<FBFormControllerSessionProtocol*>(sessionController()))
        session->toggleMode(sender);
}

bool FBFormController::save()
{
    SRLog("FBFormCOntroller save");
    Ref<FBFormController> keep(this);
    try {
        // Design mode without a session counts as a failed save. Data mode without a data access
        // controller counts as a successful one, since there is nothing to save.
        if (designMode()) {
            Ref<FBSessionController> session = sessionController();
            return session && session->save();
        }
        return !accessController_ || accessController_->save(this);
    } catch (const Exception& exception) {
        SRErrorManager::outputMessage(exception.reason());
        return false;
    }
}

void FBFormController::revert(Object* sender)
{
    Ref<FBFormController> keep(this);
    // Taking first responder status from the field being edited ends its editing before the values
    // are replaced, so a half-typed entry isn't applied over the reverted ones.
    if (Window* window = mainWin())
        window->makeFirstResponder(nullptr);
    if (designMode()) {
        if (Ref<FBSessionController> session = sessionController())
            session->revertAction(this);
        return;
    }
    if (accessController_)
        accessController_->revert(sender);
    // The carriers still show the old values after the data access controller has reverted, so
    // they are updated last.
    if (Ref<FBFormContent> content = formContent())
        content->updateAfterRefetch();
}

Ref<String> FBFormController::title() const
{
    UIForm* form = this->form();
    Ref<String> fullname = form ? form->fullname() : nullptr;
    // An empty name is treated as none, and updateTitle then leaves the window's present title
    // alone.
    return fullname && fullname->length() ? fullname : nullptr;
}

void FBFormController::updateTitle()
{
    if (Ref<String> title = this->title())
        setTitle(*title);
}

// Forms nested in sub-forms and tab pages are reached through their carriers; a carrier that
// doesn't adopt the nested form protocol is passed over.
void FBFormController::tellNestedFormsModelDidSave()
{
    FBFormContent* content = formContent();
    if (!content)
        return;
    for (const Ref<ComponentCarrier>& carrier : content->subFormCarriers())
        if (auto* nested = dynamic_cast<NestedFormCarrierProtocol*>(carrier.get()))
            nested->modelDidSave();
    for (const Ref<ElementCarrier>& carrier : content->tabViewCarriers())
        if (auto* nested = dynamic_cast<NestedFormCarrierProtocol*>(carrier.get()))
            nested->modelDidSave();
}

void FBFormController::modelDidSave()
{
    SRLog("modelDidSave %@", this);
    tellNestedFormsModelDidSave();
    setDocumentEdited(false);
    // A save may follow a change of the form's name, so the title is read again.
    updateTitle();
}

void FBFormController::formDidChange(Notification*)
{
    SRLog("formDidChange designMode %d", designMode());
    // In data mode the form description isn't being edited, so nothing is marked; edits to the
    // data mark the window through storeDidChange instead.
    if (dataMode()) {
        SRLog("formDidChange should not be called in dataMode");
        return;
    }
    setDocumentEdited(true);
    if (UIForm* form = this->form())
        form->setFormEdited(true);
    if (FBSessionController* session = sessionController())
        session->setFormsEdited(true);
}

// Marks the window alone: data has changed, not the form description, so neither the form nor the
// session is told.
void FBFormController::storeDidChange(Notification*) { setDocumentEdited(true); }

void FBFormController::storeDidSave(Notification*)
{
    tellNestedFormsModelDidSave();
    setDocumentEdited(false);
}

void FBFormController::storeDidRevert(Notification*) { setDocumentEdited(false); }

void FBFormController::postFormDidChangeNotification()
{
    // Posting with the form as object brings the notification back to this controller through the
    // observation made in setForm, so formDidChange does the marking.
    NotificationCenter::defaultCenter().postNotificationName(FBFormDidChangeNotification, form());
}

// A box suits an entity if it is anchored at that entity or at one it inherits from. If Manager
// inherits from Employee, asking for Manager offers boxes of both, while asking for Employee
// leaves out those of Manager. An unknown entity name or a missing session gives an empty array,
// not null.
Ref<Array> FBFormController::availableBoxesForEntityName(const String* entityName)
{
    auto boxes = MutableArray::array();
    FBSessionController* session = sessionController();
    OVModel* model = fbmodel();
    Ref<OVEntity> entity = model && entityName ? model->entityNamed(*entityName) : nullptr;
    if (!session || !entity)
        return boxes;
    auto accepted = MutableArray::array();
    for (OVEntity* each : entity->superEntitiesIncludingSelf())
        accepted->addObject(each->name().get());
    for (const auto& [identifier, value] : session->boxDic()) {
        // Entries that aren't forms, and boxes without an anchor display group or entity name, are
        // skipped.
        auto* box = as<UIForm>(value.get());
        UIDisplayGroup* anchor = box ? box->anchorDisplayGroup() : nullptr;
        if (anchor && anchor->entityName() && accepted->containsObject(anchor->entityName()))
            boxes->addObject(box);
    }
    return sortedArrayUsingSortOrderings(*boxes, Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"name"_s, true)}).get());
}
