#pragma once

#include "Entavo/Model/OVStoredMessage.h"

// A named value of an entity, computed by sending a stored message to an object: the method and
// some of its arguments fixed in advance, the rest given when the value is asked for.
class OVValue : public OVStoredMessage {
    OBJECT_CLASS(OVValue)
public:
    OVValue() = default;

    // The method's result for the object with the stored and the given arguments (scalar results
    // boxed as numbers). nil, and a log line, when the object's class registers no such method or
    // the method takes another number of arguments.
    Ref<Object> determineValueOnObject(Object& object, const Array* arguments) const;
};
