#pragma once

#include <vector>

class DraggingInfo;
class OVEditingContext;
class OVObject;

// The records a drag from this process brings into the context, each once, in the drag's order:
// identity texts under "OVObjectsPboardType" and form tables' archives of identities. A drag from
// another process brings none (its identity texts name entities by that process's numbers). Only
// records of the entity (or its sub-entities) count; with no entity name, every record.
std::vector<OVObject*> droppedRecordsOfEntity(DraggingInfo& info, OVEditingContext* context, const char* entityName);

class Array;
class Pasteboard;

// Declares "OVObjectsPboardType" and writes the identity texts of the records among the items.
bool writeRecordsToPasteboard(Array* items, Pasteboard* pasteboard);
