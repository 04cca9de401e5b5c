/*
 * Creates the objects a relationship needs at its other end: a help object that links two objects
 * of a many-to-many property, or the missing destinations of mandatory to-one relationships.
 * createDestinationObjects finds the gaps and createDestinationObjectForRelationship fills one.
 * Where owner and destination share a primary key, this decides both how a gap is detected and
 * which key the new object gets.
 */
#include "Entavo/Objects/OVObject.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/MetaModel/TXPropertyDescription.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"

namespace {

// A one-to-one extension shares its owner's primary key: its relationship joins on that key.
bool joinsOnPrimaryKey(const OVObject& object, const OVRelationship& relationship)
{
    Ref<OVAttribute> source = relationship.sourceAttribute();
    Ref<String> primaryKeyName = object.entity()->primaryKeyAttributeName();
    return source && primaryKeyName && source->name() && source->name()->isEqualToString(primaryKeyName.get());
}

} // namespace

Ref<OVObject> OVObject::createIntermediateForRelationshipNamed(const String& propertyName, OVObject& object)
{
    TXClassDescription* metaClass = txclass();
    TXPropertyDescription* property = metaClass ? metaClass->propertyNamed(propertyName) : nullptr;
    if (!property || !editingContext_) {
        SRLog("%@ has no many-to-many property %@ to link %@ through", this, &propertyName, &object);
        return nullptr;
    }
    const Ref<String> helpKey = OVEditingContext::relationshipNameToHelpEntityForProperty(*property);
    const Ref<String> backKey = OVEditingContext::backRelationshipNameForRelationshipWithName(*helpKey, property);
    Ref<OVRelationship> helpRelationship = entity_->findRelationshipNamed(*helpKey);
    if (!helpRelationship) {
        SRLog("%@ has no relationship %@ to the help entity of %@", this, helpKey, &propertyName);
        return nullptr;
    }
    // Creation comes before both links, so a failure here leaves neither object linked to anything
    // new.
    Ref<OVObject> intermediate = editingContext_->createObjectForEntity(helpRelationship->destinationEntity());
    if (!intermediate)
        return nullptr;
    addObjectToBothSidesOfRelationshipWithKey(intermediate.get(), *helpKey);
    object.addObjectToBothSidesOfRelationshipWithKey(intermediate.get(), *backKey);
    return intermediate;
}

void OVObject::createDestinationObjects()
{
    if (!entity_)
        return;
    for (const auto& relationship : entity_->allRelationships()) {
        if (relationship->isToMany() || !relationship->isMandatory())
            continue;
        // A filled foreign key means a destination is set, so a source attribute such as addressId
        // is tested by its value. A source that is the primary key says nothing: with key 17 it is
        // filled even when the extension is missing, so the relationship itself is read.
        Ref<OVAttribute> source = relationship->sourceAttribute();
        const bool testsRelationship = !source || joinsOnPrimaryKey(*this, *relationship);
        if (!valueForKey(testsRelationship ? *relationship->name() : *source->name()))
            createDestinationObjectForRelationship(*relationship);
    }
}

void OVObject::createDestinationObjectForRelationship(OVRelationship& relationship)
{
    if (relationship.isToMany() || !entity_)
        return;
    OVEntity* destination = relationship.destinationEntity();
    // Without a context the object is still created and linked, but inserted nowhere.
    Ref<OVObject> created = editingContext_ ? editingContext_->createObjectForEntity(destination) : createObjectForEntity(destination);
    if (!created)
        return;
    // The shared key is set before the object is inserted and linked, so the context receives it
    // with its owner's key.
    if (joinsOnPrimaryKey(*this, relationship))
        created->setPrimaryKey(primaryKey().get());
    if (editingContext_)
        editingContext_->insertObject(*created);
    takeValueForKey(created.get(), relationship.name().get());
}
