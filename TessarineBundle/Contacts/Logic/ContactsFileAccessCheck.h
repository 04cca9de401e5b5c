#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Array;
class OVEditingContext;
class OVObject;
class OVQualifier;

// The access check: the files a user may read, each once. First those the user owns, those without
// privileges and those a privilege row grants to the user (the row's grant holds whatever the
// conditions say), then those whose privileges let others read, or the group read while the user
// belongs to the file's group. Every fetch runs as the user, so the context's read filter drops
// what the user may not read. The conditions (category, linked company) may be nil.
Ref<Array> contactsFilesReadableByUser(OVEditingContext& context, OVObject& user, OVQualifier* conditions);
