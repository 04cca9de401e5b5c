// A relationship's entry of a model directory.

#include "Entavo/Model/OVRelationship.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Collections/Array.h"

#include <string_view>

namespace {

// The name at the number's place in the table; nil (logged) for a number outside it.
void setNameEntry(MutableDictionary& list, std::string_view key, const Array& names, int32_t number,
    const OVRelationship& relationship)
{
    // With a table of four names, 3 is the last number written; 4 or -1 is logged as "expected 0
    // to 3" and the key stays absent from the entry, while the rest of the entry is still written.
    if (number < 0 || static_cast<size_t>(number) >= names.count()) {
        SRLog("Warning: relationship %@ has %@ %d, expected 0 to %d; not written", relationship.name(),
            String::withUTF8(key), number, static_cast<int>(names.count()) - 1);
        return;
    }
    list.setObjectForKey(names.objectAtIndex(static_cast<size_t>(number)), key);
}

} // namespace

Ref<Dictionary> OVRelationship::propertyList() const
{
    // The stored fields are read here instead of the virtual getters, so a name that comes from
    // the meta property row, or a flag answered by a subclass, does not reach the entry.
    auto list = MutableDictionary::dictionary();
    if (name_)
        list->setObjectForKey(name_.get(), "name");
    // The destination is a weak reference: once its entity is gone the key is left out.
    if (destination_ && destination_->name())
        list->setObjectForKey(destination_->name().get(), "destination");
    if (toHelpRelationshipName_)
        list->setObjectForKey(toHelpRelationshipName_.get(), "toHelpRelationshipName");
    // The raw flag is written. The getter answers NO for a to-many relationship, so going through
    // it would lose a flag that was set.
    list->setObjectForKey(truthText(validateToManyBackRelationship_).get(), "validateToManyBackRelationship");
    list->setObjectForKey(truthText(isToMany_).get(), "isToMany");
    list->setObjectForKey(truthText(isMandatory_).get(), "isMandatory");
    list->setObjectForKey(truthText(isProtocolRelationship_).get(), "isProtocolRelationship");
    list->setObjectForKey(truthText(ownsDestination_).get(), "ownsDestination");
    list->setObjectForKey(truthText(isBackRelationship_).get(), "isBackRelationship");
    list->setObjectForKey(truthText(isHistoryRelationship_).get(), "isHistoryRelationship");
    setNameEntry(*list, "deleteRule", OVModel::deleteRuleStrings(), deleteRule_, *this);
    setNameEntry(*list, "joinSemantic", OVModel::joinSemanticStrings(), joinSemantic_, *this);
    // Joins win if a definition is set as well; the entry carries one of the two keys, not both.
    if (!joins_.empty())
        list->setObjectForKey(joinsPropertyList().get(), "joins");
    else
        list->setObjectForKey(definition().get(), "definition");
    return list;
}

// Entries keep the order of the joins. That order has meaning, because sourceAttribute and
// destinationAttribute answer from the first join. Without joins the result is an empty array.
Ref<Array> OVRelationship::joinsPropertyList() const
{
    auto lists = MutableArray::array();
    for (const auto& join : joins_)
        lists->addObject(join->propertyList().get());
    return lists;
}
