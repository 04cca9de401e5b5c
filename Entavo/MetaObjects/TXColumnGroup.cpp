/*
 * Turns a column group's stored rows into attribute names of a given entity. Both subclasses only
 * supply a warning text; the shared lookup resolves the property rows first, then the free text
 * list, and collects both in one set. The readable label serves as the group's name in that
 * warning.
 */
#include "Entavo/MetaObjects/TXColumnGroup.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/MetaObjects/TXCategory.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/MetaObjects/TXType.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"

DEFINE_CLASS(TXColumnGroup, TXBase, c.keyAccessor("denotation", &TXColumnGroup::denotation););
DEFINE_CLASS(TXUniqueConstraint, TXColumnGroup);
DEFINE_CLASS(TXExplicitIndex, TXColumnGroup);

namespace {

// The foreign key of the entity's relationship of that name; nil without such relationship.
Ref<String> foreignKeyOfRelationship(const OVEntity& entity, const String& name)
{
    // A relationship without source attribute also ends as nil, so callers test one result only.
    auto relationship = entity.relationshipNamed(name);
    auto source = relationship ? relationship->sourceAttribute() : nullptr;
    return source ? source->name() : nullptr;
}

} // namespace

Ref<String> TXColumnGroup::denotation() const
{
    // A non-empty list hides the properties here, while the lookup below combines both: with
    // property "a" and list "b, c" the label is "b, c", yet a, b and c are resolved.
    if (auto list = text("attributeList"_key); list && list->length() > 0)
        return list;
    auto names = MutableArray::array();
    for (const Ref<Array> properties = rows("properties"_key); const auto& property : *properties) {
        if (auto name = as<String>(nilForNull(property->valueForKey("name"_key))))
            names->addObject(name.get());
    }
    return names->componentsJoinedByString(*", "_s);
}

Ref<Array> TXColumnGroup::attributeNamesForEntity(const OVEntity& entity, const char* warning) const
{
    // A set, since a property row and the list may lead to the same attribute.
    auto names = MutableSet::set();
    for (const Ref<Array> properties = rows("properties"_key); const auto& element : *properties) {
        auto* property = as<TXProperty>(element.get());
        auto name = property ? property->name() : nullptr;
        if (!name)
            continue;
        auto* type = as<TXType>(property->value("type"_key).get());
        Ref<String> found;
        // Base types match by name, references by foreign key; a property of another kind adds
        // nothing.
        if (type && type->isBaseType()) {
            auto attribute = entity.attributeNamed(*name);
            found = attribute ? attribute->name() : nullptr;
        } else if (property->kind() == TXCategory::Reference) {
            found = foreignKeyOfRelationship(entity, *name);
        }
        if (found)
            names->addObject(found.get());
    }
    if (auto list = text("attributeList"_key); list && list->length() > 0) {
        // The separator includes the space: "a, b" gives two names, "a,b" stays one.
        for (const Ref<Array> parts = list->componentsSeparatedByString(*", "_s); const auto& part : *parts) {
            auto* name = as<String>(part.get());
            auto attribute = name ? entity.attributeNamed(*name) : nullptr;
            // An attribute wins over a relationship of the same name.
            auto found = attribute ? attribute->name() : (name ? foreignKeyOfRelationship(entity, *name) : nullptr);
            if (found)
                names->addObject(found.get());
        }
    }
    // Only a wholly empty result is logged; single unresolved names are dropped silently. Both
    // warnings need two placeholders, for entity name and label in this order.
    if (names->count() == 0)
        SRLog(warning, entity.name().get(), denotation().get());
    return names->allObjects();
}

Ref<Array> TXUniqueConstraint::constraintAttributeNamesForEntity(const OVEntity& entity) const
{
    return attributeNamesForEntity(entity, "Warning: Please check the constraints of %@ %@");
}

Ref<Array> TXExplicitIndex::indexAttributeNamesForEntity(const OVEntity& entity) const
{
    return attributeNamesForEntity(entity, "Warning: Please check the explicit indexes of %@ %@");
}
