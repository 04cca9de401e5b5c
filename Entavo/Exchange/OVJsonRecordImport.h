#pragma once

#include "Platform/Core/Runtime/Object.h"

class Array;
class Dictionary;
class MutableDictionary;
class OVEditingContext;
class OVEntity;
class OVObject;
class String;

// Records of a client program, read from JSON, imported into an editing context. A record carries
// the client's "entityName" and "primaryKey" and, for objects the server has, the server's key
// "remoteId"; other keys name properties of the server entity through the key map
// ("<server entity>::<client key>" → server key). Nested dictionaries and lists are imported as
// the destinations of relationships. Each call is all or nothing (OVImportRun).
class SRHTTPRequestLocalExtension {
public:
    // Client entity name → {client primary key → server primary key}; nil when every record
    // lacked its bookkeeping keys, or when a record was refused (reported, nothing kept).
    static Ref<Dictionary> responseDicForImportingJsonRecords(const Array* records, OVEditingContext& context, const Dictionary* map);
    // One record and what it holds; a record met before in the run answers the same object.
    static Ref<OVObject> importJsonRecord(const Dictionary& record, OVEntity* entity, OVEditingContext& context,
        const Dictionary* map, MutableDictionary& reponseDic, MutableDictionary& generatedObjectDic);
};

// Duplicates of objects described by records, and objects identified by a remote id, made in an
// editing context (the database context offers them under these names). Each call is all or
// nothing; a record may only name the given entity or one of its sub-entities.
class OVJsonRecordImport {
public:
    // nil when the model has no such entity; else the duplicates made from the dictionaries.
    static Ref<Array> generateDuplicatesOfEntityNamed(OVEditingContext& context, const String& entityName, const Array& records);
    static Ref<OVObject> generateDuplicateFromJsonDic(OVEditingContext& context, const Dictionary& record, OVEntity& entity);
    // nil when the model has no such entity; else the objects imported by remote id.
    static Ref<Array> generateObjectsOfEntityNamed(OVEditingContext& context, const String& entityName, const Array& records);
    static Ref<OVObject> generateObjectOfEntityNamed(OVEditingContext& context, const String& entityName, const Dictionary& record);
    // Creates or updates the object whose "remoteId" is the record's "id", custom logic switched
    // off for the call.
    static Ref<OVObject> importObjectFromJsonDic(OVEditingContext& context, const Dictionary& record, OVEntity& entity);

    // A date text as written by the exchange ("%Y-%m-%d %H:%M:%S %z", else without the zone).
    static Ref<Object> dateFromText(const String& text);
};
