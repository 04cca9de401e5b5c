#pragma once

class Array;
class OVEntity;
class String;

// Entity tests on lists of enterprise objects.

// YES when the list is not empty and every element is an object of the entity or of one of its
// sub-entities; NO for an empty list or a nil entity.
bool allObjectsKindOfEntity(const Array& objects, const OVEntity* entity);
// The same for the entity of the name in the model of the last element's editing context; NO
// when that model has no such entity.
bool allObjectsKindOfEntityNamed(const Array& objects, const String& entityName);
