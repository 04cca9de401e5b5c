#pragma once

// How the tags of an imported OSM element land on an object of the map database. A tag is stored
// under an attribute only where the attribute mirrors an OSM tag; the engine's own columns (keys,
// tile values, derived values, the node list, kind, info, streetCategory) never take a tag, so
// outside data cannot change how the engine files or routes an object. Every other tag goes to the
// object's "info" as "key=value", nothing is dropped. The kind of a node or way is proposed by the
// tags that classify it (place, natural, landuse, waterway, ...) as "key_value", or the key alone
// for the value "yes"; names, refs and other descriptive tags never propose one.

#include "Platform/Core/Runtime/Ref.h"

#include <string>
#include <string_view>

class Object;
class OVAttribute;
class OVEntity;
class String;

class VIZOSMTagRule {
public:
    // The attribute of the entity that stores a tag of the key; nil when the tag goes to "info".
    static Ref<OVAttribute> attributeForTag(const OVEntity& entity, const String& key);
    // The value as its column keeps it: a number for a number column (integers also from "yes",
    // "true", "no", "false"), texts cut to the column's width at a character boundary; nil when the
    // value does not fit the column (the tag then goes to "info").
    static Ref<Object> storedValue(const OVAttribute& attribute, std::u16string_view value);
    // Whether a tag of the key proposes the kind of a node or way.
    static bool classifiesObject(std::u16string_view key);
    // "key_value", or the key alone for "yes" in any letter case.
    static Ref<String> proposedKind(std::u16string_view key, std::u16string_view value);
};
