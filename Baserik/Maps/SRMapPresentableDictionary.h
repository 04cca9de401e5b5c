#pragma once

#include "Baserik/Maps/SRMapPresentableObjectProtocol.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

class Array;
class MutableDictionary;

// A presentable object made of a dictionary: its "x", "y" and "mark" entries are position and
// label; it has no image, identifier or info text.
class SRMapPresentableDictionary : public Object, public SRMapPresentableObjectProtocol {
    OBJECT_CLASS(SRMapPresentableDictionary)
public:
    SRMapPresentableDictionary();
    ~SRMapPresentableDictionary() override;

    // objects[i] under keys[i]; raises InvalidArgumentException when there are fewer keys than
    // objects.
    static Ref<SRMapPresentableDictionary> initWithObjects(const Array& objects, const Array& keys);

    const Ref<MutableDictionary>& dic() const noexcept { return dictionary_; }
    // The stored object, looked up unchanged (no key paths, no format suffixes).
    Ref<Object> objectForKey(const String& key) const;
    Ref<Object> ownValueForKey(const String& key) override { return objectForKey(key); }
    // The stored object's intValue, 0 when missing.
    int32_t integerForKey(const String& key) const;

    Ref<Object> x() override;
    Ref<Object> y() override;
    Ref<String> bitmap() override { return nullptr; }
    Ref<String> mark() override;
    Ref<String> objectStringIdentifier() override { return nullptr; }
    Ref<String> infoText() override { return nullptr; }

private:
    Ref<MutableDictionary> dictionary_;
};
