#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Exception.h"

class String;

// An exception held as an object, so that it can travel in an archive (as "NSException": name,
// reason and user info) and be raised again where it is read.
class ExceptionObject : public Object {
    OBJECT_CLASS(ExceptionObject)
public:
    explicit ExceptionObject(Exception exception)
        : exception_(std::move(exception))
    {
    }

    static Ref<ExceptionObject> withException(const Exception& exception);

    const Exception& exception() const noexcept { return exception_; }
    Ref<String> name() const;
    Ref<String> reason() const;
    const Ref<Object>& userInfo() const noexcept { return exception_.userInfo(); }
    [[noreturn]] void raise() const { throw exception_; }

    // "name: reason".
    Ref<String> description() const override;

private:
    Exception exception_;
};
