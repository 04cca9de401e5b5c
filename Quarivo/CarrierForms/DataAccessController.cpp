/*
 * Ties one form controller to an editing context on the session's model. initWithFormController
 * creates the context and subscribes the form controller to its change, save and invalidation
 * notifications. Of the commands, fetch goes to the form's content, while save and revert work on
 * the context itself. shutdown ends both the subscriptions and the context; the destructor runs it
 * too, so an earlier call is optional.
 */
#include "Quarivo/CarrierForms/DataAccessController.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Gui/Application/AlertPanel.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormController.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/Sessions/FBSessionController.h"

// The registered names end in a colon because each command takes one argument, the sender.
DEFINE_CLASS(DataAccessController, Object,
    c.method("fetch:", &DataAccessController::fetch);
    c.method("save:", &DataAccessController::save);
    c.method("revert:", &DataAccessController::revert););

DataAccessController::DataAccessController() = default;

DataAccessController::~DataAccessController() { shutdown(); }

Ref<DataAccessController> DataAccessController::initWithFormController(FBFormController& formController)
{
    FBSessionController* session = formController.sessionController();
    OVModel* model = session ? session->fbmodel() : nullptr;
    if (!model)
        return nullptr;
    // The connection dictionary and the session name are set on the model before the context is
    // created, so the context starts from a model that already has them.
    if (Ref<Dictionary> dictionary = session->connectionDictionary())
        model->setConnectionDictionary(*dictionary);
    if (Ref<String> title = formController.title())
        model->setSessionName(title.get());
    Ref<OVEditingContext> context = OVEditingContext::createEditingContextForModel(model);
    if (!context)
        return nullptr;
    context->setAccesslevel(formController.accesslevel());
    auto controller = make<DataAccessController>();
    controller->formController_ = &formController;
    controller->editingContext_ = context;
    using Handler = void (FBFormController::*)(Notification*);
    const std::pair<const Key*, Handler> handlers[] = {{&OVObjectsChangedInStoreNotification, &FBFormController::storeDidChange},
        {&OVEditingContextDidSaveChangesNotification, &FBFormController::storeDidSave},
        {&OVInvalidatedAllObjectsInStoreNotification, &FBFormController::storeDidRevert}};
    // The form controller owns this object, which owns the tokens, so a strong capture in the
    // handlers would close a cycle and keep them all alive. Each handler takes a strong reference
    // only while it runs.
    WeakRef<FBFormController> weakController(&formController);
    for (const auto& [name, handler] : handlers)
        controller->observations_.push_back(NotificationCenter::defaultCenter().observe(name, context.get(), [weakController, handler](Notification& notification) {
            if (Ref<FBFormController> listener = weakController.strong())
                (listener.get()->*handler)(&notification);
        }));
    return controller;
}

FBFormController* DataAccessController::formController() const { return formController_.get(); }

void DataAccessController::fetch(Object*)
{
    Ref<FBFormController> controller = formController_.strong();
    if (FBFormContent* content = controller ? controller->formContent() : nullptr)
        content->fetch();
}

bool DataAccessController::save(Object*)
{
    // After shutdown there is no context, and false tells the caller that nothing was saved.
    if (!editingContext_)
        return false;
    try {
        editingContext_->saveChanges();
        return true;
    } catch (const Exception& exception) {
        const String& reason = exception.reason();
        SRLog("The form's save failed: %@", &reason);
        runAlertPanel(ProcessInfo::processInfo().processName().get(), &reason, Quarivo::text("Ok").get(), nullptr, nullptr);
        return false;
    }
}

void DataAccessController::revert(Object*)
{
    if (editingContext_)
        editingContext_->refetch();
}

void DataAccessController::shutdown()
{
    // The subscriptions go first, so nothing the context posts while shutting down reaches the
    // form controller. The context is then moved out of the member, which leaves a second call
    // nothing to do.
    observations_.clear();
    if (Ref<OVEditingContext> context = std::move(editingContext_))
        context->shutdown();
}
