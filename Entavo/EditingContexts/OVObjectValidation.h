#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <memory>

class Exception;
class OVObject;

// The object's own answers about saving and deleting, as the editing contexts ask them: its
// context's settings, its custom logic, then its save or delete rules.

// Whether the current user may delete the object: YES without context or for an inserted
// object, NO when the context does not allow deleting, else the delete right.
bool objectShouldDelete(OVObject& object);
// The refusal text of deleting the object, nil when it may be deleted.
Ref<String> objectDeleteRefusal(OVObject& object);
// The refusal of saving the object (its reason is the text), nil when it may be saved.
std::shared_ptr<Exception> objectSaveRefusal(OVObject& object);
