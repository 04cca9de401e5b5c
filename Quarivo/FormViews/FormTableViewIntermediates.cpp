/*
 * Finds or makes the rows that link dropped objects to a table through its care relationship, and
 * loads dropped objects with few fetches. Rows are matched by link value, the value a row's source
 * attribute shares with the object it points to. One dictionary maps link values to rows the group
 * holds, a second to rows found in the store. Callers ask for a held row, then a stored one, then
 * a new one, and report what they add to the group through noteHeld.
 */
#include "Quarivo/FormViews/FormTableViewIntermediates.h"

#include "Entavo/DisplayGroups/OVDatabaseDataSource.h"
#include "Entavo/DisplayGroups/OVDetailDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <map>
#include <string>
#include <utility>

namespace {

// The qualifier of the group's fetch without the qualifier the form added; nil for all rows.
Ref<OVQualifier> fetchQualifierWithoutAuxiliary(OVDataSource* source)
{
    if (auto* detail = as<OVDetailDataSource>(source))
        return detail->qualifierForFetchWithoutAuxiliary();
    auto* database = as<OVDatabaseDataSource>(source);
    OVFetchSpecification* specification = database ? database->fetchSpecification() : nullptr;
    return specification ? specification->qualifier() : nullptr;
}

// Fetches the rows whose key has one of the values, narrowed by the second qualifier if there is
// one.
Ref<Array> fetchWhereKeyIn(OVEditingContext& context, const String& entityName, const String& key, Array::Elements values,
    Ref<OVQualifier> also = nullptr)
{
    Ref<OVQualifier> qualifier = OVInQualifier::qualifierWithKey(key, Array::withElements(std::move(values)));
    if (also)
        qualifier = OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects({also, qualifier}));
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(&entityName, std::move(qualifier), nullptr);
    return context.objectsWithFetchSpecification(*specification, true, 1);
}

} // namespace

// Works in two passes: first it fetches what the context lacks, then it looks up the whole list.
// With five identities, two of them loaded, two missing from one entity and one from another, two
// fetches are made.
Ref<Array> objectsForObjectIDsFetchingOnce(OVEditingContext& context, const Array& objectIDs)
{
    std::map<std::string, Array::Elements> missingKeys;
    for (const Ref<Object>& element : objectIDs) {
        auto* objectID = as<OVObjectID>(element.get());
        // The false asks only for what the context already holds, so this test costs no fetch of
        // its own.
        if (!objectID || context.objectForObjectIDFetch(*objectID, false))
            continue;
        if (Ref<String> entityName = objectID->entityNameWithEditingContext(&context))
            missingKeys[entityName->utf8()].push_back(Number::numberWithUnsignedInt(objectID->primaryKey()));
    }
    for (auto& [entityName, keys] : missingKeys) {
        Ref<String> name = String::withUTF8(entityName);
        Ref<OVEntity> entity = context.model() ? context.model()->entityNamed(*name) : nullptr;
        // The result is not used: the fetch is made to bring the objects into the context, where
        // the final lookup finds them. An entity the model does not know is left to that lookup.
        if (Ref<String> keyName = entity ? entity->primaryKeyAttributeName() : nullptr)
            fetchWhereKeyIn(context, *name, *keyName, std::move(keys));
    }
    // Goes over the original list, not the groups by entity, so the order of the drop is kept.
    return context.objectsForObjectIDs(objectIDs, true);
}

// Indexes the group's rows by link value once, so later questions need no walk through the rows.
// If two rows link the same object, the later one wins; rows without a link value are left out.
FormTableViewIntermediates::FormTableViewIntermediates(OVDisplayGroup& group, OVRelationship& care)
    : group_(&group)
    , care_(&care)
    , held_(MutableDictionary::dictionary())
{
    Ref<OVAttribute> source = care.sourceAttribute();
    for (const Ref<Object>& element : group.allObjects()) {
        auto* row = as<OVObject>(element.get());
        if (!row)
            continue;
        Ref<Object> linked = source ? nilForNull(row->valueForKey(*source->name())) : nullptr;
        // A row made since the last save may hold its object before its foreign key.
        if (!linked) {
            Ref<Object> related = nilForNull(row->valueForKey(*care.name()));
            if (auto* object = as<OVObject>(related.get()))
                linked = linkValue(*object);
        }
        if (linked)
            held_->setObjectForKey(row, *linked);
    }
}

