#pragma once

// Reading the rows of the meta entities, shared by the meta controller's files.

#include "Platform/Core/Runtime/Class.h"

class Array;
class OVEditingContext;
class OVObject;
class OVQualifier;

// The rows of the meta entity; empty where the adaptor took the entity out of the model (an
// SQLite database has no groups).
Ref<Array> metaRows(OVEditingContext& editingContext, const char* entityName, Ref<OVQualifier> qualifier);
Ref<OVObject> firstMetaRow(OVEditingContext& editingContext, const char* entityName, Ref<OVQualifier> qualifier);
Ref<OVObject> lastMetaRow(OVEditingContext& editingContext, const char* entityName, Ref<OVQualifier> qualifier);
// key = value, for a fetch.
Ref<OVQualifier> keyEquals(const char* key, Ref<Object> value);
