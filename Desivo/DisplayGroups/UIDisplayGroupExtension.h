#pragma once

// How the form engine serves connections whose target is a running display group: outlets that
// begin with "@" stand for the display group itself, any other outlet is a key of its selected
// object.

#include "Platform/Core/Runtime/Ref.h"

#include <vector>

class OVDisplayGroup;
class Object;
class String;

// The display group itself for an action outlet, otherwise its selected object.
Object* receiverForOutlet(OVDisplayGroup& displayGroup, const String& outlet);
// The operation an action outlet stands for ("@next" → "selectNext"); any other outlet unchanged.
Ref<String> selectorForOutlet(const String& outlet);
// Performs the display group's own operation of that name ("insert", "insertObject:",
// "insertObjects:", "delete", "selectNext", "selectPrevious", "fetch") with the arguments (the
// first for the two insertions); NO for any other name.
bool performDisplayGroupOperation(OVDisplayGroup& displayGroup, const String& operation, const std::vector<Ref<Object>>& arguments);
// "@count", "@selectedIndex" (-1 without selection) and "@isDeleteEnabled" as numbers, the
// selected object or objects for "@selectedObject" and "@selectedObjects"; for any other outlet
// the selected object's value definition of that name, else its key accessor of that name, else
// its value for the key; nil without a selected object. Outlets are data of the form description,
// so only side-effect-free accessors are ever reached.
Ref<Object> valueForOutlet(OVDisplayGroup& displayGroup, const String& outlet);
// Whether the control bound to the outlet is enabled; "@selectedIndex" counts index 0 as not
// enabled, a number other than those of the display group when it is greater than 0.
bool enabledForOutlet(OVDisplayGroup& displayGroup, const String& outlet);
