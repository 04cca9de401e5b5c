#pragma once

#include "Platform/Core/Runtime/Class.h"

// The library's own class. Code in other libraries calls `load` to make sure the library, and
// with it the digest operations, is bound before use.
class Cryptava : public Object {
    OBJECT_CLASS(Cryptava)
public:
    Cryptava() = delete;

    static void load();
};
