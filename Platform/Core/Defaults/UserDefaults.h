#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <mutex>

class Dictionary;
class MutableDictionary;
class String;

// The process's settings by key. A value set for a key hides the value registered for it; the
// registered values are the defaults that apply until something is set. Values are kept in memory
// only. All operations are thread-safe.
class UserDefaults : public Object {
    OBJECT_CLASS(UserDefaults)
public:
    UserDefaults();
    ~UserDefaults() override;

    static UserDefaults& standardUserDefaults();

    // The value set for the key, else the registered one, else nil.
    Ref<Object> objectForKey(const String& key) const;
    // The value when it is a text, else nil.
    Ref<String> stringForKey(const String& key) const;
    // The bool value of a number or text ("YES", "true", a non-zero number); NO otherwise.
    bool boolForKey(const String& key) const;
    // The int value of a number or of a text's leading number; 0 otherwise.
    int integerForKey(const String& key) const;
    // Keeps an immutable copy of the value; nil removes the key.
    void setObjectForKey(Object* value, const String& key);
    // Removes the value set for the key; a registered value applies again.
    void removeObjectForKey(const String& key);
    // Adds the entries to the registered values, replacing those of the same keys.
    void registerDefaults(const Dictionary& defaults);

private:
    mutable std::mutex mutex_;
    Ref<MutableDictionary> values_;
    Ref<MutableDictionary> registeredValues_;
};
