#pragma once

#include "Platform/Core/Runtime/Ref.h"

class OVObject;
class UIForm;

// The form description stored in a form or box row ("propertyList", a property list in text);
// nil (logged) when the row holds none, and nil with the reason reported to the user when it cannot
// be read.
Ref<UIForm> formFromRow(OVObject& row);
