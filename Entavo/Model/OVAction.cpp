/*
 * Performs a stored message on an object. The method registered by the object's class decides how
 * many arguments are needed and how each is passed; the stored and given arguments are merged,
 * checked against it and adapted in place. Both checks come before the call, so a mismatch raises
 * without the method having run.
 */
#include "Entavo/Model/OVAction.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <fmt/format.h>

DEFINE_CLASS(OVAction, OVStoredMessage, c.archivable(););

Ref<Object> OVAction::performActionOnObject(Object& object, const Array* arguments) const
{
    const Method* method = methodOf(object);
    if (!method) {
        throw UnrecognizedSelectorException(fmt::format("action {}: {} does not respond to {}",
            name() ? name()->utf8() : "", object.className(), selector() ? selector()->utf8() : "(no selector)"));
    }
    // The count is compared after merging: a method of two parameters with one argument stored
    // needs one more from the caller.
    auto values = argumentsWith(arguments);
    if (values.size() != method->argumentTypes.size()) {
        throw InvalidArgumentException(fmt::format("action {}: {} takes {} arguments, {} stored and given",
            name() ? name()->utf8() : "", method->selector.name(), method->argumentTypes.size(), values.size()));
    }
    for (size_t position = 0; position < values.size(); ++position) {
        if (method->argumentTypes[position] == TypeCode::Object) {
            if (Null::isNull(values[position].get()))
                values[position] = nullptr;
            continue;
        }
        SRLog("should not be here");
        // A scalar parameter takes a number's value; anything else passes zero.
        if (!as<Number>(values[position]))
            values[position] = nullptr;
    }
    auto result = object.perform(method->selector, values);
    // The method has run by now even when nil is answered, so nil does not mean that nothing
    // happened.
    return method->resultType == TypeCode::Object ? result : nullptr;
}
