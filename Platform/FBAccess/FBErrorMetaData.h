#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <vector>

// The error record of a failure: every error text the server gave, in order.
class FBErrorMetaData : public Object {
    OBJECT_CLASS(FBErrorMetaData)
public:
    FBErrorMetaData() = default;

    static Ref<FBErrorMetaData> withMessage(const String& message);

    void addErrorMessage(const String& message) { messages_.push_back(Ref<String>(const_cast<String*>(&message))); }
    size_t count() const noexcept { return messages_.size(); }
    // The texts joined by new lines; the empty text when there are none.
    Ref<String> allErrorMessages() const;

private:
    std::vector<Ref<String>> messages_;
};
