#pragma once

#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/String.h"

// A user default set while it lives (a setting a test changes); removed again at its end.
class ScopedUserDefault {
public:
    ScopedUserDefault(const char* key, Ref<Object> value) : key_(String::withUTF8(key))
    {
        UserDefaults::standardUserDefaults().setObjectForKey(value.get(), *key_);
    }
    ~ScopedUserDefault() { UserDefaults::standardUserDefaults().removeObjectForKey(*key_); }
    ScopedUserDefault(const ScopedUserDefault&) = delete;
    ScopedUserDefault& operator=(const ScopedUserDefault&) = delete;

private:
    Ref<String> key_;
};
