#pragma once

// Writes an object into a system archive and reads it back.

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Platform/Core/Values/Data.h"

// The object read back; nil when the archive cannot be opened.
inline Ref<Object> archivedAndRead(const Object& object)
{
    auto archiver = make<SRArchiver>();
    archiver->encodeObject(&object);
    auto unarchiver = SRUnarchiver::unarchiverWithSerializedRepresentation(*archiver->serializedRepresentation());
    return unarchiver ? unarchiver->decodeObject() : nullptr;
}
