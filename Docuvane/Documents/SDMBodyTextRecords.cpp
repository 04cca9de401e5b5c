/*
 * Finds and makes the records that belong to a section of body text. Lookups by `txobjectId` go
 * through a table built once for each section and relationship, while lookups by primary key ask
 * the editing context and check the user's read access. New records are inserted into the
 * section's context first and then tied to the section.
 */
#include "Docuvane/Documents/SDMBodyTextRecords.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMLink.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

// The key holds the relationship's name as a pointer, compared by address and not by its letters,
// so each relationship has to come in as the same literal every time.
Ref<OVObject> SDMBodyTextRecords::recordOfSection(OVObject& section, const char* relationship, long long identifier)
{
    // The table is entered before the relationship is read, so a section without records is
    // remembered as empty. Records added to the section later are not found through this object.
    auto [entry, added] = byRelationship_.try_emplace({&section, relationship});
    if (added) {
        auto* records = as<Array>(nilForNull(section.valueForKey(*String::withUTF8(relationship))).get());
        for (const auto& element : records ? records->elements() : Array::Elements {}) {
            auto* record = as<OVObject>(element.get());
            if (auto* key = record ? as<Number>(nilForNull(record->valueForKey(*"txobjectId"_s)).get()) : nullptr)
                entry->second[key->longLongValue()] = record;
        }
    }
    auto found = entry->second.find(identifier);
    return found == entry->second.end() ? nullptr : found->second;
}

Ref<OVObject> SDMBodyTextRecords::textObjectOfSection(OVObject& section, long long identifier)
{
    return recordOfSection(section, "textObjects", identifier);
}

Ref<OVObject> SDMBodyTextRecords::linkOfSection(OVObject& section, long long identifier) { return recordOfSection(section, "links", identifier); }

Ref<OVObject> SDMBodyTextRecords::readableRecordOfFamily(OVObject& section, const char* entityName, long long identifier)
{
    OVEditingContext* context = section.editingContext();
    auto family = context ? context->entityNamed(*String::withUTF8(entityName), false) : nullptr;
    if (!family)
        return nullptr;
    auto key = Number::numberWithLongLong(identifier);
    for (const auto& entity : family->subEntitiesVisitChildrenIncludingSelf()) {
        // Only entities without sub-entities are asked for the key; one that has some is covered
        // by its descendants in the walk.
        if (!entity->subEntities().empty())
            continue;
        auto record = context->objectWithPrimaryKey(key.get(), *entity->name());
        if (!record)
            continue;
        auto user = context->currentUser();
        // The first record found decides: if it may not be read, the search ends with nil and the
        // remaining entities are not tried.
        if (context->readAccessGranted(*record, user.get()))
            return record;
        SRLog("%@ %@ may not be read: not copied", entity->name().get(), key.get());
        return nullptr;
    }
    return nullptr;
}

Ref<OVObject> newRecordOfSection(OVObject& section, const char* entityName, const char* relationship)
{
    OVEditingContext* context = section.editingContext();
    auto entity = context ? context->entityNamed(*String::withUTF8(entityName), false) : nullptr;
    auto record = entity ? context->createObjectForEntity(entity.get()) : nullptr;
    // The record joins the relationship only after the context has accepted it, so a refused one
    // never shows up in the section.
    if (!record || !context->insertObject(*record))
        return nullptr;
    section.addObjectToBothSidesOfRelationshipWithKey(record.get(), *String::withUTF8(relationship));
    return record;
}

Ref<OVObject> SDMBodyTextRecords::newLinkInSection(OVObject& section, OVObject* target, String* url, String* text)
{
    Ref<OVObject> link = newRecordOfSection(section, "SDM_Link", "links");
    if (!link)
        return nullptr;
    // Target, URL and text are independent of each other; one that is nil leaves the new link's
    // attribute untouched.
    if (target)
        SDMLink::assignTargetToLink(*target, *link);
    if (url)
        link->takeValueForKey(url, &*"url"_s);
    if (text)
        link->takeValueForKey(text, &*"string"_s);
    return link;
}
