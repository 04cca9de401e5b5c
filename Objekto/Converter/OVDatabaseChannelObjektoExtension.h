#pragma once

#include "Platform/Core/Runtime/Class.h"

class OBModel;
class OVDatabaseChannel;
class OVEditingContext;
class OVObject;

// synchronizeSchemaForModel:editingContext:allowDestruction: — registered on every database
// channel by name. The adaptors register their own, which brings the tables in line with the
// converted class model and stores the model; this default logs and answers NO.
bool synchronizeSchemaForModel(OVDatabaseChannel& channel, OBModel* model, OVEditingContext* context, bool allowDestruction);

// The "_Model_" row named "ROOT", which holds the stored class model and the classes bundles. When
// the context has none: nil, or with `create` a new row inserted with that name and a globally
// unique "databaseIdent". Raises InternalInconsistencyException when the model has no "_Model_".
Ref<OVObject> rootModelRow(OVEditingContext& editingContext, bool create);
