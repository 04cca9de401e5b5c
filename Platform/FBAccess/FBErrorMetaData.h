#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <vector>

// What a failure was, as far as the server tells it apart: the statement refused, another
// transaction holding a lock it needs, a conflict with a concurrent transaction (rolled back), a
// key, reference, check or not-null rule, or the connection to the server.
enum class FBErrorCause : uint8_t { Statement, Busy, Conflict, Constraint, Connection };

// The error record of a failure: every error text the server gave, in order, and its cause.
class FBErrorMetaData : public Object {
    OBJECT_CLASS(FBErrorMetaData)
public:
    FBErrorMetaData() = default;

    static Ref<FBErrorMetaData> withMessage(const String& message, FBErrorCause cause = FBErrorCause::Statement);

    void addErrorMessage(const String& message) { messages_.push_back(Ref<String>(const_cast<String*>(&message))); }
    size_t count() const noexcept { return messages_.size(); }
    // The texts joined by new lines; the empty text when there are none.
    Ref<String> allErrorMessages() const;
    FBErrorCause cause() const noexcept { return cause_; }
    void setCause(FBErrorCause cause) noexcept { cause_ = cause; }

private:
    std::vector<Ref<String>> messages_;
    FBErrorCause cause_ = FBErrorCause::Statement;
};
