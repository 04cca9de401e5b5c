#pragma once

#include "Platform/Core/Runtime/Class.h"

class OBModel;
class OVDatabaseChannel;
class OVEditingContext;
class OVObject;

// What an adaptor's database channel does with a class model: it brings the tables in line with the
// object model the class model converts into and stores the class model in the editing context
// (none without one). The adaptors' channels adopt it, registered with
// `c.adopts<OVClassModelSynchronization>()`; the default logs "<class>: ... should be overwritten in
// subclasses!" and answers NO.
class OVClassModelSynchronization {
public:
    virtual ~OVClassModelSynchronization();
    virtual bool synchronizeSchemaForModel(OBModel& model, OVEditingContext* editingContext, bool allowDestruction);

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("synchronizeSchemaForModel:editingContext:allowDestruction:", &OVClassModelSynchronization::synchronizeSchemaForModel);
    }
};

// The channel's synchronisation where its adaptor has one; otherwise logged as not overwritten,
// answering NO.
bool synchronizeSchemaForModel(OVDatabaseChannel& channel, OBModel& model, OVEditingContext* context, bool allowDestruction);

// The "_Model_" row named "ROOT", which holds the stored class model and the classes bundles. When
// the context has none: nil, or with `create` a new row inserted with that name and a globally
// unique "databaseIdent". Raises InternalInconsistencyException when the model has no "_Model_".
Ref<OVObject> rootModelRow(OVEditingContext& editingContext, bool create);
