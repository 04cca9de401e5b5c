#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;
class OVEditingContext;
class OVObject;
class SRLocateResponse;
class String;

// Addresses a locate service found (objects answering zip, city, street, countryCode, x and y).
// They are outside input: only those whose coordinates are finite and a valid map position are
// taken, so no other can reach a location.
Ref<Array> contactsMappableAddresses(const Array* addresses);
// The location takes the address's zip, city, street and position, and the one country of its
// code (none when no country or several have it).
void contactsTakeFoundAddress(OVObject& location, Object& address, OVEditingContext& context);
// The process's locate service asked for the address of the parts given (zip or city at least);
// nil when no request could be made or the service gave no answer (logged).
Ref<SRLocateResponse> contactsLocateAddress(String* zip, String* city, String* street, String* countryCode = nullptr);
