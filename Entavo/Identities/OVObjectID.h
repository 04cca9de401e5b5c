#pragma once

#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class OVEntity;
class OVIdentityContext;

// The identity of a stored object within one process: a number for its entity and its unsigned
// 32-bit primary key. An identifier of 0 or below is the entity manager's number of the entity
// (valid in this process only); a positive one is the key of a meta class row, resolved through an
// editing context. Immutable, so a copy is the identity itself.
//
// Texts: "<identifier>_<key>" (stringRepresentation, this process only) and "<entity name>#<key>"
// (externalRepresentation, stable across processes); both write the key as a signed decimal, and
// the readers take it back bit for bit, so 4294967295 travels as -1.
class OVObjectID : public Object, public SRArchivingProtocol {
    OBJECT_CLASS(OVObjectID)
public:
    OVObjectID() = default;
    OVObjectID(int32_t identifier, uint32_t primaryKey) : identifier_(identifier), primaryKey_(primaryKey) {}

    // The identifier is the entity manager's number of the entity; raises like identifierForEntity.
    static Ref<OVObjectID> objectIDWithEntity(const OVEntity* entity, uint32_t primaryKey);
    static Ref<OVObjectID> objectIDWithIdentifier(int32_t identifier, uint32_t primaryKey);
    // nil for nil or a text without "_". Each part is read leniently (blanks, sign, digits; no
    // digits read as 0) and cut to 32 bits.
    static Ref<OVObjectID> objectIDWithStringRepresentation(const String* text);
    // nil unless text and context are given, the text holds a "#" and the context's model has an
    // entity of the name before the first "#".
    static Ref<OVObjectID> objectIDWithExternalRepresentation(const String* text, const OVIdentityContext* context);

    int32_t identifier() const noexcept { return identifier_; }
    uint32_t primaryKey() const noexcept { return primaryKey_; }

    // The entity manager's name for the identifier; nil for a meta class key.
    Ref<String> entityName() const;
    // entityName, or for a meta class key the context's entity of that class.
    Ref<String> entityNameWithEditingContext(const OVIdentityContext* context) const;

    Ref<String> stringRepresentation() const;
    Ref<String> externalRepresentationWithEditingContext(const OVIdentityContext* context) const;

    bool isEqual(const Object* other) const override;
    // Mixes identifier and key so that the identities of every entity spread evenly.
    size_t hash() const override;
    // By identifier (signed), then by key (unsigned).
    ComparisonResult compare(const OVObjectID& other) const;
    Ref<String> description() const override;

    // Two ints: identifier, then key.
    void encodeWithArchiver(SRArchiver& archiver) const override;
    void initWithArchiver(SRUnarchiver& unarchiver) override;

private:
    int32_t identifier_ = 0;
    uint32_t primaryKey_ = 0;
};
