#pragma once

#include "Platform/Core/Runtime/Selector.h"

class Array;
class NotificationCenter;
class Object;
class String;

// Registers (removes) one observer for each object of the array, with the same selector and
// name. Nothing for a nil observer or array.
void addObserver(NotificationCenter& center, Object* observer, const Selector& selector, const String* name, const Array* objects);
void removeObserver(NotificationCenter& center, Object* observer, const String* name, const Array* objects);
