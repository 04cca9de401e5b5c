#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Object;
class OVObject;
class UIForm;

// The form description stored in a form or box row ("propertyList", a property list in text);
// nil (logged) when the row holds none, and nil with the reason reported to the user when it cannot
// be read.
Ref<UIForm> formFromRow(OVObject& row);

// The description of a form row of the forms menu as its windows take it: with the boxes' information
// and its module's name as prefix; nil as formFromRow.
Ref<UIForm> menuFormFromRow(OVObject& row, Object* boxes);
