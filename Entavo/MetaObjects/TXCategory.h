#pragma once

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/Key.h"

// A property category: one of ten rows, "kind" 0 to 9, that say what a meta property is
// (attribute, relationship of one of six kinds, history, derived value or list).
class TXCategory : public OVObject {
    OBJECT_CLASS(TXCategory)
public:
    enum Kind : int {
        Attribute,
        AttributesWithBack,
        Reference,
        ReferencesWithBack,
        AttachmentsWithBack,
        PossessionsWithBack,
        ManyToMany,
        History,
        DerivedProperty,
        DerivedArray,
    };
    // "Attribute", "AttributesWithBack", ..., "Derived Array", in kind order.
    static const Array& categoryNames();

    // Inserts a row for each kind whose name no row has yet; existing rows are matched by name
    // only and left as they are.
    static void createCategoriesInEditingContext(OVEditingContext& context);
    // The last row of the kind, inserted ones included; nil when there is none.
    static Ref<OVObject> categoryForKind(int kind, OVEditingContext& context);

    // "identification" is the name.
    Ref<Object> ownValueForKey(const String& key) override;
};
