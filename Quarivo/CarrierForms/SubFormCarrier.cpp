/*
 * Represents a subform on its parent form as a titled icon and runs the controller that opens it.
 * The controller is made on demand by showSubForm, reached by double-clicking the icon or through
 * an "open" action connection. From then on the carrier passes mode changes, fetches and saves on
 * to the controller or its form content; before that, those calls find no controller and do
 * nothing for the subform. Releasing the controller returns the carrier to that first state, so
 * the next showSubForm makes a new one.
 */
#include "Quarivo/CarrierForms/SubFormCarrier.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Desivo/Connections/UIConnection.h"
#include "Desivo/Controllers/UISubForm.h"
#include "Desivo/Forms/UIForm.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Images/Image.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/CarrierForms/FBFormWindow.h"
#include "Quarivo/CarrierForms/FBSubFormController.h"
#include "Quarivo/FormViews/FormImageViews.h"
#include "Quarivo/FormViews/Quarivo.h"

// The method is registered under the name that selectorForConnection returns and the icon's double
// action uses; all three must stay the same.
DEFINE_CLASS(SubFormCarrier, ComponentCarrier,
    c.adopts<ControlTextEditingDelegate>();
    c.adopts<UISubFormConnectionOwnerProtocol>();
    c.adopts<UIActionConnectionTargetProtocol>();
    c.method("showSubForm", &SubFormCarrier::showSubForm););

SubFormCarrier::SubFormCarrier() = default;

SubFormCarrier::~SubFormCarrier() = default;

Image* SubFormCarrier::subFormImage()
{
    // Loaded on the first call and then shared by all subform carriers.
    static const Ref<Image> image = Quarivo::tiffImageNamed("SubForm");
    return image.get();
}

void SubFormCarrier::initWithSubForm(UISubForm& subForm)
{
    setControl(&subForm);
    setFrame(CarrierIcon::carrierFrame(subFormImage(), 40, 20));
}

UISubForm* SubFormCarrier::subForm() const { return as<UISubForm>(control()); }

void SubFormCarrier::setFormContent(FBFormContent* content) { formContent_ = content; }

// In data mode the carrier is off the surface: the content that holds it knows the surface.
FBFormContentView* SubFormCarrier::parentFormContentView() const
{
    FBFormContent* content = formContent_.get();
    FBFormContentView* view = content ? content->formContentView() : nullptr;
    // The content's view is preferred; without a content, or when it has no view, the carrier's
    // own formContentView is the fallback.
    return view ? view : formContentView();
}

FBFormController* SubFormCarrier::formController() const
{
    FBFormContentView* view = parentFormContentView();
    return view ? as<FBFormController>(formControllerOf(*view)) : nullptr;
}

Object* SubFormCarrier::subFormController() const { return subFormController_.get(); }

FBFormContentView* SubFormCarrier::subFormContentView() const { return subFormController_ ? subFormController_->formContentView() : nullptr; }

Object* SubFormCarrier::filesOwner() const
{
    // Null at any link of the chain, from controller to content, gives a null owner.
    FBFormContent* content = subFormController_ ? subFormController_->formContent() : nullptr;
    return content ? content->filesOwner() : nullptr;
}

void SubFormCarrier::createFormController()
{
    FBFormContentView* parentView = parentFormContentView();
    UISubForm* description = subForm();
    // An existing controller is kept, so repeated calls do not replace it. A missing parent view
    // or description means that nothing is made, and a later call can try again.
    if (subFormController_ || !parentView || !description)
        return;
    subFormController_ = make<FBSubFormController>();
    // The parent view has to be set before the session controller is asked for below, because the
    // new controller learns its surroundings from it.
    subFormController_->initWithParentFormContentView(*parentView);
    UIForm* form = description->form();
    // A non-empty identifier takes precedence over the form held by the description, and there is
    // no falling back to that form when the lookup fails. An empty identifier counts as none.
    if (String* identifier = description->formIdentifier(); identifier && identifier->length() > 0) {
        FBSessionController* session = subFormController_->sessionController();
        form = session ? session->formWithIdentifier(*identifier) : nullptr;
        if (!form) {
            SRErrorManager::outputMessage(*String::format("No access to form with identifier %@", identifier));
            return;
        }
    }
    subFormController_->setForm(form);
}

