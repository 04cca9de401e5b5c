#pragma once

#include "Platform/Core/Collections/Array.h"

#include <vector>

class OVEditingContext;
class OVObject;
class Pasteboard;
class String;

// The pasteboard type of this process's object identities (their text forms).
inline constexpr const char* contactsObjectsPboardType = "OVObjectsPboardType";

// The objects that a drop of this process's object identifiers (their text forms under the
// pasteboard type) names, in order, looked up in the context; identities naming no object are
// left out.
std::vector<Ref<OVObject>> droppedObjects(Pasteboard& pasteboard, const String& type, OVEditingContext& context);
