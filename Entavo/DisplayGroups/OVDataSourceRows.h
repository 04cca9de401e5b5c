#pragma once

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Support/FunctionRef.h"

class Array;
class Dictionary;
class OVEditingContext;
class OVEntity;
class OVObject;

// The object an editing context makes (or finds) for another client's created row, and whether
// the context made it just now.
struct OVCreatedRowObject {
    Ref<OVObject> object;
    bool isNew = false;
};

// Makes or finds the object of a created row ("classId" names its entity; a row without one is of
// the given entity, when there is one); without an entity, or when the context made nothing, the
// answer holds no object. Logs rows it cannot place.
OVCreatedRowObject objectForCreatedRow(OVEditingContext& context, const Dictionary& row, OVEntity* rowEntity = nullptr);

// Calls the step with the object of each created row that yields one, in order.
void forEachObjectOfCreatedRows(OVEditingContext& context, const Array& rows, FunctionRef<void(OVCreatedRowObject&)> step,
    OVEntity* rowEntity = nullptr);