void SubFormCarrier::showSubForm()
{
    // Showing the window can run other code, so local references hold both the carrier and its
    // controller until the call returns.
    Ref<SubFormCarrier> keep(this);
    createFormController();
    if (Ref<FBSubFormController> controller = subFormController_)
        controller->showMainWin();
}

void SubFormCarrier::releaseFormController() { subFormController_ = nullptr; }

void SubFormCarrier::powerupWithEditingContext(OVEditingContext*)
{
    // A subform that has not been opened has no controller and is not powered up here.
    if (Ref<FBSubFormController> controller = subFormController_)
        controller->powerup();
}

void SubFormCarrier::powerdown()
{
    // The subform's content is powered down before the carrier itself, and the local reference
    // holds it during the call.
    if (Ref<FBFormContent> content = subFormController_ ? subFormController_->formContent() : nullptr)
        content->powerdown();
    ComponentCarrier::powerdown();
}

void SubFormCarrier::powerdownForDesignMode()
{
    // The same order as in powerdown: the content first, then the carrier.
    if (Ref<FBFormContent> content = subFormController_ ? subFormController_->formContent() : nullptr)
        content->powerdownForDesignMode();
    ComponentCarrier::powerdownForDesignMode();
}

void SubFormCarrier::shutdown()
{
    if (Ref<FBSubFormController> controller = subFormController_)
        controller->shutdown();
}

void SubFormCarrier::fetch()
{
    // The fetch goes to the form content, so a controller without content is passed over as well.
    if (Ref<FBFormContent> content = subFormController_ ? subFormController_->formContent() : nullptr)
        content->fetch();
}

void SubFormCarrier::modelDidSave()
{
    if (Ref<FBSubFormController> controller = subFormController_)
        controller->modelDidSave();
}

bool SubFormCarrier::opensSubForm(UIConnection* connection) const
{
    // Both receiverForConnection and selectorForConnection ask this one test, so a connection gets
    // either a receiver with its selector or neither.
    return isActionConnection(connection) && connectionOutletIs(connection, "open");
}

Ref<Array> SubFormCarrier::outletsForMask(uint32_t mask, const String*, const String*)
{
    // The outlet is offered for action connections only; other masks give null.
    return mask & UIConnection::actionMask ? Array::withObjects({"open"_s}) : nullptr;
}

Ref<Object> SubFormCarrier::receiverForConnection(UIConnection* connection)
{
    return opensSubForm(connection) ? Ref<Object>(this) : nullptr;
}

Ref<String> SubFormCarrier::selectorForConnection(UIConnection* connection)
{
    return opensSubForm(connection) ? "showSubForm"_s : nullptr;
}

void SubFormCarrier::updateForDesign()
{
    // Has to be read before install, after which the image view exists. The target and double
    // action are thus set once, at the first layout.
    const bool first = !icon_.imageView();
    icon_.install(*this, subFormImage(), true, this);
    if (first) {
        icon_.imageView()->setTarget(this);
        icon_.imageView()->setDoubleAction(Selector("showSubForm"));
    }
    UISubForm* description = subForm();
    String* title = description ? description->title() : nullptr;
    icon_.showTitle(*this, title ? *title : *"Untitled"_s);
}

void SubFormCarrier::controlTextDidEndEditing(Notification*)
{
    UISubForm* description = subForm();
    Ref<String> title = icon_.endTitleEditing(description ? description->title() : nullptr);
    // A null title means there is nothing to store, so no change is announced either.
    if (!description || !title)
        return;
    description->setTitle(title.get());
    // Posted after the title is stored, so that observers reading the description find the new
    // one.
    NotificationCenter::defaultCenter().postNotificationName(FBComponentDidChangeNotification, description);
}

Ref<ComponentCarrier> makeSubFormCarrier(UISubForm& subForm)
{
    auto carrier = make<SubFormCarrier>();
    // The carrier is default-constructed, so it has no subform and no icon-sized frame until this
    // call.
    carrier->initWithSubForm(subForm);
    return carrier;
}