FormTableViewIntermediates::~FormTableViewIntermediates() = default;

// Uses the primary key when the relationship names no destination attribute. The result can be
// nil, and then the object matches no held or stored row and noteHeld records nothing.
Ref<Object> FormTableViewIntermediates::linkValue(OVObject& object) const
{
    Ref<OVAttribute> destination = care_->destinationAttribute();
    return destination ? nilForNull(object.valueForKey(*destination->name())) : object.primaryKey();
}

Ref<OVObject> FormTableViewIntermediates::heldIntermediate(OVObject& object) const
{
    Ref<Object> linked = linkValue(object);
    return Ref<OVObject>(linked ? as<OVObject>(held_->objectForKey(*linked)) : nullptr);
}

void FormTableViewIntermediates::fetchStored(const Array& droppedObjects)
{
    // Set before the early returns, so that an attempt without result is not repeated and
    // storedIntermediate has a dictionary to look in.
    stored_ = MutableDictionary::dictionary();
    OVDataSource* source = group_->dataSource();
    OVEntity* entity = source ? source->entity() : nullptr;
    OVEditingContext* context = source ? source->editingContext() : nullptr;
    Ref<OVAttribute> sourceAttribute = care_->sourceAttribute();
    if (!entity || !context || !sourceAttribute)
        return;
    Array::Elements values;
    for (const Ref<Object>& element : droppedObjects) {
        auto* object = as<OVObject>(element.get());
        // Objects with a held row need no stored one. For dropped link values 7, 8 and 9 with 7
        // held, the fetch asks for 8 and 9.
        Ref<Object> linked = object && !heldIntermediate(*object) ? linkValue(*object) : nullptr;
        if (linked)
            values.push_back(linked);
    }
    if (values.empty())
        return;
    // The group's own qualifier is added so that a row belonging to another list, such as another
    // master object's details, is not taken for this one's.
    Ref<Array> rows = fetchWhereKeyIn(*context, *entity->name(), *sourceAttribute->name(), std::move(values), fetchQualifierWithoutAuxiliary(source));
    // The last row found for an object is its intermediate.
    for (const Ref<Object>& element : rows ? rows->elements() : Array::Elements {})
        if (Ref<Object> linked = nilForNull(element->valueForKey(*sourceAttribute->name())))
            stored_->setObjectForKey(element.get(), *linked);
}

Ref<OVObject> FormTableViewIntermediates::storedIntermediate(OVObject& object, const Array& droppedObjects)
{
    // Only the first call fetches, and the list given then counts for all later ones. A caller
    // must therefore pass the complete drop from the start and use a new instance for another
    // drop.
    if (!stored_)
        fetchStored(droppedObjects);
    Ref<Object> linked = linkValue(object);
    return Ref<OVObject>(linked ? as<OVObject>(stored_->objectForKey(*linked)) : nullptr);
}

// Touches only the context: putting the row into the display group and calling noteHeld is left to
// the caller.
Ref<OVObject> FormTableViewIntermediates::newIntermediate(OVObject& object)
{
    OVDataSource* source = group_->dataSource();
    OVEditingContext* context = source ? source->editingContext() : nullptr;
    Ref<OVObject> intermediate = context ? context->createObjectForEntity(source->entity()) : nullptr;
    if (!intermediate || !context->insertObject(*intermediate))
        return nullptr;
    // Set only after the context has accepted the row, so a refused row is never linked to the
    // object. The link goes through the relationship, not the foreign key, which is why the
    // constructor also looks at the related object.
    intermediate->takeValueForKey(&object, *care_->name());
    return intermediate;
}

void FormTableViewIntermediates::noteHeld(OVObject& object, OVObject& intermediate)
{
    if (Ref<Object> linked = linkValue(object))
        held_->setObjectForKey(&intermediate, *linked);
}
