#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <vector>

class OVEditingContext;
class OVObject;
class Pasteboard;
class String;

// The pasteboard type of this process's object identities (their text forms), which the website
// form's page field and page list take; form fields and tables refuse it from other processes.
inline constexpr const char* WebsiteObjectsPboardType = "OVObjectsPboardType";

// Whether the type is that one.
bool isWebsiteObjectsPboardType(const String* type);

// The records the pasteboard's identities name in the context, in order; identities naming no
// record are left out.
std::vector<Ref<OVObject>> droppedWebsiteRecords(Pasteboard& pasteboard, OVEditingContext& context);
