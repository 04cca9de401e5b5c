#pragma once

#include "Platform/Core/Runtime/Object.h"

#include <exception>
#include <string>

// Base of every named exception. The name identifies the kind across processes (remote messaging
// re-raises an exception of another process by its name and reason). The user info, when given,
// is a dictionary; it is held as an Object so that this header needs no collection header.
class Exception : public std::exception {
public:
    Exception(std::string name, std::string reason, Ref<Object> userInfo = nullptr);
    ~Exception() override;

    const std::string& name() const noexcept { return name_; }
    const std::string& reason() const noexcept { return reason_; }
    const Ref<Object>& userInfo() const noexcept { return userInfo_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::string name_;
    std::string reason_;
    Ref<Object> userInfo_;
    std::string what_;
};

// Declares an exception class whose name is its class name.
#define DECLARE_EXCEPTION(ClassName)                                                               \
    class ClassName : public Exception {                                                           \
    public:                                                                                        \
        explicit ClassName(std::string reason, Ref<Object> userInfo = nullptr)                 \
            : Exception(#ClassName, std::move(reason), std::move(userInfo))                        \
        {                                                                                          \
        }                                                                                          \
    }

// The platform's own exception kinds.
DECLARE_EXCEPTION(InternalInconsistencyException);
DECLARE_EXCEPTION(InvalidArgumentException);
DECLARE_EXCEPTION(RangeException);
DECLARE_EXCEPTION(UndefinedKeyException);
DECLARE_EXCEPTION(UnrecognizedSelectorException);
DECLARE_EXCEPTION(ParseErrorException);
DECLARE_EXCEPTION(GenericException);
