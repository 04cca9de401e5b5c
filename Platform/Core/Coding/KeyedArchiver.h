#pragma once

#include "Platform/Core/Coding/Coder.h"

class Dictionary;
class MutableDictionary;

// The platform's keyed coder. An object becomes a property-list dictionary: "$class" names its
// class and each coded object stands under its key; objects coded in sequence stand under the
// keys "$0", "$1", ... in order. Texts, numbers, data and dates are stored as they are, objects of
// Coding classes as dictionaries of their own; nil leaves its key out. Any other object cannot be
// coded (InvalidArgumentException).
class KeyedArchiver final : public Coder {
public:
    static Ref<Dictionary> archivedRootObject(const Coding& object);

    void encodeObject(const Object* object) override;
    Ref<Object> decodeObject() override;
    void encodeObjectForKey(const Object* object, const String& key) override;
    Ref<Object> decodeObjectForKey(const String& key) override;

private:
    KeyedArchiver();
    Ref<MutableDictionary> entries_;
    int nextSequenceKey_ = 0;
};

// Reads what KeyedArchiver wrote. An object of a class that is not registered for coding, or
// whose decoder refuses it, reads as nil.
class KeyedUnarchiver final : public Coder {
public:
    static Ref<Object> unarchiveObjectWithRootDictionary(const Dictionary& root);

    void encodeObject(const Object* object) override;
    Ref<Object> decodeObject() override;
    void encodeObjectForKey(const Object* object, const String& key) override;
    Ref<Object> decodeObjectForKey(const String& key) override;

private:
    explicit KeyedUnarchiver(const Dictionary& entries);
    const Dictionary& entries_;
    int nextSequenceKey_ = 0;
};
