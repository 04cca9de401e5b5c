/*
 * Carries out an action that the markup describes by source, target, name and arguments.
 * initWithContents resolves these once and gives the connector to the control's tag; each
 * performAction then reads the argument values afresh through dispatch. The call is tried as an
 * entity action of the receiver first, then as a display group operation, then as a registered
 * selector, and the first that fits ends the search. Source, target and providers are held weakly,
 * so with the target gone the action does nothing.
 */
#include "Facetta/Connectors/GSMarkupActionConnector.h"

#include "Appterra/Desktop/Controls/TextFieldOutlets.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Desivo/DisplayGroups/UIDisplayGroupExtension.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVAction.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/TextField.h"

#include <algorithm>
#include <string>

DEFINE_CLASS(GSMarkupActionConnector, GSMarkupConnector,
    c.method("performAction", &GSMarkupActionConnector::performAction);
    c.keyAccessor("isDoubleAction", &GSMarkupActionConnector::isDoubleAction);
    c.keyAccessor("isDoubleActionAsNumber", &GSMarkupActionConnector::isDoubleActionAsNumber););

namespace {

// Decides in dispatch whether the group itself or its selected object receives the action. Names
// are compared whole, colon included: "insertObject:" is found, "insertObject" is not.
bool isDisplayGroupOperation(const String& operation)
{
    static constexpr const char* operations[] = {"insert", "insertObject:", "insertObjects:", "delete", "selectNext", "selectPrevious", "fetch"};
    return std::any_of(std::begin(operations), std::end(operations), [&](const char* name) { return operation.isEqualToASCII(name); });
}

// The display group outlet of a provider's outlet name: the group's own values may be named
// without their "@".
Ref<String> displayGroupOutletForProvider(const String& outlet)
{
    // "count" becomes "@count" here, while an outlet not in the list, or one already written with
    // its "@", goes through unchanged.
    static constexpr const char* ownOutlets[] = {"count", "selectedIndex", "isDeleteEnabled", "selectedObject", "selectedObjects"};
    for (const char* name : ownOutlets)
        if (outlet.isEqualToASCII(name))
            return String::withUTF8(std::string("@") + name);
    // Hands back the same string, not a copy; const is cast away only so that a Ref can hold it.
    return Ref<String>(const_cast<String*>(&outlet));
}

} // namespace

GSMarkupActionConnector::GSMarkupActionConnector() = default;
GSMarkupActionConnector::~GSMarkupActionConnector() = default;

Ref<Number> GSMarkupActionConnector::isDoubleActionAsNumber() const
{
    return doubleAction_ ? Number::numberWithInt(1) : nullptr;
}

bool GSMarkupActionConnector::initWithContents(const GSMarkupElement& element, GSMarkupCarrier& carrier)
{
    GSMarkupConnector::initWithContents(element, carrier);
    Object* source = platformObjectForAttribute("source", carrier);
    Object* target = platformObjectForAttribute("target", carrier);
    String* action = attribute("action");
    if (!action) {
        // Read only when "action" is missing, so an element that has both is a single action.
        action = attribute("doubleaction");
        doubleAction_ = action != nullptr;
    }
    // On an incomplete element target_ stays empty, and dispatch then returns before it touches
    // the null action_.
    if (!source || !target || !action)
        return false;
    source_ = source;
    target_ = target;
    action_ = String::withCharacters(action->characters());
    // Has to follow the assignment of action_, whose colons it counts.
    collectProviders(carrier, *source);
    // The control's tag keeps the connector; any other source gets no action.
    if (auto* tag = as<GSMarkupTagControl>(carrier.tagObjectForKey(attribute("source"))))
        tag->addActionConnector(*this);
    // The answer is false on success too: the tag holds the connector, and it is not added to the
    // carrier.
    return false;
}

void GSMarkupActionConnector::collectProviders(const GSMarkupCarrier& carrier, Object& source)
{
    // "insertObject:" has one colon and reads argument1; "fetch" has none and reads nothing.
    const auto arguments = std::count(action_->characters().begin(), action_->characters().end(), u':');
    for (long index = 1; index <= arguments; ++index) {
        String* argument = attribute(("argument" + std::to_string(index)).c_str());
        if (!argument) {
            // An empty outlet stands for the object itself, here the control.
            providers_.push_back({WeakRef<Object>(&source), ""_s});
            continue;
        }
        const std::u16string& text = argument->characters();
        // The last dot separates, so "a.b.c" means outlet "c" of the object named "a.b".
        const size_t dot = text.rfind(u'.');
        Ref<String> name = dot == std::u16string::npos ? Ref<String>(argument) : String::withCharacters(text.substr(0, dot));
        Ref<String> outlet = dot == std::u16string::npos ? ""_s : String::withCharacters(text.substr(dot + 1));
        Object* provider = carrier.platformObjectForKey(name.get());
        // A name that ends in a dot is refused, since its empty outlet would otherwise pass for
        // the object itself.
        if (!provider || (dot != std::u16string::npos && !outlet->length())) {
            SRLog("WARNING: provider %@ selector %@", name.get(), outlet.get());
            continue;
        }
        providers_.push_back({WeakRef<Object>(provider), outlet});
    }
}

