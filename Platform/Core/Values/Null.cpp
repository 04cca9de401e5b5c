#include "Platform/Core/Values/Null.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

// Creating a Null by class (archives, remote messages) answers the single instance.
struct NullFactory {
    static Ref<Object> create() { return Ref<Object>(Null::null()); }
};

template <>
constexpr Class::Factory factoryFor<Null>()
{
    return &NullFactory::create;
}

DEFINE_CLASS(Null, Object);

Null* Null::null()
{
    // Permanently retained: references taken and dropped anywhere can never free it.
    static Null* const instance = new Null();
    return instance;
}

Ref<String> Null::description() const { return "<null>"_s; }
