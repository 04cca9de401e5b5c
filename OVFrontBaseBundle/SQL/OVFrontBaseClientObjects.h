#pragma once

#include "Platform/Core/Runtime/Object.h"

// The client library's null object of rows (FBNull) and its large-object handles (FBBlobHandle,
// described by their handle text), known by class name: the dialect and the conversions need no
// more of them.
inline bool isFBNull(const Object* value) { return value && value->isKindOf("FBNull"); }
inline bool isFBBlobHandle(const Object* value) { return value && value->isKindOf("FBBlobHandle"); }
