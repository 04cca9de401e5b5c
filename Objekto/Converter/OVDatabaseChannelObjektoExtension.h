#pragma once

class OBModel;
class OVDatabaseChannel;
class OVEditingContext;

// synchronizeSchemaForModel:editingContext:allowDestruction: — registered on every database
// channel by name. The adaptors register their own, which brings the tables in line with the
// converted class model and stores the model; this default logs and answers NO.
bool synchronizeSchemaForModel(OVDatabaseChannel& channel, OBModel* model, OVEditingContext* context, bool allowDestruction);
