/*
 * Finds database entries by identity and inserts those that do not exist yet. Lookups go through
 * the editing context, which remembers object IDs, so a fetch is needed only when that memory
 * yields no object. Creating the root entry may save the context; adding a peer entry leaves
 * saving to the caller.
 */
#include "Entavo/MetaObjects/TXDatabase.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(TXDatabase, OVObject);

Ref<OVObject> TXDatabase::rootDatabaseWithEditingContext(OVEditingContext& context)
{
    // Read before the insertion, so that the new row cannot affect the answer.
    const bool hadChanges = context.hasChanges();
    if (auto root = context.rootDatabaseEntry())
        return root;
    auto root = TXBase::insertRow(context, "TXDatabase");
    if (!root) {
        SRLog("Ouch! Tried and failed to create root database entry in editingContext %@", &context);
        return nullptr;
    }
    auto ident = TXBase::newIdentification();
    root->takeValueForKey(ident.get(), &"identification"_key);
    // A save would also write the caller's pending edits, so with earlier changes the new row
    // waits for the caller's own save.
    if (!hadChanges)
        context.saveChanges();
    SRLog("Create root database entry %@ in %@", ident.get(), &context);
    if (auto* objectID = root->objectID())
        context.setRootDatabaseID(objectID);
    return root;
}

Ref<OVObject> TXDatabase::databaseWithEditingContextUniqueIdent(OVEditingContext& context, const String& ident)
{
    if (auto* remembered = context.databaseObjectIDForUniqueIdent(ident)) {
        // A remembered ID that yields no object falls through to the fetch, whose result then
        // replaces it.
        if (auto entry = context.objectForObjectID(*remembered))
            return entry;
    }
    auto entries = TXBase::fetchRows(context, "TXDatabase",
        OVKeyValueQualifier::qualifierWithKey(*"identification"_s, Selector("isEqualTo:"), Ref<Object>(const_cast<String*>(&ident))));
    auto entry = Ref<OVObject>(as<OVObject>(entries->lastObject()));
    // A miss is not remembered, so the next call fetches again.
    if (entry && entry->objectID())
        context.setDatabaseObjectIDForUniqueIdent(entry->objectID(), ident);
    return entry;
}

void TXDatabase::secureExistenceOfPeerEntryForUniqueIdent(const String& ident, const String* name,
    const Dictionary& connectionDic, OVEditingContext& context)
{
    // An entry that is found stays untouched: a different name or new connection values are not
    // copied into it.
    if (databaseWithEditingContextUniqueIdent(context, ident))
        return;
    auto entry = TXBase::insertRow(context, "TXDatabase");
    if (!entry)
        return;
    entry->takeValueForKey(const_cast<String*>(&ident), &"identification"_key);
    // A nil name is stored as an empty string.
    entry->takeValueForKey(name ? const_cast<String*>(name) : String::string().get(), &"name"_key);
    auto* entity = entry->entity();
    for (const Ref<Array> list = connectionDic.allKeys(); const auto& key : *list) {
        auto* keyText = as<String>(key.get());
        auto attribute = keyText && entity ? entity->attributeNamed(*keyText) : nullptr;
        // Keys unknown to the entity are skipped, and key columns are excluded so that connection
        // values cannot alter the row's identity or its links.
        if (!attribute || attribute->isForeignKey() || ::isEqual(attribute->name().get(), entity->primaryKeyAttributeName().get()))
            continue;
        entry->takeValueForKey(connectionDic.objectForKey(*keyText), keyText);
    }
}
