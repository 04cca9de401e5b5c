#pragma once

#include "Entavo/Model/OVStoredMessage.h"

class OVEntity;

// A named value of an entity, computed by sending a stored message to an object: the method and
// some of its arguments fixed in advance, the rest given when the value is asked for. Owned by its
// entity; `entity` is a back reference.
class OVValue : public Object {
    OBJECT_CLASS(OVValue)
public:
    OVValue() = default;

    const Ref<String>& name() const noexcept { return name_; }
    void setName(const String* name);
    const Ref<String>& selector() const noexcept { return message_.selector(); }
    void setSelector(const String* selector) { message_.setSelector(selector); }
    OVEntity* entity() const noexcept { return entity_; }
    void setEntity(OVEntity* entity) { entity_ = entity; }

    void setArgument(Object* argument, int index) { message_.setArgument(argument, index); }
    Ref<Object> argumentAtIndex(int index) const { return message_.argumentAtIndex(index); }

    // The method's result for the object with the stored and the given arguments (scalar results
    // boxed as numbers). nil, and a log line, when the object's class registers no such method or
    // the method takes another number of arguments.
    Ref<Object> determineValueOnObject(Object& object, const Array* arguments) const;

private:
    Ref<String> name_;
    OVStoredMessage message_;
    OVEntity* entity_ = nullptr;
};
