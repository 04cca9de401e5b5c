#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <string>
#include <vector>

class Data;

// One-shot archiving of a single object or scalar.
class SRSerializer {
public:
    SRSerializer() = delete;

    // nil for nil, else the archive of the object (a missing object when it is not archivable).
    static Ref<Data> serializedObject(const Object* object);
    // The archive of the scalar at the address, written as SRArchiver::encodeValueOfObjCType does.
    static Ref<Data> serializedValueOfObjCType(TypeCode type, const void* address);
};

// Reading what SRSerializer writes: the first object or scalar of an archive.
class SRDeserializer {
public:
    SRDeserializer() = delete;

    // nil when the data is no archive; raises SRArchiveException for a damaged one.
    static Ref<Object> deserializedObjectFromData(const Data& data);
    // The same for an archive from a peer that sends only plain values (strings, numbers, arrays,
    // dictionaries, the null value and, with the flag, notifications): an object of any other
    // class is not created: the answer is nil, or SRArchiveException is raised.
    static Ref<Object> deserializedPlainObjectFromData(const Data& data, bool alsoNotifications);
    // The same for a peer that sends plain values and objects of the named classes.
    static Ref<Object> deserializedObjectOfClassesFromData(const Data& data, std::vector<std::string> classNames);
    // Writes the first scalar of the archive to the address; leaves it untouched when the data is
    // no archive.
    static void deserializedValueOfObjCType(TypeCode type, void* address, const Data& data);
};

// The object read back from its own archive: a deep copy that holds what the archive holds.
Ref<Object> copyThroughArchive(const Object& object);
