#pragma once

#include "Platform/Core/Runtime/Object.h"
#include "Platform/Core/Values/String.h"

#include <exception>
#include <string>
#include <string_view>

// Base of every named exception. The name identifies the kind across processes (remote messaging
// re-raises an exception of another process by its name and reason); the reason is the system's
// text, shown to users as it stands. The user info, when given, is a dictionary; it is held as an
// Object so that this header needs no collection header.
class Exception : public std::exception {
public:
    // A nil reason is the empty text.
    Exception(std::string name, Ref<String> reason, Ref<Object> userInfo = nullptr);
    // The reason in UTF-8 (a literal, the text of an outside library).
    Exception(std::string name, std::string_view reason, Ref<Object> userInfo = nullptr);
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    ~Exception() override;

    const std::string& name() const noexcept { return name_; }
    const String& reason() const noexcept;
    const Ref<Object>& userInfo() const noexcept { return userInfo_; }
    // "<name>: <reason>" in UTF-8.
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::string name_;
    Ref<String> reason_;
    Ref<Object> userInfo_;
    std::string what_;
};

// Declares an exception class whose name is its class name.
#define DECLARE_EXCEPTION(ClassName)                                                               \
    class ClassName : public Exception {                                                           \
    public:                                                                                        \
        explicit ClassName(Ref<String> reason, Ref<Object> userInfo = nullptr)                    \
            : Exception(#ClassName, std::move(reason), std::move(userInfo))                        \
        {                                                                                          \
        }                                                                                          \
        explicit ClassName(std::string_view reason, Ref<Object> userInfo = nullptr)               \
            : Exception(#ClassName, reason, std::move(userInfo))                                   \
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
