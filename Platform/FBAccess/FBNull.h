#pragma once

#include "Platform/Core/Runtime/Class.h"

// The null object of the client library's rows: a NULL column.
class FBNull : public Object {
    OBJECT_CLASS(FBNull)
public:
    static FBNull* null();
    static bool isNull(const Object* object) { return object == null(); }

    Ref<String> description() const override;

private:
    FBNull() = default;
    friend struct FBNullFactory;
};
