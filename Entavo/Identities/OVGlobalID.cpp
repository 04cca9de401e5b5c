/*
 * Builds, compares and stores identities made of entity name, primary key and database. The text
 * form joins the three fields with "#" and is split again on reading, while the archive form
 * writes them as separate objects. Equality and hash both start from the key's integer value, so
 * they must change together.
 */
#include "Entavo/Identities/OVGlobalID.h"

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <cstdint>

DEFINE_CLASS(OVGlobalID, Object,
    c.archivable();
    c.keyAccessor("entityName", &OVGlobalID::entityName);
    c.keyAccessor("primaryKey", &OVGlobalID::primaryKey);
    c.keyAccessor("uniqueDatabaseIdent", &OVGlobalID::uniqueDatabaseIdent);
    c.keyAccessor("stringRepresentation", &OVGlobalID::stringRepresentation););

namespace {

long long integerValue(const Number* number)
{
    // A missing key counts as 0, so isEqual does not tell it from a key of 0.
    return number ? number->longLongValue() : 0;
}

} // namespace

OVGlobalID::OVGlobalID(Ref<String> entityName, Ref<Number> primaryKey, Ref<String> uniqueDatabaseIdent)
    : entityName_(std::move(entityName))
    , primaryKey_(std::move(primaryKey))
    , uniqueDatabaseIdent_(std::move(uniqueDatabaseIdent))
{
}

Ref<OVGlobalID> OVGlobalID::globalIDWithStringRepresentation(const String* text)
{
    if (!text)
        return nullptr;
    auto parts = text->componentsSeparatedByString(*"#"_s);
    // A "#" inside the entity name or the database identity adds a part, so such a text is
    // refused.
    if (parts->count() != 3) {
        SRLog("Warning: Could not cerate gloablID from %ld components", static_cast<long>(parts->count()));
        return nullptr;
    }
    // The low 32 bits are kept: "4294967297" becomes key 1 and "-1" becomes 4294967295.
    auto key = static_cast<uint32_t>(as<String>(parts->objectAtIndex(1))->longLongValue());
    return make<OVGlobalID>(Ref<String>(as<String>(parts->objectAtIndex(0))), Number::numberWithUnsignedInt(key),
        Ref<String>(as<String>(parts->objectAtIndex(2))));
}

Ref<String> OVGlobalID::stringRepresentation() const
{
    return String::format("%@#%@#%@", entityName_, primaryKey_, uniqueDatabaseIdent_);
}

bool OVGlobalID::isEqual(const Object* other) const
{
    auto* globalID = dynamic_cast<const OVGlobalID*>(other);
    return globalID && integerValue(globalID->primaryKey_.get()) == integerValue(primaryKey_.get())
        && ::isEqual(globalID->entityName_, entityName_) && ::isEqual(globalID->uniqueDatabaseIdent_, uniqueDatabaseIdent_);
}

size_t OVGlobalID::hash() const
{
    // A missing key hashes as 0 to agree with isEqual. Name and database are left out, so objects
    // with the same key in different entities share a hash and isEqual has to separate them.
    return primaryKey_ ? primaryKey_->unsignedIntValue() : 0;
}

void OVGlobalID::encodeWithArchiver(SRArchiver& archiver) const
{
    archiver.encodeObject(entityName_);
    archiver.encodeObject(primaryKey_);
    archiver.encodeObject(uniqueDatabaseIdent_);
}

void OVGlobalID::initWithArchiver(SRUnarchiver& unarchiver)
{
    // The values are archived without names, so these reads must follow the order of
    // encodeWithArchiver.
    entityName_ = unarchiver.decodeString();
    primaryKey_ = unarchiver.decodeNumber();
    uniqueDatabaseIdent_ = unarchiver.decodeString();
}