Ref<Object> GSMarkupActionConnector::valueOfProvider(const Provider& provider) const
{
    // A provider that has gone gives null, which dispatch still passes on as an argument, so the
    // others keep their places.
    Ref<Object> object = provider.object.strong();
    if (!object || !provider.outlet->length())
        return object;
    // Groups and text fields come before the general accessor lookup because valueForOutlet reads
    // their outlets.
    if (auto* displayGroup = as<OVDisplayGroup>(object.get()))
        return valueForOutlet(*displayGroup, *displayGroupOutletForProvider(*provider.outlet));
    if (auto* field = as<TextField>(object.get()))
        return valueForOutlet(*field, *provider.outlet);
    // Markup names outlets only: a registered key accessor, never an operation.
    if (const Method* accessor = object->objectClass().keyAccessor(*provider.outlet))
        return accessor->invoke(*object, {});
    return nullptr;
}

void GSMarkupActionConnector::performAction()
{
    try {
        dispatch();
    } catch (const Exception& exception) {
        SRErrorManager::reportException(exception);
    } catch (const std::exception& exception) {
        SRErrorManager::outputMessage(*String::withUTF8(exception.what()));
    }
}

void GSMarkupActionConnector::dispatch()
{
    // The strong reference keeps the target alive through the whole call, even if the action lets
    // go of it elsewhere.
    Ref<Object> target = target_.strong();
    if (!target)
        return;
    auto* displayGroup = as<OVDisplayGroup>(target.get());
    // Only a group's action goes through selectorForOutlet, which deals with the "@" names; other
    // targets get the name as written.
    Ref<String> operation = displayGroup ? selectorForOutlet(*action_) : action_;
    Ref<Object> receiver = target;
    // For "selectNext" the group stays the receiver. Any name outside the list goes to the
    // selected object, which is null without a selection.
    if (displayGroup && !isDisplayGroupOperation(*operation))
        receiver = displayGroup->selectedObject();

    std::vector<Ref<Object>> arguments;
    for (const Provider& provider : providers_) {
        Ref<Object> value = valueOfProvider(provider);
        // Null takes the place of a missing value because the entity action gets its arguments in
        // an Array, which needs an object in each place.
        arguments.push_back(value ? value : Ref<Object>(Null::null()));
    }
    if (!receiver)
        return;

    if (auto* object = as<OVObject>(receiver.get()); object && object->entity()) {
        if (Ref<OVAction> entityAction = object->entity()->findActionNamed(*operation)) {
            entityAction->performActionOnObject(*object, Array::withElements(arguments).get());
            if (displayGroup) {
                // Both notices go out after the action has run, and only when it was reached
                // through a display group.
                OVObserverCenter::notifyObserversObjectWillChange(displayGroup, 2);
                OVObserverCenter::notifyObserversObjectDidChange(displayGroup, 2);
            }
            return;
        }
    }
    // From here the arguments travel in a vector, which can hold null, so the placeholders are
    // turned back. A provider whose value was itself Null also arrives as null.
    for (auto& argument : arguments)
        if (Null::isNull(argument.get()))
            argument = nullptr;
    // Tried only when the group itself is the receiver; an answer of false lets the call go on to
    // the selector lookup.
    if (receiver == target && displayGroup && performDisplayGroupOperation(*displayGroup, *operation, arguments))
        return;
    std::optional<Selector> selector = Selector::existing(operation->utf8());
    if (!selector) {
        SRLog("Unknown selector %@", operation.get());
        return;
    }
    // Checked before the call, so an operation known to some other class but not to this receiver
    // ends in a log line.
    if (!receiver->respondsToSelector(*selector)) {
        SRLog("%@ does not respond to selector %@", receiver.get(), operation.get());
        return;
    }
    receiver->perform(*selector, arguments);
}
