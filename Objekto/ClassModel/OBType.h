#pragma once

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/WeakRef.h"

class OBClass;
class OBModel;

// The type of a class-model attribute: a base type (with its type information from the base
// types table) or a class of the model (the destination of a relation). The only meta type,
// "_User_", is a class type whose class is the shared meta class of that entity.
class OBType : public Object {
    OBJECT_CLASS(OBType)
public:
    OBType() = default;
    // initWithName:details: — a base type.
    OBType(const String& name, Ref<Dictionary> details);
    // initWithClass: — a class type named like the class; the class is not owned.
    explicit OBType(OBClass& destinationClass);

    // The meta type of that name, else the base type, else the class of the model (at any level)
    // named so; nil when none fits.
    static Ref<OBType> typeWithName(const String& name, const OBModel* model);
    // The names of the base types, sorted; then the model's top-level and sub-class names,
    // sorted; then the meta types.
    static Ref<Array> typesForModel(const OBModel& model);
    // The names of all base types, in no fixed order; empty without the base types table.
    static Ref<Array> baseTypes();
    // "_User_".
    static const Array& metaTypes();
    // A mutable copy of the base type's information with "obmodelType" set to the name; nil for a
    // name that is no base type.
    static Ref<MutableDictionary> infoForBaseType(const String& name);

    const Ref<String>& name() const noexcept { return name_; }
    const Ref<Dictionary>& details() const noexcept { return details_; }
    // nil for a base type and once the class is gone.
    OBClass* destinationClass() const noexcept { return class_.get(); }
    bool isBaseType() const noexcept { return details_ != nullptr; }
    bool isClassType() const noexcept { return class_.get() != nullptr; }
    bool createIntermediate() const noexcept { return false; }

private:
    Ref<String> name_;
    Ref<Dictionary> details_;
    WeakRef<OBClass> class_;
};
