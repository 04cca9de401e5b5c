/*
 * Lets a plain set of key and value pairs stand in as a map object. Position and label are looked
 * up in the dictionary on every call, so a change made through dic() shows at once.
 */
#include "Baserik/Maps/SRMapPresentableDictionary.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

DEFINE_CLASS(SRMapPresentableDictionary, Object,
    c.method("objectForKey:", &SRMapPresentableDictionary::objectForKey);
    c.method("integerForKey:", &SRMapPresentableDictionary::integerForKey););

// The dictionary exists from construction on, which the lookups and initWithObjects rely on, as
// they use it without a null test.
SRMapPresentableDictionary::SRMapPresentableDictionary() : dictionary_(MutableDictionary::dictionary()) { }

SRMapPresentableDictionary::~SRMapPresentableDictionary() = default;

Ref<SRMapPresentableDictionary> SRMapPresentableDictionary::initWithObjects(const Array& objects, const Array& keys)
{
    // Surplus keys are ignored: 2 objects with 3 keys store two pairs. With 3 objects and 2 keys
    // it throws before anything is created.
    if (keys.count() < objects.count()) {
        throw InvalidArgumentException(
            fmt::format("{} objects given with only {} keys", objects.count(), keys.count()));
    }
    auto presentable = make<SRMapPresentableDictionary>();
    for (size_t index = 0; index < objects.count(); ++index)
        presentable->dictionary_->setObjectForKey(objects.objectAtIndex(index), *keys.objectAtIndex(index));
    return presentable;
}

Ref<Object> SRMapPresentableDictionary::objectForKey(const String& key) const { return Ref<Object>(dictionary_->objectForKey(key)); }

int32_t SRMapPresentableDictionary::integerForKey(const String& key) const
{
    // A stored 0 and a missing entry give the same result.
    return intValueOf(dictionary_->objectForKey(key)).value_or(0);
}

Ref<Object> SRMapPresentableDictionary::x() { return objectForKey(*"x"_s); }

Ref<Object> SRMapPresentableDictionary::y() { return objectForKey(*"y"_s); }

// An entry that is not a text gives nil, whereas x and y return whatever object is stored.
Ref<String> SRMapPresentableDictionary::mark() { return as<String>(objectForKey(*"mark"_s)); }
