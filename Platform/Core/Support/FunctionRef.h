#pragma once

// A non-owning reference to a callable, for parameters that are called during the call only. Unlike
// std::function it neither allocates nor needs <functional>, which widely included headers avoid.

#include <type_traits>
#include <utility>

template <class Signature>
class FunctionRef;

template <class Result, class... Arguments>
class FunctionRef<Result(Arguments...)> {
public:
    template <class Callable, class = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, FunctionRef>>>
    FunctionRef(Callable&& callable) noexcept // NOLINT: converts like std::function
        : callable_(const_cast<void*>(static_cast<const void*>(&callable)))
        , call_([](void* callable, Arguments... arguments) -> Result {
            return (*static_cast<std::add_pointer_t<Callable>>(callable))(std::forward<Arguments>(arguments)...);
        })
    {
    }

    Result operator()(Arguments... arguments) const { return call_(callable_, std::forward<Arguments>(arguments)...); }

private:
    void* callable_;
    Result (*call_)(void*, Arguments...);
};
