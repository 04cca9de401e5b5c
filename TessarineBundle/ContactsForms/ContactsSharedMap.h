#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;
class OVDisplayGroup;
class Object;

// The shared map viewer as the contacts forms use it: the objects of a list that have a valid map
// position are shown, and the form's controller receives what the person selects on the map.
// NO, with a beep, when none of the objects has a position.
bool showOnSharedMap(const Array& objects, Object& client);
// The objects of the identities that are of the group's entity (or derive from it), fetched in
// the group's editing context; none found: an empty list.
Ref<Array> mapPickedObjectsOfGroup(OVDisplayGroup& group, Array* objectIDs);
