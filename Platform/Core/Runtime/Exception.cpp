#include "Platform/Core/Runtime/Exception.h"

Exception::Exception(std::string name, std::string reason, Ref<Object> userInfo)
    : name_(std::move(name))
    , reason_(std::move(reason))
    , userInfo_(std::move(userInfo))
    , what_(name_ + ": " + reason_)
{
}

Exception::~Exception() = default;
