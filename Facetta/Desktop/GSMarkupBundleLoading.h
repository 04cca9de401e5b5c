#pragma once

// Loading markup of the application's resources and form descriptions. Resources are found by
// the bundle resource search (the main bundle, then frameworks, loaded bundles and registered
// resources bundles). Each answers the carrier of the load, or nil when the resource, its text or
// its form description is missing or broken.

#include "Platform/Core/Runtime/Ref.h"

class Dictionary;
class GSMarkupCarrier;
class Object;
class String;

// Needs the application object: without one "Create a shared NSApp instance first!" is logged and
// nil answered. The table names the application object "NSOwner".
Ref<GSMarkupCarrier> loadGSMarkupNamed(const String& name, Object* owner);
// The resource "<name>.gsmarkup" loaded with the table.
Ref<GSMarkupCarrier> loadGSMarkupNamedTable(const String& name, Object* owner, const Dictionary* table);
// The table names the application object "NSOwner" when there is one.
Ref<GSMarkupCarrier> loadGSMarkupFromString(const String& text, Object* owner);
Ref<GSMarkupCarrier> loadGSMarkupFromStringAnchorObject(const String& text, Object* owner, Object* anchorObject);
// The form description of the resource "<name>.smib" (a property list) rendered as bordered
// markup and loaded.
Ref<GSMarkupCarrier> loadSmibNamed(const String& name, Object* owner);
// The form of the identifier in the "formDic" of the model file "<file>.orvanta", loaded the same
// way.
Ref<GSMarkupCarrier> loadFormWithIdentifier(const String& identifier, const String& file, Object* owner);
