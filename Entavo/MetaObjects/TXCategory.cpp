/*
 * Keeps the fixed list of property categories, fills in the rows missing from a context and finds
 * a row by its kind. The position of a name in the list is the kind stored with the row, which
 * ties the list to the Kind enumeration.
 */
#include "Entavo/MetaObjects/TXCategory.h"

#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(TXCategory, OVObject);

const Array& TXCategory::categoryNames()
{
    // The order must match Kind: "ManyToMany" stands at index 6, the value of ManyToMany there and
    // of ManyToManyCategoryKind. Moving a name would give new rows a different kind.
    static const Ref<Array> names = Array::withObjects({"Attribute"_s, "AttributesWithBack"_s, "Reference"_s,
        "ReferencesWithBack"_s, "AttachmentsWithBack"_s, "PossessionsWithBack"_s, "ManyToMany"_s, "History"_s,
        "Derived Property"_s, "Derived Array"_s});
    return *names;
}

void TXCategory::createCategoriesInEditingContext(OVEditingContext& context)
{
    auto existing = TXBase::fetchRows(context, "TXCategory", nullptr);
    auto names = existing->valueForKey("name"_key);
    auto* existingNames = as<Array>(names.get());
    const auto& wanted = categoryNames();
    for (size_t kind = 0; kind < wanted.count(); ++kind) {
        if (existingNames && existingNames->containsObject(wanted[kind]))
            continue;
        auto row = TXBase::insertRow(context, "TXCategory");
        // A failed insertion ends the loop; rows inserted before it stay in the context.
        if (!row)
            return;
        row->takeValueForKey(wanted[kind], &"name"_key);
        row->takeValueForKey(Number::numberWithInt(static_cast<int>(kind)).get(), &"kind"_key);
    }
}

Ref<OVObject> TXCategory::categoryForKind(int kind, OVEditingContext& context)
{
    auto rows = TXBase::fetchRows(context, "TXCategory",
        OVKeyValueQualifier::qualifierWithKey(*"kind"_s, Selector("isEqualTo:"), Number::numberWithInt(kind)));
    return rows->count() ? Ref<OVObject>(as<OVObject>(rows->lastObject())) : nullptr;
}

Ref<Object> TXCategory::ownValueForKey(const String& key)
{
    // Category names are fixed, so the name can serve as the handle that other meta rows get from
    // a generated identification.
    if (key.isEqualToString(&"identification"_key))
        return OVObject::ownValueForKey("name"_key);
    return OVObject::ownValueForKey(key);
}
