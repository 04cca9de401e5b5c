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
