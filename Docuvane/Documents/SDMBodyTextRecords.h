#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <map>
#include <utility>

class OVObject;
class String;

// A new record of the entity in the section's editing context, inserted and added to the section's
// relationship (both sides); nil when the context has no such entity or refuses the insertion.
Ref<OVObject> newRecordOfSection(OVObject& section, const char* entityName, const char* relationship);

// The records the reader of stored body text looks up by id: a section's text objects and links
// (each section's table read once per reading), records fetched in copy mode only where the user
// may read them, and the new links of copies.
class SDMBodyTextRecords {
public:
    // The last of the section's text objects (links) with that `txobjectId`, or nil.
    Ref<OVObject> textObjectOfSection(OVObject& section, long long identifier);
    Ref<OVObject> linkOfSection(OVObject& section, long long identifier);
    // The record with that key of the entity or an entity below it, in the section's editing
    // context; nil with a log line when the current user may not read it.
    Ref<OVObject> readableRecordOfFamily(OVObject& section, const char* entityName, long long identifier);
    // A new `SDM_Link` of the section with the target (when given), URL and text.
    Ref<OVObject> newLinkInSection(OVObject& section, OVObject* target, String* url, String* text);

private:
    using RecordsById = std::map<long long, Ref<OVObject>>;
    Ref<OVObject> recordOfSection(OVObject& section, const char* relationship, long long identifier);

    std::map<std::pair<OVObject*, const char*>, RecordsById> byRelationship_;
};
