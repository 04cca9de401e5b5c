#pragma once

#include "Entavo/Model/OVStoredMessage.h"

// A named operation of an entity that the user interface triggers by name: the method to call on
// an object and some of its arguments fixed in advance; the caller supplies the rest.
class OVAction : public OVStoredMessage {
    OBJECT_CLASS(OVAction)
public:
    OVAction() = default;

    // Calls the method on the object with the stored arguments, the given ones filling the other
    // positions in order; the null value reaches an object parameter as nil. Answers the method's
    // object result, nil for a result of another kind. Raises UnrecognizedSelectorException when
    // the object's class registers no such method and InvalidArgumentException when the method
    // takes another number of arguments; exceptions of the method pass to the caller.
    Ref<Object> performActionOnObject(Object& object, const Array* arguments) const;
};
