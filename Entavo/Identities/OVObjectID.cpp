/*
 * Creates per-process object identities and converts them to and from texts and archives. The
 * factories that take an entity or an external text go through the entity manager for the number,
 * while the others take the number as given. The sign of the identifier decides how a name is
 * found: the manager answers for 0 and below, an editing context for positive values. External
 * texts carry that name instead of the number, so writing and reading them both need a context
 * that can resolve it.
 */
#include "Entavo/Identities/OVObjectID.h"

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Entavo/Identities/OVEntityManager.h"
#include "Entavo/Identities/OVIdentityContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <optional>
#include <utility>

DEFINE_CLASS(OVObjectID, Object,
    c.archivable();
    c.keyAccessor("identifier", &OVObjectID::identifier);
    c.keyAccessor("primaryKey", &OVObjectID::primaryKey);
    c.keyAccessor("entityName", &OVObjectID::entityName);
    c.keyAccessor("stringRepresentation", &OVObjectID::stringRepresentation););

namespace {

// A number of an identity text, cut to 32 bits so that a key written as a negative number reads
// back as the same unsigned key.
uint32_t thirtyTwoBitsOf(const String& text)
{
    // Reading 64 bits before the cut lets both spellings of a key through: "-1" and "4294967295"
    // each give 4294967295.
    return static_cast<uint32_t>(text.longLongValue());
}

// The text before and after the first occurrence of the separator; nullopt when there is none.
std::optional<std::pair<Ref<String>, Ref<String>>> splitAtFirst(const String& text, const String& separator)
{
    Range found = text.rangeOfString(separator);
    if (!found.found())
        return std::nullopt;
    // Further separators stay in the second part: "a_b_c" split at "_" gives "a" and "b_c".
    return std::pair {text.substringToIndex(found.location), text.substringFromIndex(found.location + found.length)};
}

} // namespace

Ref<OVObjectID> OVObjectID::objectIDWithEntity(const OVEntity* entity, uint32_t primaryKey)
{
    return make<OVObjectID>(OVEntityManager::manager().identifierForEntity(entity), primaryKey);
}

Ref<OVObjectID> OVObjectID::objectIDWithIdentifier(int32_t identifier, uint32_t primaryKey)
{
    return make<OVObjectID>(identifier, primaryKey);
}

Ref<OVObjectID> OVObjectID::objectIDWithStringRepresentation(const String* text)
{
    auto parts = text ? splitAtFirst(*text, *"_"_s) : std::nullopt;
    if (!parts)
        return nullptr;
    // From "-3_-1" the first part is turned back into the signed identifier -3, while the key
    // stays unsigned as 4294967295.
    return make<OVObjectID>(static_cast<int32_t>(thirtyTwoBitsOf(*parts->first)), thirtyTwoBitsOf(*parts->second));
}

Ref<OVObjectID> OVObjectID::objectIDWithExternalRepresentation(const String* text, const OVIdentityContext* context)
{
    if (!text || !context || !context->model())
        return nullptr;
    auto parts = splitAtFirst(*text, *"#"_s);
    if (!parts)
        return nullptr;
    auto entity = context->model()->entityNamed(*parts->first);
    if (!entity)
        return nullptr;
    // The entity is numbered anew in this process, so the result equals identities made here
    // whatever number the writing process used.
    return objectIDWithEntity(entity.get(), thirtyTwoBitsOf(*parts->second));
}

Ref<String> OVObjectID::entityName() const
{
    // A positive identifier is no position in the manager's list; returning early also spares the
    // manager's log line for unknown numbers.
    if (identifier_ > 0)
        return nullptr;
    return OVEntityManager::manager().entityNameForIdentifier(identifier_);
}

Ref<String> OVObjectID::entityNameWithEditingContext(const OVIdentityContext* context) const
{
    // 0 is the number of the manager's first entity, so the border between the two kinds lies
    // between 0 and 1.
    if (identifier_ < 1)
        return entityName();
    return context ? context->entityNameForClassId(*Number::numberWithInt(identifier_)) : nullptr;
}

Ref<String> OVObjectID::stringRepresentation() const
{
    // The cast matches the signed %d: identifier -2 with key 4294967295 is written "-2_-1".
    return String::format("%d_%d", identifier_, static_cast<int32_t>(primaryKey_));
}

Ref<String> OVObjectID::externalRepresentationWithEditingContext(const OVIdentityContext* context) const
{
    auto name = entityNameWithEditingContext(context);
    // Without a name there is no text, since the reader finds the entity by the part before "#".
    if (!name)
        return nullptr;
    return String::format("%@#%d", name, static_cast<int32_t>(primaryKey_));
}

bool OVObjectID::isEqual(const Object* other) const
{
    if (other == this)
        return true;
    auto* objectID = dynamic_cast<const OVObjectID*>(other);
    return objectID && objectID->identifier_ == identifier_ && objectID->primaryKey_ == primaryKey_;
}

size_t OVObjectID::hash() const
{
    // The 64 bits of identifier and key through a finaliser that lets every input bit reach every
    // output bit, so neither the entity number nor the key's low bits are lost.
    uint64_t mixed = (static_cast<uint64_t>(static_cast<uint32_t>(identifier_)) << 32) | primaryKey_;
    // A multiplication carries bits upwards only, so each step first folds high bits down with a
    // shift. Otherwise the identifier in the upper half would not affect the low bits of the hash.
    mixed = (mixed ^ (mixed >> 30)) * 0xbf58476d1ce4e5b9ull;
    mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111ebull;
    return static_cast<size_t>(mixed ^ (mixed >> 31));
}

ComparisonResult OVObjectID::compare(const OVObjectID& other) const
{
    // Direct comparison avoids the overflow a subtraction could cause. Identifier -2 sorts before
    // -1, so entities numbered later come first; within one entity, key 4294967295 comes last. The
    // result is Same exactly when isEqual holds.
    if (identifier_ != other.identifier_)
        return identifier_ < other.identifier_ ? ComparisonResult::Ascending : ComparisonResult::Descending;
    if (primaryKey_ != other.primaryKey_)
        return primaryKey_ < other.primaryKey_ ? ComparisonResult::Ascending : ComparisonResult::Descending;
    return ComparisonResult::Same;
}

Ref<String> OVObjectID::description() const
{
    return String::format("%@ %d/%d", Object::description(), identifier_, static_cast<int32_t>(primaryKey_));
}

void OVObjectID::encodeWithArchiver(SRArchiver& archiver) const
{
    archiver.encodeInt(identifier_);
    archiver.encodeInt(static_cast<int32_t>(primaryKey_));
}

void OVObjectID::initWithArchiver(SRUnarchiver& unarchiver)
{
    identifier_ = unarchiver.decodeInt();
    // The key was archived as a signed int; the cast restores its bits, so -1 becomes 4294967295
    // again.
    primaryKey_ = static_cast<uint32_t>(unarchiver.decodeInt());
}
