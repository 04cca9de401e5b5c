#pragma once

// A notification name is one interned key, declared once in the header of the class that posts it
// and defined beside it; posters and observers use the constant. Its text is the constant's own
// name, unless the platform's name differs from the C++ one (DEFINE_NOTIFICATION_NAME_TEXT), so the
// text is spelled nowhere in code: tools/check-notification-names refuses it elsewhere.
//
//   DECLARE_NOTIFICATION_NAME(OVObjectDidChangeNotification);   // OVObject.h
//   DEFINE_NOTIFICATION_NAME(OVObjectDidChangeNotification);    // OVObjectChanges.cpp
//
// The constants are set while the defining library loads: use them in functions, never in the
// initialiser of another static.

#include "Platform/Core/Runtime/Key.h"

#define DECLARE_NOTIFICATION_NAME(Name) extern const ::Key& Name
#define DEFINE_NOTIFICATION_NAME(Name) const ::Key& Name = ::Key::named(#Name)
#define DEFINE_NOTIFICATION_NAME_TEXT(Name, Text) const ::Key& Name = ::Key::named(Text)
