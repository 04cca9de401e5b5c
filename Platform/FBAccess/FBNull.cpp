/*
 * Makes one FBNull serve the whole program; the class's factory returns it too, so isNull can
 * compare addresses instead of classes.
 */
#include "Platform/FBAccess/FBNull.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

struct FBNullFactory {
    static Ref<Object> create() { return Ref<Object>(FBNull::null()); }
};

template <>
constexpr Class::Factory factoryFor<FBNull>()
{
    return &FBNullFactory::create;
}

DEFINE_CLASS(FBNull, Object);

FBNull* FBNull::null()
{
    // Permanently retained, like the runtime's null value.
    static FBNull* const instance = new FBNull();
    return instance;
}

Ref<String> FBNull::description() const { return "NULL"_s; }
