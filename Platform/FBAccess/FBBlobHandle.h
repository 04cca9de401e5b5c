#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

// A large object (CLOB or BLOB) written to the server in the current transaction. A statement
// carries the handle's text ("@<number>") in place of the value; the connection that wrote it
// puts the value there when the statement runs. Handles last until the transaction ends.
class FBBlobHandle : public Object {
    OBJECT_CLASS(FBBlobHandle)
public:
    FBBlobHandle() = default;
    explicit FBBlobHandle(Ref<String> handle) : handle_(std::move(handle)) {}

    const Ref<String>& handle() const noexcept { return handle_; }
    Ref<String> description() const override { return handle_ ? handle_ : String::string(); }

private:
    Ref<String> handle_;
};
