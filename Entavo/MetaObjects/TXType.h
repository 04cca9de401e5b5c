#pragma once

#include "Entavo/MetaModel/TXBaseTypes.h"
#include "Entavo/MetaObjects/TXBase.h"

// A type a property can have: a base type (no "classId", named after a base type the "basetypes"
// resource describes), a meta type (no "classId", named "_User_", "TXObject" or "TXGroup") or the
// type of a class ("classId" and "class" refer to it). The base-type tables are TXBaseTypes'.
class TXType : public TXBase, public TXBaseTypes {
    OBJECT_CLASS(TXType)
public:
    bool isBaseType() const;
    bool isBaseOrMetaType() const;
    // The resource's description of the row's base type; nil for other rows.
    Ref<Dictionary> infoForBaseType() const;
    using TXBaseTypes::infoForBaseType;

    // The type row of the class: among the objects in the context first, else fetched.
    static Ref<OVObject> typeForClass(OVObject& txclass, OVEditingContext& context);
    // Inserts a row without "classId" for each base and meta type name that no such row has; its
    // identification is the name.
    static void createBaseAndMetaTypesInEditingContext(OVEditingContext& context);
};
