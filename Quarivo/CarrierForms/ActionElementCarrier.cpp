/*
 * Performs the action that a form control is connected to. The component's action connections
 * yield a receiver and selector name, from the one with the aspect "action", and the argument
 * values, from those with argument aspects. The call goes through the entity's OVAction of that
 * name if the receiver is a model object that has one, otherwise to a method registered under the
 * selector. After success the argument carriers are cleared; an exception is logged and shown in
 * an alert.
 */
#include "Quarivo/CarrierForms/ActionElementCarrier.h"

#include "Baserik/Logging/SRLog.h"
#include "Desivo/Components/UIComponent.h"
#include "Desivo/Connections/UIConnectionKinds.h"
#include "Entavo/Model/OVAction.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/AlertPanel.h"
#include "Quarivo/CarrierForms/CarrierKindProtocols.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"
#include "Quarivo/CarrierForms/FBFormContentView.h"
#include "Quarivo/FormViews/Quarivo.h"

DEFINE_CLASS(ActionElementCarrier, ElementCarrier, c.method("performActions:", &ActionElementCarrier::performActions););

namespace {

// If several connections have the aspect, the first in list order wins; those without an aspect
// are passed over.
UIConnection* firstWithAspect(const UIConnection::Connections& connections, const String& aspect)
{
    for (const Ref<UIConnection>& connection : connections)
        if (connection->aspect() && connection->aspect()->isEqual(&aspect))
            return connection.get();
    return nullptr;
}

// The argument values in the order of the aspects; the carriers that supplied one, to be emptied
// once the action succeeded.
struct ActionArguments {
    std::vector<Ref<Object>> values;
    std::vector<Ref<ControlCarrier>> suppliers;
};

ActionArguments collectActionArguments(const UIConnection::Connections& actions, FBFormContentView& view)
{
    ActionArguments arguments;
    Ref<Array> aspects = UIActionConnection::argumentAspectsForConnections(actions);
    for (const Ref<Object>& aspect : aspects->elements()) {
        UIConnection* connection = firstWithAspect(actions, *as<String>(aspect.get()));
        ControlCarrier* carrier = connection ? view.controlCarrierForControl(connection->target()) : nullptr;
        auto* source = dynamic_cast<UIValueConnectionTargetProtocol*>(carrier);
        Ref<Object> value = source ? source->valueForConnection(connection) : nullptr;
        // One value is pushed for each aspect, found or not, to keep the positions aligned: if the
        // second of three aspects has no source, the list is value, null marker, value.
        arguments.values.push_back(value ? value : Ref<Object>(Null::null()));
        // Having a clear method is the only condition, so a carrier whose value was nil is
        // recorded too.
        if (carrier && carrier->respondsToSelector(Selector("clear")))
            arguments.suppliers.emplace_back(carrier);
    }
    return arguments;
}

// Sends the registered operation with the arguments, nil for the null marker and for parameters
// beyond the list; false (logged) when the name is no selector or the receiver does not register it.
bool sendActionMessage(Object& receiver, const String& name, const std::vector<Ref<Object>>& values)
{
    std::optional<Selector> selector = Selector::existing(name.utf8());
    if (!selector) {
        SRLog("Unknown selector %@", &name);
        return false;
    }
    const Method* method = receiver.objectClass().method(*selector);
    if (!method) {
        SRLog("%@ does not respond to selector %@", receiver.description().get(), &name);
        return false;
    }
    // Sized by the method's parameters, not by the values: with two parameters, a third value is
    // dropped, and a single value leaves the second argument nil.
    std::vector<Ref<Object>> arguments(method->argumentTypes.size());
    for (size_t index = 0; index < arguments.size() && index < values.size(); ++index)
        if (!values[index]->isKindOf(Null::staticClass()))
            arguments[index] = values[index];
    receiver.perform(*selector, arguments);
    return true;
}

} // namespace

ActionElementCarrier::ActionElementCarrier() = default;

ActionElementCarrier::~ActionElementCarrier() = default;

void ActionElementCarrier::performActions(Object*)
{
    UIComponent* component = this->component();
    FBFormContentView* view = formContentView();
    if (!component || !view)
        return;
    UIConnection::Connections actions;
    // Argument connections are action connections too, so this one list serves both the search for
    // the receiver and the collecting of arguments.
    for (const Ref<UIConnection>& connection : component->connections())
        if (connection->isKindOf(UIActionConnection::staticClass()))
            actions.push_back(connection);
    UIConnection* action = firstWithAspect(actions, *"action"_s);
    ControlCarrier* target = action ? view->controlCarrierForControl(action->target()) : nullptr;
    // The cast of a nil target gives nil, so a missing connection, a missing carrier and a carrier
    // without this protocol all end at the selector test below.
    auto* answering = dynamic_cast<UIActionConnectionTargetProtocol*>(target);
    Ref<Object> receiver = answering ? answering->receiverForConnection(action) : nullptr;
    Ref<String> selectorName = answering ? answering->selectorForConnection(action) : nullptr;
    // Tested before the receiver, so when both are absent only the selector is logged.
    if (!selectorName) {
        SRLog("Unknown selector %@", selectorName.get());
        return;
    }
    if (!receiver) {
        SRLog("%@ does not respond to selector %@", receiver.get(), selectorName.get());
        return;
    }
    try {
        // Collected inside the try, so an exception raised while a carrier supplies its value is
        // reported like a failure of the action itself.
        ActionArguments arguments = collectActionArguments(actions, *view);
        auto* object = as<OVObject>(receiver.get());
        // An action of the entity takes precedence over a method of the same name.
        Ref<OVAction> entityAction = object && object->entity() ? object->entity()->findActionNamed(*selectorName) : nullptr;
        if (entityAction) {
            // The action gets the list with its null markers, whereas sendActionMessage turns them
            // into nil.
            entityAction->performActionOnObject(*object, Array::withElements(arguments.values).get());
            auto* groupCarrier = dynamic_cast<DisplayGroupCarrierProtocol*>(target);
            if (Object* group = groupCarrier ? groupCarrier->displayGroup() : nullptr) {
                // Both notices follow the action, so observers that read the display group on
                // either one see the state the action left.
                OVObserverCenter::notifyObserversObjectWillChange(group);
                OVObserverCenter::notifyObserversObjectDidChange(group);
            }
        } else if (!sendActionMessage(*receiver, *selectorName, arguments.values)) {
            // The reason has been logged already; returning here leaves the entered values in
            // their controls.
            return;
        }
        // An exception from the action skips this loop, so the input stays for another try. One
        // raised by clear itself also reaches the alert, although the action has been performed.
        for (const Ref<ControlCarrier>& supplier : arguments.suppliers)
            supplier->perform(Selector("clear"));
    } catch (const Exception& exception) {
        const String& reason = exception.reason();
        SRLog("An action of the form failed: %@", &reason);
        runAlertPanel(ProcessInfo::processInfo().processName().get(), &reason, Quarivo::text("Ok").get(), nullptr, nullptr);
    }
}
