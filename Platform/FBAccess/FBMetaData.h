#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class FBErrorMetaData;

// The result record of one statement text: whether it failed and why, the server's text answer
// (a property list for EXTRACT statements), the rows it touched or found, and for a query the
// handle of its open result, from which `FBDatabaseConnection::fetch` reads.
class FBMetaData : public Object {
    OBJECT_CLASS(FBMetaData)
public:
    FBMetaData() = default;
    ~FBMetaData() override;

    static Ref<FBMetaData> withError(Ref<FBErrorMetaData> error);

    bool errorsFound() const noexcept { return error_ != nullptr; }
    FBErrorMetaData* errorMetaData() const noexcept { return error_.get(); }
    void setErrorMetaData(Ref<FBErrorMetaData> error);

    // nil when the statement answered no text.
    const Ref<String>& message() const noexcept { return message_; }
    void setMessage(Ref<String> message) { message_ = std::move(message); }

    int64_t rowCount() const noexcept { return rowCount_; }
    void setRowCount(int64_t count) { rowCount_ = count; }

    // nil unless the statement was a query.
    const Ref<Object>& fetchHandle() const noexcept { return fetchHandle_; }
    void setFetchHandle(Ref<Object> handle) { fetchHandle_ = std::move(handle); }

private:
    Ref<FBErrorMetaData> error_;
    Ref<String> message_;
    int64_t rowCount_ = 0;
    Ref<Object> fetchHandle_;
};
