/*
 * Wraps the archiver and the unarchiver into single calls. Writing makes a fresh archiver, encodes
 * one value and answers the finished data; reading opens an unarchiver on the data, restricts its
 * classes where the caller wants that, and decodes the first value. copyThroughArchive joins both
 * directions.
 */
#include "Baserik/Archiving/SRSerializer.h"

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Platform/Core/Values/Data.h"

Ref<Data> SRSerializer::serializedObject(const Object* object)
{
    if (!object)
        return nullptr;
    SRArchiver archiver;
    archiver.encodeObject(object);
    return archiver.serializedRepresentation();
}

Ref<Data> SRSerializer::serializedValueOfObjCType(TypeCode type, const void* address)
{
    SRArchiver archiver;
    archiver.encodeValueOfObjCType(type, address);
    return archiver.serializedRepresentation();
}

Ref<Object> SRDeserializer::deserializedObjectFromData(const Data& data)
{
    const Ref<SRUnarchiver> unarchiver = SRUnarchiver::unarchiverWithSerializedRepresentation(data);
    return unarchiver ? unarchiver->decodeObject() : nullptr;
}

Ref<Object> SRDeserializer::deserializedPlainObjectFromData(const Data& data, bool alsoNotifications)
{
    const Ref<SRUnarchiver> unarchiver = SRUnarchiver::unarchiverWithSerializedRepresentation(data);
    if (!unarchiver)
        return nullptr;
    // Set before the first decode, since the unarchiver checks a class at the moment it creates an
    // object; opening has created none of the archived objects yet.
    unarchiver->setPlainValuesOnly(alsoNotifications);
    return unarchiver->decodeObject();
}

Ref<Object> SRDeserializer::deserializedObjectOfClassesFromData(const Data& data, std::vector<std::string> classNames)
{
    const Ref<SRUnarchiver> unarchiver = SRUnarchiver::unarchiverWithSerializedRepresentation(data);
    if (!unarchiver)
        return nullptr;
    unarchiver->setPlainValuesAndClassesOnly(std::move(classNames));
    return unarchiver->decodeObject();
}

void SRDeserializer::deserializedValueOfObjCType(TypeCode type, void* address, const Data& data)
{
    if (const Ref<SRUnarchiver> unarchiver = SRUnarchiver::unarchiverWithSerializedRepresentation(data))
        unarchiver->decodeValueOfObjCType(type, address);
}

Ref<Object> copyThroughArchive(const Object& object)
{
    Ref<Data> archive = SRSerializer::serializedObject(&object);
    // No class restriction is set here: the archive was written just above from an object of this
    // process.
    return archive ? SRDeserializer::deserializedObjectFromData(*archive) : nullptr;
}
