#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;
class OVEntity;
class String;

// Entity tests and value dictionaries of lists of enterprise objects.

// YES when the list is not empty and every element is an object of the entity or of one of its
// sub-entities; NO for an empty list or a nil entity.
bool allObjectsKindOfEntity(const Array& objects, const OVEntity* entity);
// The same for the entity of the name in the model of the last element's editing context; NO
// when that model has no such entity.
bool allObjectsKindOfEntityNamed(const Array& objects, const String& entityName);

// One dictionary per element, in order: the element's values of the keys, absent values left out.
Ref<Array> keyValueDicsForKeys(const Array& objects, const Array& keys);
