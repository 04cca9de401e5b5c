#pragma once

// How a text field gives its value by outlet name, for the form engine's carriers, the control
// association and the markup engine's action connector: "string" its text, "number" its integer
// value, "object" its object value.

#include "Platform/Core/Runtime/Ref.h"

class Object;
class String;
class TextField;

// The text the field shows now: the field editor's while the person edits it (the field takes it
// when the edit ends), else the field's own.
Ref<String> shownText(const TextField& field);

// Nil for any other outlet.
Ref<Object> valueForOutlet(const TextField& field, const String& outlet);
// "string": the text is not empty; "number": the integer value is above 0; "object": there is an
// object value; NO for any other outlet.
bool enabledForOutlet(const TextField& field, const String& outlet);
