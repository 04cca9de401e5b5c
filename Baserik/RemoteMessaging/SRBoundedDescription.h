#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Object;
class String;

// What error texts and log lines say of an object that came from a peer: a text or a number by a
// short prefix, data and collections by their class and size, any other object by its class. A
// full description can grow far beyond the message it came in (collections may share their
// elements any number of times), so these never walk into the object.
Ref<String> boundedDescriptionOf(const Object* object);
