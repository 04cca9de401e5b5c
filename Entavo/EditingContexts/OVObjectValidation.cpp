/*
 * Decides whether an object may be deleted or saved. The two refusal functions go from the
 * context's settings to custom logic to rules, and the first refusal ends the search; nil lets the
 * object through. The delete question with a yes or no answer is separate: it looks at settings
 * and the user's right, not at custom logic or rules.
 */
#include "Entavo/EditingContexts/OVObjectValidation.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Objects/OVRuleConditions.h"
#include "Platform/Core/Runtime/Exception.h"

namespace {

// Custom logic is left out while it is suppressed globally or while the context carries changes
// over to the real object; the rules still apply then.
bool asksCustomLogic(const OVObject& object)
{
    const OVEditingContext* context = object.editingContext();
    return !OVEditingContext::suppressCustomLogic() && !(context && context->populatingChangesToRealObject());
}

// The text of the first rule that decides; nil when none refuses.
Ref<String> firstRuleRefusal(OVObject& object, const Array* rules)
{
    if (!rules)
        return nullptr;
    for (const auto& element : *rules) {
        auto* rule = as<OVObjectStateRule>(element.get());
        Ref<String> message;
        // The first rule that decides ends the search, even without a message: that counts as no
        // refusal, and later rules are not asked.
        if (!rule || !rule->leaveWithObject(object, &message))
            continue;
        SRLog("%@ message %@", &object, message.get());
        return message;
    }
    return nullptr;
}

std::shared_ptr<Exception> refusalException(const String& reason)
{
    return std::make_shared<Exception>("OVValidationException", reason.utf8());
}

} // namespace

bool objectShouldDelete(OVObject& object)
{
    OVEditingContext* context = object.editingContext();
    if (!context || object.isInsertedObject() || context->isInsertedObject(object))
        return true;
    if (!context->isDeleteEnabled())
        return false;
    auto user = context->currentUser();
    return context->deleteAccessGranted(object, user.get());
}

Ref<String> objectDeleteRefusal(OVObject& object)
{
    OVEditingContext* context = object.editingContext();
    // An inserted object may go even where deleting is switched off.
    if (context && !context->isDeleteEnabled() && !context->isInsertedObject(object)) {
        SRLog("validateForDelete");
        return ruleMessage(17, {});
    }
    if (asksCustomLogic(object)) {
        if (auto* custom = object.customInstance(); custom) {
            if (auto refusal = custom->validateForDelete(object))
                return String::withUTF8(refusal->reason());
        }
    }
    return firstRuleRefusal(object, object.deleteObjectRules().get());
}

std::shared_ptr<Exception> objectSaveRefusal(OVObject& object)
{
    OVEditingContext* context = object.editingContext();
    // Refuses only when both rights are off. With updating off and inserting on, the object goes
    // on to custom logic and rules.
    if (context && !context->isUpdateEnabled() && !context->isInsertEnabled())
        return refusalException(*ruleMessage(18, {}));
    if (asksCustomLogic(object)) {
        if (auto* custom = object.customInstance(); custom) {
            if (auto refusal = custom->validateForSave(object))
                return refusal;
        }
    }
    auto message = firstRuleRefusal(object, object.saveObjectRules().get());
    return message ? refusalException(*message) : nullptr;
}
