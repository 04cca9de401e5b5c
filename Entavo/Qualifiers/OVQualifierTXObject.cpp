// Which qualifiers refer to the meta-object columns that every meta-derived row carries.

#include "Entavo/Qualifiers/OVQualifier.h"

#include "Entavo/Qualifiers/OVQualifierSupport.h"

namespace {

bool keyContains(const String& key, const String& part)
{
    return key.rangeOfString(part).location != NotFound;
}

bool isTXObjectAttributeName(const String& key)
{
    return OVQualifier::txobjectAttributeNames()->containsObject(&key);
}

} // namespace

// Built once on first use; the key tests below compare against this shared list.
const Ref<Array>& OVQualifier::txobjectAttributeNames()
{
    static const Ref<Array> names = Array::withObjects({"classId"_s, "creation"_s, "groupId"_s, "ownerId"_s, "privileges"_s});
    return names;
}

const Ref<Array>& OVQualifier::txobjectRelationshipNames()
{
    static const Ref<Array> names = Array::withObjects({"class"_s, "owner"_s, "group"_s});
    return names;
}

// The dot matters: "class.name" counts as a path, while "classId" counts through the attribute
// list.
bool qualifier_detail::isTXObjectKey(const String& key)
{
    return isTXObjectAttributeName(key) || keyContains(key, *"class."_s);
}

// Besides the attribute names, a path through one of the relationship names counts: "owner.name"
// contains "owner." and answers YES, a bare "owner" does not.
bool OVKeyValueQualifier::doesReferenceTXObject() const
{
    if (isTXObjectAttributeName(*key()))
        return true;
    for (const Ref<Object>& name : *txobjectRelationshipNames())
        if (keyContains(*key(), *String::format("%@.", name)))
            return true;
    return false;
}

// One side is enough, since the comparison needs both keys.
bool OVKeyComparisonQualifier::doesReferenceTXObject() const
{
    return qualifier_detail::isTXObjectKey(*rightKey()) || qualifier_detail::isTXObjectKey(*leftKey());
}

bool OVSingleKeyQualifier::doesReferenceTXObject() const { return qualifier_detail::isTXObjectKey(*key()); }

// Asks the members recursively, so nested compounds are covered, and stops at the first YES.
// Members that are no qualifiers are skipped, and an empty compound answers NO.
bool OVCompoundQualifier::doesReferenceTXObject() const
{
    for (const Ref<Object>& member : *qualifiers())
        if (auto* qualifier = as<OVQualifier>(member.get()); qualifier && qualifier->doesReferenceTXObject())
            return true;
    return false;
}
