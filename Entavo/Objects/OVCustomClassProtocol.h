#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/String.h"

#include <memory>

class Array;
class Exception;
class OVEditingContext;
class OVEntity;
class OVObject;

// The behaviour of one entity's objects. One instance per entity, created by the entity from the
// class named "<module>_<entity>" (OVEntity::createCustomInstance) and shared by all objects of
// the entity and of every context; it keeps no per-object state, every call passes the object.
// The base answers are the framework's defaults, so a business class overrides only what it
// decides.
class OVCustomClassProtocol : public Object {
    OBJECT_CLASS(OVCustomClassProtocol)
public:
    // Keys "customLogicValue_<key>": read and write values the instance keeps elsewhere. Only an
    // instance that answers YES here is asked; otherwise reads answer nil and writes fall through
    // to the object's own setters and transient values.
    virtual bool implementsCustomLogicValues() const { return false; }
    virtual Ref<Object> customLogicValueForKey(const String& key, OVObject& object);
    virtual void takeCustomLogicValue(Object* value, const String& key, OVObject& object);

    // Told by the entity that created (or shares) the instance; the last entity that asked, nil
    // once it is gone (sub-entities share their parent's instance).
    virtual void setEntity(OVEntity* entity);
    OVEntity* entity() const noexcept;

    virtual void awakeFromFetchInEditingContext(OVEditingContext& context, OVObject& object);
    virtual void awakeFromInsertionInEditingContext(OVEditingContext& context, OVObject& object);
    // The value of a derived property; nil is a valid value. The default answers the derived keys
    // the class registers (`c.derivedKey("total", &Test_Order::total)` in its DEFINE_CLASS, with
    // `Ref<Object> total(OVObject&)`), and nil for any other key.
    virtual Ref<Object> valueForKey(const String& key, OVObject& object);
    // NO refuses; a message left in the error manager is shown to the user.
    virtual bool shouldChangeProperty(const String& key, OVObject& object);
    virtual bool shouldChangePropertyToValue(const String& key, Object* value, OVObject& object);
    // Arrays of OVChangePropertyRule, OVSaveObjectRule, OVDeleteObjectRule; nil for none. Asked
    // on every check, so build them once.
    virtual Ref<Array> changePropertyRules();
    virtual Ref<Array> saveObjectRules();
    virtual Ref<Array> deleteObjectRules();
    // nil accepts; an exception object (not raised) whose reason is the refusal stops the save or
    // deletion.
    virtual std::shared_ptr<Exception> validateForSave(OVObject& object);
    virtual std::shared_ptr<Exception> validateForDelete(OVObject& object);
    // Clean-up before the object's row is deleted.
    virtual void objectWillBeDeleted(OVObject& object);
    // After every change of a property: the place for cascades.
    virtual void didChangeProperty(const String& key, OVObject& object);
    // Told at the end of the wiring phase of a duplication, with the source object (its
    // duplicate is its transient value "myDuplicate").
    virtual void finishDuplicateAfterDuplicatingObject(OVObject& source);

private:
    WeakRef<OVEntity> entity_;
};
