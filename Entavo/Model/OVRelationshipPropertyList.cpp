// A relationship's entry of a model directory: writing it, and reading a relationship from it.

#include "Entavo/Model/OVRelationship.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Exception.h"

#include <array>
#include <string_view>

namespace {

// Indexed by the rule's resp. the semantic's number.
constexpr std::array<std::string_view, 4> deleteRuleStrings {
    "EODeleteRuleNullify", "EODeleteRuleCascade", "EODeleteRuleDeny", "EODeleteRuleNoAction"};
constexpr std::array<std::string_view, 4> joinSemanticStrings {
    "EOInnerJoin", "EOFullOuterJoin", "EOLeftOuterJoin", "EORightOuterJoin"};

// Nil for a number outside the table.
Ref<String> nameForNumber(const std::array<std::string_view, 4>& names, int32_t number)
{
    if (number < 0 || static_cast<size_t>(number) >= names.size())
        return nullptr;
    return String::withUTF8(names[static_cast<size_t>(number)]);
}

// 0 for a missing or unknown name.
int32_t numberForName(const std::array<std::string_view, 4>& names, const String* name)
{
    if (!name)
        return 0;
    std::string utf8 = name->utf8();
    for (size_t index = 0; index < names.size(); ++index) {
        if (names[index] == utf8)
            return static_cast<int32_t>(index);
    }
    SRLog("Warning: unknown relationship rule name %@, using %@", name, String::withUTF8(names[0]));
    return 0;
}

void setNumberEntry(MutableDictionary& list, std::string_view key, const std::array<std::string_view, 4>& names,
    int32_t number, const OVRelationship& relationship)
{
    auto name = nameForNumber(names, number);
    if (!name) {
        SRLog("Warning: relationship %@ has %@ %d, expected 0 to 3; not written", relationship.name(),
            String::withUTF8(key), number);
        return;
    }
    list.setObjectForKey(name.get(), key);
}

Ref<OVAttribute> joinAttribute(const OVEntity* entity, const Dictionary& joinList, std::string_view key,
    const OVRelationship& relationship)
{
    auto name = stringForKey(joinList, key);
    auto attribute = entity && name ? entity->findAttributeNamed(*name) : nullptr;
    if (!attribute)
        throw InvalidArgumentException(String::format("relationship %@ of entity %@: join %@ %@ names no attribute of %@",
            relationship.name(), relationship.entity()->name(), String::withUTF8(key), name,
            entity ? entity->name() : nullptr)->utf8());
    return attribute;
}

} // namespace

Ref<Dictionary> OVRelationship::propertyList() const
{
    auto list = MutableDictionary::dictionary();
    if (name_)
        list->setObjectForKey(name_.get(), "name");
    if (destination_ && destination_->name())
        list->setObjectForKey(destination_->name().get(), "destination");
    if (toHelpRelationshipName_)
        list->setObjectForKey(toHelpRelationshipName_.get(), "toHelpRelationshipName");
    list->setObjectForKey(truthText(validateToManyBackRelationship_).get(), "validateToManyBackRelationship");
    list->setObjectForKey(truthText(isToMany_).get(), "isToMany");
    list->setObjectForKey(truthText(isMandatory_).get(), "isMandatory");
    list->setObjectForKey(truthText(isProtocolRelationship_).get(), "isProtocolRelationship");
    list->setObjectForKey(truthText(ownsDestination_).get(), "ownsDestination");
    list->setObjectForKey(truthText(isBackRelationship_).get(), "isBackRelationship");
    list->setObjectForKey(truthText(isHistoryRelationship_).get(), "isHistoryRelationship");
    setNumberEntry(*list, "deleteRule", deleteRuleStrings, deleteRule_, *this);
    setNumberEntry(*list, "joinSemantic", joinSemanticStrings, joinSemantic_, *this);
    if (!joins_.empty())
        list->setObjectForKey(joinsPropertyList().get(), "joins");
    else
        list->setObjectForKey(definition().get(), "definition");
    return list;
}

Ref<Array> OVRelationship::joinsPropertyList() const
{
    auto lists = MutableArray::array();
    for (const auto& join : joins_)
        lists->addObject(join->propertyList().get());
    return lists;
}

Ref<OVRelationship> OVRelationship::relationshipWithPropertyList(const Dictionary& propertyList, OVEntity& entity)
{
    auto relationship = make<OVRelationship>();
    relationship->setName(stringForKey(propertyList, "name").get());
    relationship->setEntity(&entity);
    auto destinationName = stringForKey(propertyList, "destination");
    if (destinationName && entity.model())
        relationship->setDestinationEntity(entity.model()->entityNamed(*destinationName).get());
    else if (destinationName)
        SRLog("Warning: entity %@ is in no model; destination %@ of relationship %@ not resolved", entity.name(),
            destinationName, relationship->name_);
    relationship->setToHelpRelationshipName(stringForKey(propertyList, "toHelpRelationshipName").get());
    relationship->setValidateToManyBackRelationship(truthValueForKey(propertyList, "validateToManyBackRelationship"));
    relationship->setToMany(truthValueForKey(propertyList, "isToMany"));
    relationship->setIsMandatory(truthValueForKey(propertyList, "isMandatory"));
    relationship->setIsProtocolRelationship(truthValueForKey(propertyList, "isProtocolRelationship"));
    relationship->setOwnsDestination(truthValueForKey(propertyList, "ownsDestination"));
    relationship->setIsBackRelationship(truthValueForKey(propertyList, "isBackRelationship"));
    relationship->setIsHistoryRelationship(truthValueForKey(propertyList, "isHistoryRelationship"));
    relationship->setDeleteRule(numberForName(deleteRuleStrings, stringForKey(propertyList, "deleteRule").get()));
    relationship->setJoinSemantic(numberForName(joinSemanticStrings, stringForKey(propertyList, "joinSemantic").get()));

    if (auto joins = as<Array>(Ref<Object>(propertyList.objectForKey("joins")))) {
        // Joining to an inherited attribute would make its declaring ancestor the destination;
        // the entry's own destination stays.
        OVEntity* destination = relationship->destination_;
        for (const auto& entry : *joins) {
            auto joinList = as<Dictionary>(entry);
            if (!joinList)
                continue;
            auto sourceAttribute = joinAttribute(&entity, *joinList, "sourceAttribute", *relationship);
            auto destinationAttribute = joinAttribute(destination, *joinList, "destinationAttribute", *relationship);
            relationship->addJoin(OVJoin::joinWithSourceAttribute(sourceAttribute.get(), destinationAttribute.get()).get());
        }
        relationship->destination_ = destination;
    }
    if (auto definition = stringForKey(propertyList, "definition"))
        relationship->setDefinition(*definition);
    return relationship;
}
