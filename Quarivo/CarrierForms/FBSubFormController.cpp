/*
 * Runs the window of a sub-form by asking the parent for whatever it lacks. A weak link to the
 * parent's surface, set by initWithParentFormContentView, leads to the parent controller, and from
 * there to data access and model. powerup builds the content on the parent's editing context,
 * powerdown ends data mode, and shutdown also hides the window and has the carrier let go. Saves
 * and change notices travel up the same link. Once the parent surface is gone, powerup does
 * nothing and save answers false.
 */
#include "Quarivo/CarrierForms/FBSubFormController.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/CarrierForms/CarrierKindProtocols.h"
#include "Quarivo/CarrierForms/DataAccessController.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/CarrierForms/SubFormCarrier.h"

DEFINE_CLASS(FBSubFormController, FBFormController, );

FBSubFormController::FBSubFormController() = default;

FBSubFormController::~FBSubFormController() = default;

// The link is set last, so on a new controller parentController() still answers null while
// initWithSessionController runs. A parent that is no FBFormController gives a null session.
void FBSubFormController::initWithParentFormContentView(FBFormContentView& parentView)
{
    auto* parent = as<FBFormController>(formControllerOf(parentView));
    initWithSessionController(parent ? parent->sessionController() : nullptr);
    parentFormContentView_ = &parentView;
}

FBFormContentView* FBSubFormController::parentFormContentView() const { return parentFormContentView_.get(); }

// Looked up at each call instead of stored, so it follows the surface's present controller and is
// null once the surface is gone.
FBFormController* FBSubFormController::parentController() const
{
    FBFormContentView* parentView = parentFormContentView();
    return parentView ? as<FBFormController>(formControllerOf(*parentView)) : nullptr;
}

// With a sub-form inside a sub-form the call climbs from parent to parent until a controller
// answers with its own.
DataAccessController* FBSubFormController::dataAccessController() const
{
    FBFormController* parent = parentController();
    return parent ? parent->dataAccessController() : nullptr;
}

OVModel* FBSubFormController::fbmodel() const
{
    FBFormController* parent = parentController();
    return parent ? parent->fbmodel() : FBFormController::fbmodel();
}

void FBSubFormController::powerup()
{
    Ref<FBFormContentView> view = formContentView();
    Ref<FBFormContent> content = view ? view->formContent() : nullptr;
    DataAccessController* access = dataAccessController();
    // A second call ends here, so the content is not powered up and fetched twice.
    if (!content || content->isPoweredUp() || !access)
        return;
    Ref<FBSubFormController> keep(this);
    // The content needs the editing context before it can fetch. A hidden window skips the display
    // update.
    view->powerupWithEditingContext(access->editingContext());
    content->fetch();
    if (mainWin() && mainWin()->isVisible())
        content->updateForData();
}

void FBSubFormController::powerdown()
{
    if (!dataMode())
        return;
    Ref<FBSubFormController> keep(this);
    if (Window* window = mainWin())
        window->orderFront(nullptr);
    if (Ref<FBFormContent> content = formContent())
        content->powerdown();
    if (FBFormContentView* view = formContentView())
        view->setNeedsDisplay(true);
}

void FBSubFormController::shutdown()
{
    Ref<FBSubFormController> keep(this);
    FBFormContentView* parentView = parentFormContentView();
    FBFormContent* parentContent = parentView ? parentView->formContent() : nullptr;
    // The carrier is found and held before the content shuts down, so the last step does not
    // depend on what the shutdown leaves in place.
    Ref<ComponentCarrier> carrier(parentContent ? parentContent->subFormCarrierForSubFormController(this) : nullptr);
    if (Ref<FBFormContent> content = formContent())
        content->shutdown();
    // The window goes with the form that opened it.
    if (Window* window = mainWin())
        window->orderOut(nullptr);
    // Comes last because the carrier owns this controller; the reference taken at the top keeps
    // the object alive until the method returns.
    if (auto* subFormCarrier = as<SubFormCarrier>(carrier.get()))
        subFormCarrier->releaseFormController();
}

bool FBSubFormController::save()
{
    Ref<FBFormController> parent(parentController());
    if (!parent)
        return false;
    const bool saved = parent->save();
    // Copied whether or not the save succeeded, so after a failure this window still shows the
    // same mark as the parent.
    setDocumentEdited(parent->isDocumentEdited());
    return saved;
}

void FBSubFormController::formDidChange(Notification* notification)
{
    FBFormController::formDidChange(notification);
    // The same notification is passed on, so nested sub-forms carry it up through each enclosing
    // controller.
    if (Ref<FBFormController> parent = parentController())
        parent->formDidChange(notification);
}
