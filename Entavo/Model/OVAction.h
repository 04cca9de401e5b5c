#pragma once

#include "Entavo/Model/OVStoredMessage.h"

class OVEntity;

// A named operation of an entity that the user interface triggers by name: the method to call on
// an object and some of its arguments fixed in advance; the caller supplies the rest. Owned by
// its entity; `entity` is a back reference.
class OVAction : public Object {
    OBJECT_CLASS(OVAction)
public:
    OVAction() = default;

    const Ref<String>& name() const noexcept { return name_; }
    void setName(const String* name);
    // The method's selector name, with its colons.
    const Ref<String>& selector() const noexcept { return message_.selector(); }
    void setSelector(const String* selector) { message_.setSelector(selector); }
    OVEntity* entity() const noexcept { return entity_; }
    void setEntity(OVEntity* entity) { entity_ = entity; }

    void setArgument(Object* argument, int index) { message_.setArgument(argument, index); }
    Ref<Object> argumentAtIndex(int index) const { return message_.argumentAtIndex(index); }

    // Calls the method on the object with the stored arguments, the given ones filling the other
    // positions in order; the null value reaches an object parameter as nil. Answers the method's
    // object result, nil for a result of another kind. Raises UnrecognizedSelectorException when
    // the object's class registers no such method and InvalidArgumentException when the method
    // takes another number of arguments; exceptions of the method pass to the caller.
    Ref<Object> performActionOnObject(Object& object, const Array* arguments) const;

private:
    Ref<String> name_;
    OVStoredMessage message_;
    OVEntity* entity_ = nullptr;
};
