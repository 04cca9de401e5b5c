#pragma once

#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Platform/Core/Runtime/Class.h"

class Number;
class OVEditingContext;
class OVObject;
class String;

// Names an object across databases: entity name, primary key and the identity of the database
// (the "identification" of its root database row). Its text "<entity>#<key>#<database>" does not
// depend on the process that wrote it. Immutable, so a copy is the identity itself.
class OVGlobalID : public Object, public SRArchivingProtocol {
    OBJECT_CLASS(OVGlobalID)
public:
    OVGlobalID() = default;
    OVGlobalID(Ref<String> entityName, Ref<Number> primaryKey, Ref<String> uniqueDatabaseIdent);

    // The object's entity name and primary key with the identity of its editing context's store
    // (uniqueDatabaseIdent); a store without identity row gives the context's
    // databaseIdentifierString instead. nil without entity or numeric primary key.
    static Ref<OVGlobalID> globalIDForObject(OVObject& object);
    // The same with the store's identity given: objects of one context, named together, ask it once.
    static Ref<OVGlobalID> globalIDForObjectInDatabase(OVObject& object, Ref<String> database);
    // The identity of the context's store as globalIDForObject takes it; nil without a context.
    static Ref<String> databaseIdentOfContext(OVEditingContext* context);
    // nil, with a log line, unless the text has exactly three "#"-separated parts. The key is read
    // as a 64-bit integer and cut to unsigned 32 bits.
    static Ref<OVGlobalID> globalIDWithStringRepresentation(const String* text);

    const Ref<String>& entityName() const noexcept { return entityName_; }
    const Ref<Number>& primaryKey() const noexcept { return primaryKey_; }
    const Ref<String>& uniqueDatabaseIdent() const noexcept { return uniqueDatabaseIdent_; }

    Ref<String> stringRepresentation() const;

    // Equal texts and equal integer values of the keys (5 equals 5.0).
    bool isEqual(const Object* other) const override;
    size_t hash() const override;

    // Three objects: entity name, primary key, database identity.
    void encodeWithArchiver(SRArchiver& archiver) const override;
    void initWithArchiver(SRUnarchiver& unarchiver) override;

private:
    Ref<String> entityName_;
    Ref<Number> primaryKey_;
    Ref<String> uniqueDatabaseIdent_;
};
