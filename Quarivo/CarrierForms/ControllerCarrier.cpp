/*
 * Represents a controller description inside a form. In design mode it shows the description's
 * title with an icon and writes a typed title back. In data mode power-up makes an instance of the
 * class the description names, awakeFromSleep hands it the session and wakes it, and window, page
 * and refetch events as well as action connections are passed to that instance. Both ways of
 * powering down end in releaseInstance, after which controller_ stays null until the next
 * power-up.
 */
#include "Quarivo/CarrierForms/ControllerCarrier.h"

#include "Desivo/Connections/UIConnection.h"
#include "Desivo/Controllers/UIController.h"
#include "Facetta/Markup/GSMarkupMessaging.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Events/Event.h"
#include "Quarivo/CarrierForms/FBFormContent.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/FormWindows/NativeSuperController.h"
#include "Quarivo/Sessions/FBSessionController.h"

DEFINE_NOTIFICATION_NAME(ControllerCarrierDoubleClickedNotification);

DEFINE_CLASS(ControllerCarrier, ComponentCarrier,
    c.adopts<ControlTextEditingDelegate>();
    c.adopts<UIOutletConnectionOwnerProtocol>();
    c.adopts<UIActionConnectionTargetProtocol>();
    c.adopts<UIDragHandlerConnectionTargetProtocol>();
    c.method("pageDidBecomeKey", &ControllerCarrier::pageDidBecomeKey);
    c.method("pageDidResignKey", &ControllerCarrier::pageDidResignKey);
    c.method("updateAfterRefetch", &ControllerCarrier::updateAfterRefetch););
DEFINE_CLASS(FilesOwnerCarrier, ControllerCarrier, );

ControllerCarrier::ControllerCarrier() = default;

ControllerCarrier::~ControllerCarrier() = default;

void ControllerCarrier::initWithController(UIController& controller)
{
    setControl(&controller);
    setFrame(CarrierIcon::carrierFrame(controllerImage(), 40, 20));
}

Image* ControllerCarrier::controllerImage()
{
    static const Ref<Image> image = Quarivo::tiffImageNamed("Controller");
    return image.get();
}

const Class* ControllerCarrier::controllerClassNamed(const String& name)
{
    // The lookup by name is not limited to form controllers, so a class counts only if it has a
    // factory and descends from NativeSuperController. The null test has to come first because the
    // other two are calls on the class found.
    const Class* found = Class::named(name.utf8());
    if (!found || !found->hasFactory() || !found->isSubclassOf(NativeSuperController::staticClass()))
        return nullptr;
    return found;
}

UIController* ControllerCarrier::controller() const { return as<UIController>(control()); }

Ref<Array> ControllerCarrier::aspects() const
{
    UIController* description = controller();
    // Without a description the answer is an empty array, whereas outletsForMask answers null in
    // that case.
    return description ? Array::withElements(description->outlets().elements()) : Array::array();
}

Ref<Array> ControllerCarrier::outletsForMask(uint32_t mask, const String*, const String*)
{
    UIController* description = controller();
    if (!(mask & UIConnection::actionMask) || !description)
        return nullptr;
    return Array::withElements(description->actions().elements());
}

void ControllerCarrier::setSessionController(Object* sessionController) { sessionController_ = sessionController; }

FBSessionController* ControllerCarrier::sessionController() const { return as<FBSessionController>(sessionController_.get()); }

void ControllerCarrier::powerupWithEditingContext(OVEditingContext*)
{
    UIController* description = controller();
    Ref<String> className = description ? description->controllerClassName() : nullptr;
    if (!className || !className->length())
        return;
    const Class* controllerClass = controllerClassNamed(*className);
    // A refused class name stores null, so the carrier then has no instance to wake or to aim
    // actions at.
    controller_ = controllerClass ? controllerClass->createInstance() : nullptr;
}

void ControllerCarrier::powerdown()
{
    ComponentCarrier::powerdown();
    releaseInstance();
}

void ControllerCarrier::powerdownForDesignMode()
{
    ComponentCarrier::powerdownForDesignMode();
    releaseInstance();
}

