/*
 * Answers settings from two dictionaries, asking the explicitly set values first and the
 * registered ones second. One mutex guards both. The typed getters hold no lock themselves: they
 * go through objectForKey and convert the reference it returns. Setting and removing touch just
 * the first dictionary, so registered entries survive both.
 */
#include "Platform/Core/Defaults/UserDefaults.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(UserDefaults, Object);

UserDefaults::UserDefaults()
    : values_(MutableDictionary::dictionary())
    , registeredValues_(MutableDictionary::dictionary())
{
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standardUserDefaults()
{
    // Never released: the settings outlive every other static object that reads them.
    static UserDefaults* const defaults = new UserDefaults();
    return *defaults;
}

Ref<Object> UserDefaults::objectForKey(const String& key) const
{
    std::lock_guard lock(mutex_);
    // The reference is taken while the lock is held, so the value stays alive for the caller even
    // if another thread replaces or removes it right afterwards.
    if (Object* value = values_->objectForKey(key))
        return Ref<Object>(value);
    return Ref<Object>(registeredValues_->objectForKey(key));
}

Ref<String> UserDefaults::stringForKey(const String& key) const { return as<String>(objectForKey(key)); }

bool UserDefaults::boolForKey(const String& key) const
{
    Ref<Object> value = objectForKey(key);
    if (auto* number = as<Number>(value.get()))
        return number->boolValue();
    if (auto* text = as<String>(value.get()))
        return text->boolValue();
    return false;
}

int UserDefaults::integerForKey(const String& key) const
{
    Ref<Object> value = objectForKey(key);
    if (auto* number = as<Number>(value.get()))
        return number->intValue();
    if (auto* text = as<String>(value.get()))
        return text->intValue();
    return 0;
}

void UserDefaults::setObjectForKey(Object* value, const String& key)
{
    if (!value) {
        // Must come before the lock below: removeObjectForKey takes the same mutex, which is not
        // recursive.
        removeObjectForKey(key);
        return;
    }
    // Copied before locking, so the value's own copy code never runs with the mutex held.
    Ref<Object> copy = value->copy();
    std::lock_guard lock(mutex_);
    values_->setObjectForKey(copy.get(), key);
}

void UserDefaults::removeObjectForKey(const String& key)
{
    std::lock_guard lock(mutex_);
    values_->removeObjectForKey(key);
}

void UserDefaults::registerDefaults(const Dictionary& defaults)
{
    std::lock_guard lock(mutex_);
    registeredValues_->addEntriesFromDictionary(defaults);
}
