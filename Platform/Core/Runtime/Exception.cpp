/*
 * Builds the exception's display text once, at construction, so that what() can return a pointer
 * without composing anything.
 */
#include "Platform/Core/Runtime/Exception.h"

#include "Platform/Core/Values/String.h"

// what_ is composed from name_ and reason_, so it must stay declared after them in the class.
Exception::Exception(std::string name, Ref<String> reason, Ref<Object> userInfo)
    : name_(std::move(name))
    , reason_(reason ? std::move(reason) : String::string())
    , userInfo_(std::move(userInfo))
    , what_(name_ + ": " + reason_->utf8())
{
}

Exception::Exception(std::string name, std::string_view reason, Ref<Object> userInfo)
    : Exception(std::move(name), String::withUTF8(reason), std::move(userInfo))
{
}

Exception::Exception(const Exception& other) = default;
Exception& Exception::operator=(const Exception& other) = default;
Exception::~Exception() = default;

const String& Exception::reason() const noexcept { return *reason_; }