void ControllerCarrier::releaseInstance()
{
    // Moving the reference out empties controller_ before anything is sent, so controllerObject()
    // already answers null while the instance handles "powerdown", and a nested or second call
    // returns at the test below. The local reference keeps the instance alive to the end of the
    // method.
    Ref<Object> instance = std::move(controller_);
    if (!instance)
        return;
    // Unregistered before the message, so that notifications posted during its "powerdown" no
    // longer reach it.
    NotificationCenter::defaultCenter().removeObserver(instance.get());
    sendIfAnswered(instance.get(), Selector::existing("powerdown"));
}

void ControllerCarrier::awakeFromSleep()
{
    // The local reference keeps the instance alive through its own wake-up, even if that leads to
    // a power-down which empties controller_. The session is set first so that awakeFromSleep can
    // already use it.
    Ref<Object> instance = controller_;
    if (auto* business = as<NativeSuperController>(instance.get()))
        business->setSessionController(sessionController());
    sendIfAnswered(instance.get(), Selector::existing("awakeFromSleep"));
}

void ControllerCarrier::updateAfterRefetch() { sendIfAnswered(controller_.get(), Selector::existing("updateAfterRefetch")); }

void ControllerCarrier::windowDidBecomeKey() { sendIfAnswered(controller_.get(), Selector::existing("windowDidBecomeKey")); }

void ControllerCarrier::pageDidBecomeKey() { sendIfAnswered(controller_.get(), Selector::existing("pageDidBecomeKey")); }

void ControllerCarrier::pageDidResignKey() { sendIfAnswered(controller_.get(), Selector::existing("pageDidResignKey")); }

Ref<Object> ControllerCarrier::receiverForConnection(UIConnection* connection)
{
    // Answers one half of a receiver and selector pair; selectorForConnection gives the other.
    // Both apply the same isActionConnection test, so another kind of connection gets null from
    // each. An action connection with the outlet "recalculate" yields the instance here and the
    // name "recalculate" there.
    return isActionConnection(connection) ? controller_ : nullptr;
}

Ref<String> ControllerCarrier::selectorForConnection(UIConnection* connection)
{
    return isActionConnection(connection) ? Ref<String>(connection->outlet()) : nullptr;
}

void ControllerCarrier::mouseDown(Event* event)
{
    // The notification goes out before the inherited click handling, which runs with or without
    // Shift. "className" is absent from the user info when the description has no class name, so
    // observers must expect that.
    if (event && (event->modifierFlags() & ShiftKeyMask)) {
        UIController* description = controller();
        auto userInfo = MutableDictionary::dictionary();
        if (Ref<String> className = description ? description->controllerClassName() : nullptr)
            userInfo->setObjectForKey(className.get(), "className");
        NotificationCenter::defaultCenter().postNotificationName(ControllerCarrierDoubleClickedNotification, this, userInfo.get());
    }
    ComponentCarrier::mouseDown(event);
}

void ControllerCarrier::updateForDesign()
{
    icon_.install(*this, controllerImage(), true, this);
    UIController* description = controller();
    String* title = description ? description->title() : nullptr;
    icon_.showTitle(*this, title ? *title : *"Untitled"_s);
}

void ControllerCarrier::controlTextDidEndEditing(Notification*)
{
    UIController* description = controller();
    // Editing is ended on the icon even when there is no description. A null result gives nothing
    // to store: the description stays as it is and no notification is posted.
    Ref<String> title = icon_.endTitleEditing(description ? description->title() : nullptr);
    if (!description || !title)
        return;
    description->setTitle(title.get());
    NotificationCenter::defaultCenter().postNotificationName(FBComponentDidChangeNotification, description);
}

FilesOwnerCarrier::FilesOwnerCarrier() = default;

FilesOwnerCarrier::~FilesOwnerCarrier() = default;

void FilesOwnerCarrier::updateForDesign()
{
    // The base version is not called: the title shown is a constant, whatever title the
    // description has.
    icon().install(*this, controllerImage(), false, this);
    icon().showTitle(*this, *"File's Owner"_s);
}
