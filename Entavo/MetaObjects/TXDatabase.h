#pragma once

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/Key.h"

// A database identity entry. The root entry (without name) holds the identity of the database it
// is stored in; a peer entry (with a name) holds another database's identity and connection values.
class TXDatabase : public OVObject {
    OBJECT_CLASS(TXDatabase)
public:
    // The root entry, created (and saved at once when the context had no unsaved changes) when the
    // database has none; nil only when it can be neither found nor created (logged).
    static Ref<OVObject> rootDatabaseWithEditingContext(OVEditingContext& context);
    // The entry with the identity, or nil.
    static Ref<OVObject> databaseWithEditingContextUniqueIdent(OVEditingContext& context, const String& ident);
    // Inserts an entry for the identity unless there is one; takes the connection values whose
    // keys are stored attributes of the entity (neither primary nor foreign key). Does not save.
    static void secureExistenceOfPeerEntryForUniqueIdent(const String& ident, const String* name,
        const Dictionary& connectionDic, OVEditingContext& context);
};
