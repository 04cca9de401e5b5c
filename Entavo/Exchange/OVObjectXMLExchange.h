#pragma once

#include "Platform/Core/Runtime/Object.h"

class Array;
class Dictionary;
class MutableArray;
class MutableDictionary;
class OVEditingContext;
class OVEntity;
class OVObject;
class String;

// Object graphs as XML-like text: one element per object named after its entity (through the map
// dictionary), with one child element per property; related objects nested, an object met again
// written as a self-closing reference element. The import finds or creates the objects by import
// kind: 0 by "remotePrimaryKey" = the element id, 1 by primary key = the element's
// "remotePrimaryKey", 2 and above by the unique dictionary's key (else the primary key), the
// creation entities always anew; kinds 2 and above clear what the text no longer holds.
//
// The dictionaries that steer it (all optional): the map (entity and "entity::property" names to
// element names; an import map holds the inverse pairs), the unique dictionary (entity name → the
// key that identifies an object in every database), the care dictionary (entity name → the
// properties to export; made from the map's keys), the accepted relationships of the narrow
// export ("entity::path"). Each import is all or nothing (OVImportRun) and bounded in size.
class OVObjectXMLExchange {
public:
    // Texts longer than this (UTF-16 units) are not imported.
    static constexpr size_t MaximumTextLength = size_t(1) << 28;

    // Full export; nil when a value has no XML form ("%@ does not respond to %@!" reported).
    static Ref<String> xmlRepresentationForObjects(const Array& objects, const Dictionary* mapDic, const Dictionary* uniqueDic = nullptr);
    static Ref<String> xmlRepresentationForObjects(const Array& objects, const Dictionary* mapDic, const Dictionary* uniqueDic,
        const Dictionary* careDic, MutableArray& exportedObjects);
    static Ref<String> xmlRepresentation(OVObject& object, const Dictionary* mapDic, const Dictionary* uniqueDic, const Dictionary* careDic,
        MutableArray& exportedObjects);

    // Narrow export: the attributes, and only the relationships and attribute paths accepted for
    // the object's exact entity.
    static Ref<String> xmlRepresentationForObjectsWithAcceptedRelationships(const Array& objects, const Array* accepted,
        const Dictionary* mapDic = nullptr);
    static Ref<String> xmlRepresentationForObjectsWithAcceptedRelationships(const Array& objects, const Array* accepted,
        const Dictionary* mapDic, MutableArray& exportedObjects);

    // The top-level objects of the text, in text order; nil when the import was refused (reported,
    // nothing of it kept).
    static Ref<Array> objectsFromXMLRepresentation(const String& text, OVEditingContext& context, int importKind,
        const Array* creationEntities, const Dictionary* mapDic = nullptr, const Dictionary* uniqueDic = nullptr);
    // The same with the caller's object registry ("<entity>_<id>" → object) and no unique dictionary.
    static Ref<Array> objectsFromXMLRepresentation(const String& text, OVEditingContext& context, int importKind,
        const Array* creationEntities, const Dictionary* mapDic, MutableDictionary& registry);
    // The first element of the text; the text after it goes to rightText when given.
    static Ref<OVObject> objectFromXMLRepresentation(const String& text, OVEditingContext& context, int importKind,
        const Array* creationEntities, const Dictionary* mapDic, const Dictionary* uniqueDic, MutableDictionary* registry = nullptr,
        Ref<String>* rightText = nullptr);

    // Class-wide: "<entity>::<relationship>" → the key that members left out of an imported
    // to-many relationship get "Deprecated" appended to, instead of leaving it.
    static void setToManyRenameInstructionDic(const Dictionary* instructions);

    // Name translation through the map.
    static Ref<String> translateEntityName(const String* name, const Dictionary* mapDic);
    static Ref<String> translatePropertyName(const String* name, const OVEntity& entity, const Dictionary* mapDic);
    static Ref<String> translatePropertyName(const String* name, const String* entityName, const Dictionary* mapDic);

    // YES for meta rows whose module may not be exported.
    static bool suppressXMLExport(OVObject& object);
    // The lists of the care dictionary under the entity's name and its ancestors' names, in that order.
    static Ref<Array> careDicKeysForEntity(const Dictionary& careDic, const OVEntity& entity);
    // The care dictionary of a map: for "entity::property" keys, property under entity.
    static Ref<Dictionary> careDicForMap(const Dictionary& mapDic);
};
