/*
 * Computes a value by finding the stored message's method on an object, completing the arguments
 * and performing the call, with nil and a log line when the method is missing or the argument
 * count differs.
 */
#include "Entavo/Model/OVValue.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(OVValue, OVStoredMessage, c.archivable(););

Ref<Object> OVValue::determineValueOnObject(Object& object, const Array* arguments) const
{
    const Method* method = methodOf(object);
    if (!method) {
        SRLog("value %@: %@ does not respond to %@", name(), String::withUTF8(object.className()), selector());
        return nullptr;
    }
    auto values = argumentsWith(arguments);
    // The counts must match exactly: one stored and two given arguments make three, so a method
    // that takes two is not called.
    if (values.size() != method->argumentTypes.size()) {
        SRLog("value %@: %@ takes %d arguments, %d stored and given", name(), selector(),
            method->argumentTypes.size(), values.size());
        return nullptr;
    }
    return object.perform(method->selector, values);
}
