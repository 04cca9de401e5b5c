/*
 * Turns objects that adopt Coding into nested dictionaries and back again. On the way out, a fresh
 * archiver is handed to the object's encodeWithCoder, and a nested Coding object gets an archiver
 * of its own, whose dictionary becomes the value under the key. On the way back, the class name in
 * a dictionary selects a decoder from a registry shared by the whole process, so a class must be
 * registered before its content is read.
 */
#include "Platform/Core/Coding/KeyedArchiver.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace {

constexpr const char* CodedClassKey = "$class";

struct CodingRegistry {
    std::mutex lock;
    std::unordered_map<std::string, CodingDecoder> decoders;
};

// Made at the first call, so a static initialiser in another source file can register a class
// whatever the order of initialisation.
CodingRegistry& codingRegistry()
{
    static CodingRegistry registry;
    return registry;
}

Ref<String> sequenceKey(int index) { return String::withUTF8("$" + std::to_string(index)); }

bool isStoredAsItIs(const Object& value)
{
    return as<const String>(&value) || as<const Number>(&value) || as<const Data>(&value) || as<const Date>(&value);
}

} // namespace

Coder::~Coder() = default;

Coding::~Coding() = default;

void registerCodingClass(std::string_view className, CodingDecoder decoder)
{
    CodingRegistry& registry = codingRegistry();
    std::lock_guard guard(registry.lock);
    // Registering a name again replaces its earlier decoder.
    registry.decoders[std::string(className)] = decoder;
}

CodingDecoder codingDecoderForClassName(std::string_view className)
{
    CodingRegistry& registry = codingRegistry();
    std::lock_guard guard(registry.lock);
    auto found = registry.decoders.find(std::string(className));
    // The pointer is handed out and the lock dropped before the decoder runs; a decoder that reads
    // nested objects comes back here, and this mutex cannot be locked twice by one thread.
    return found == registry.decoders.end() ? nullptr : found->second;
}

KeyedArchiver::KeyedArchiver() : entries_(MutableDictionary::dictionary()) { }

Ref<Dictionary> KeyedArchiver::archivedRootObject(const Coding& object)
{
    KeyedArchiver archiver;
    // Coding does not derive from Object, hence the cast. Something that is not an Object is
    // archived without a class name, and such a dictionary reads back as nil.
    if (auto* asObject = dynamic_cast<const Object*>(&object))
        archiver.entries_->setObjectForKey(String::withUTF8(asObject->objectClass().name()).get(), CodedClassKey);
    object.encodeWithCoder(archiver);
    return archiver.entries_;
}

// The counter moves on for nil too. Encoding a, nil, b fills "$0" and "$2", and the third
// decodeObject still finds b.
void KeyedArchiver::encodeObject(const Object* object) { encodeObjectForKey(object, *sequenceKey(nextSequenceKey_++)); }

void KeyedArchiver::encodeObjectForKey(const Object* object, const String& key)
{
    if (!object)
        return;
    if (isStoredAsItIs(*object)) {
        entries_->setObjectForKey(const_cast<Object*>(object), key);
        return;
    }
    auto* coding = dynamic_cast<const Coding*>(object);
    if (!coding)
        throw InvalidArgumentException("An object of class " + object->objectClass().name() + " cannot be coded");
    // An object reached under two keys is written out in full under each.
    entries_->setObjectForKey(archivedRootObject(*coding).get(), key);
}

Ref<Object> KeyedArchiver::decodeObject() { throw InternalInconsistencyException("An archiver only encodes"); }

Ref<Object> KeyedArchiver::decodeObjectForKey(const String&) { throw InternalInconsistencyException("An archiver only encodes"); }

KeyedUnarchiver::KeyedUnarchiver(const Dictionary& entries) : entries_(entries) { }

Ref<Object> KeyedUnarchiver::unarchiveObjectWithRootDictionary(const Dictionary& root)
{
    auto* className = as<String>(root.objectForKey(CodedClassKey));
    CodingDecoder decoder = className ? codingDecoderForClassName(className->utf8()) : nullptr;
    if (!decoder)
        return nullptr;
    // The unarchiver only refers to the root and ends with this call, so a decoder must not keep
    // the coder.
    KeyedUnarchiver unarchiver(root);
    return decoder(unarchiver);
}

Ref<Object> KeyedUnarchiver::decodeObject() { return decodeObjectForKey(*sequenceKey(nextSequenceKey_++)); }

Ref<Object> KeyedUnarchiver::decodeObjectForKey(const String& key)
{
    Object* value = entries_.objectForKey(key);
    if (!value)
        return nullptr;
    // A dictionary is taken for a coded object, so one without a usable "$class" reads as nil.
    if (auto* coded = as<Dictionary>(value))
        return unarchiveObjectWithRootDictionary(*coded);
    return isStoredAsItIs(*value) ? Ref<Object>(value) : nullptr;
}

void KeyedUnarchiver::encodeObject(const Object*) { throw InternalInconsistencyException("An unarchiver only decodes"); }

void KeyedUnarchiver::encodeObjectForKey(const Object*, const String&)
{
    throw InternalInconsistencyException("An unarchiver only decodes");
}
