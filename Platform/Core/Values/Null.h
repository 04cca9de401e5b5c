#pragma once

#include "Platform/Core/Runtime/Class.h"

// The single null value that stands for a missing value inside collections.
class Null : public Object {
    OBJECT_CLASS(Null)
public:
    static Null* null();
    static bool isNull(const Object* object) { return object == null(); }

    Ref<String> description() const override;

private:
    Null() = default;
    friend struct NullFactory;
};

// The value, or nil where it is the null value: wherever a stored or collected null counts as unset.
inline Object* nilForNull(Object* value) { return Null::isNull(value) ? nullptr : value; }
inline Ref<Object> nilForNull(Ref<Object> value) { return Null::isNull(value.get()) ? nullptr : std::move(value); }
