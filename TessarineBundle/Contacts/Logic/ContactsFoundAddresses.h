#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;
class OVEditingContext;
class OVObject;

// Addresses a locate service found (objects answering zip, city, street, countryCode, x and y).
// They are outside input: only those whose coordinates are finite and a valid map position are
// taken, so no other can reach a location.
Ref<Array> contactsMappableAddresses(const Array* addresses);
// The location takes the address's zip, city, street and position, and the one country of its
// code (none when no country or several have it).
void contactsTakeFoundAddress(OVObject& location, Object& address, OVEditingContext& context);
