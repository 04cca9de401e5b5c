#pragma once

#include "Platform/Core/Runtime/Class.h"

class Array;
class MutableDictionary;
class OVDisplayGroup;
class OVEditingContext;
class OVObject;
class OVRelationship;

// The objects of the identities in their order, reading the identities the context does not hold
// with one SELECT per entity; nil when one of them names no object.
Ref<Array> objectsForObjectIDsFetchingOnce(OVEditingContext& context, const Array& objectIDs);

// The intermediate rows of one drop onto a table whose entity has a care relationship: the row
// the group already holds for a dropped object, else the stored (or inserted) row that the group's
// fetch would show for it, else a new row. Stored rows of all dropped objects are read with one
// SELECT, on the first question.
class FormTableViewIntermediates {
public:
    FormTableViewIntermediates(OVDisplayGroup& group, OVRelationship& care);
    ~FormTableViewIntermediates();

    Ref<OVObject> heldIntermediate(OVObject& object) const;
    Ref<OVObject> storedIntermediate(OVObject& object, const Array& droppedObjects);
    // A new row of the group's entity, inserted into the context, with the object under the care
    // relationship; nil when the context refuses it.
    Ref<OVObject> newIntermediate(OVObject& object);
    // The group holds the intermediate for the object from now on.
    void noteHeld(OVObject& object, OVObject& intermediate);

private:
    // The dropped object's value that its intermediates hold in the care relationship's source
    // attribute.
    Ref<Object> linkValue(OVObject& object) const;
    void fetchStored(const Array& droppedObjects);

    Ref<OVDisplayGroup> group_;
    Ref<OVRelationship> care_;
    Ref<MutableDictionary> held_;
    Ref<MutableDictionary> stored_;
};
