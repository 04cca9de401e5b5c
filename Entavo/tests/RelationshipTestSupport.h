#pragma once

#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Model/OVRelationship.h"

// A relationship joining one attribute of the source with one of the destination. The
// destination is set explicitly because a join on an inherited key would name the ancestor.
inline Ref<OVRelationship> addJoinRelationship(OVEntity& source, const char* name, OVEntity& destination,
    const char* sourceAttribute, const char* destinationAttribute, bool toMany)
{
    auto relationship = make<OVRelationship>();
    relationship->setName(String::withUTF8(name).get());
    relationship->addJoin(OVJoin::joinWithSourceAttribute(source.findAttributeNamed(*String::withUTF8(sourceAttribute)).get(),
        destination.findAttributeNamed(*String::withUTF8(destinationAttribute)).get())
                              .get());
    relationship->setDestinationEntity(&destination);
    relationship->setToMany(toMany);
    source.addRelationship(relationship.get());
    return relationship;
}
