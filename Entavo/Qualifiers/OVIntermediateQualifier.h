#pragma once

#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Dictionary.h"

class OVRelationship;

// The destinations of a flattened (many-to-many) relationship of one owner: rendered into SQL
// through the help entity's rows. And- and or-qualifiers skip it when they evaluate in memory;
// evaluated on its own it tells whether an object is one of the owner's destinations.
//
// Ownership: holds the relationship, the owner and the value dictionary (source attribute name
// → the owner's value).
class OVIntermediateQualifier : public OVQualifier {
    OBJECT_CLASS(OVIntermediateQualifier)
public:
    OVIntermediateQualifier(Ref<OVRelationship> relationship, Ref<Dictionary> valueDic, Ref<Object> owner);

    const Ref<OVRelationship>& relationship() const noexcept { return relationship_; }
    const Ref<Dictionary>& valueDic() const noexcept { return valueDic_; }
    const Ref<Object>& owner() const noexcept { return owner_; }

    // YES when the object's fetched inverse relationship holds the owner; otherwise when one of the
    // object's help rows (reached through the inverse of the help entity's care relationship)
    // links it to the owner's key.
    bool evaluateWithObject(Object* object) const override;
    Ref<String> sqlStringForSQLExpression(OVSQLExpression& expression) const override;
    Ref<String> description() const override;

protected:
    // Keys reach the value dictionary's entries.
    Ref<Object> ownValueForKey(const String& key) override;

private:
    bool isLinkedThroughHelpRows(Object& object) const;

    Ref<OVRelationship> relationship_;
    Ref<Dictionary> valueDic_;
    Ref<Object> owner_;
};
