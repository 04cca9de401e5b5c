#pragma once

#include "Platform/Core/Runtime/Object.h"

class Dictionary;
class OVEditingContext;
class OVEntity;
class OVObject;
class SRJsonExporter;
class String;

// Enterprise objects in the JSON writer, and JSON records back into objects. Every object answers
// "jasonString" and "jasonStringWithJsonExporter:" (a category on OVObject), so lists and
// dictionaries holding objects write them; an object met again in one export is written as its
// key and entity name. An object is written in one of four forms: a reference (met before), the
// entity's translation table's keys, just "remoteId" and "entityName" (an object of another
// system without modification date), or every exportable property. Entity names are written
// without their module prefix, and the import reads them back the same way.
class OVObjectJSONExchange {
public:
    static Ref<String> jasonString(OVObject& object);
    static Ref<String> jasonStringWithJsonExporter(OVObject& object, SRJsonExporter& exporter);

    // The writer state's registry of objects written in full; off while the writer ignores it.
    static bool isAlreadyExported(const SRJsonExporter& exporter, OVObject& object);
    static void registerExportOfObject(SRJsonExporter& exporter, OVObject& object);

    // The record's object: found by its remote id (the object's primary key here) or created,
    // then its keys set (through the map "<entity>::<key>" → property). nil when the record names
    // no known entity, or when the import was refused (reported, nothing of it kept).
    static Ref<OVObject> importJasonDic(const Dictionary& record, OVEntity& entity, OVEditingContext& context, const Dictionary* map);
    // Always nil: duplicating records is the database context's (generateDuplicatesOfEntityNamed).
    static Ref<Object> duplicatedObjectsFromJsonRecords(const Object* records, OVEditingContext& context);

    // The entity name as written: the text after the first "_", or the whole name.
    static Ref<String> exportedEntityName(const OVEntity& entity);
};
