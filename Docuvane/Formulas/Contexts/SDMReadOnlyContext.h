#pragma once

#include "Entavo/EditingContexts/OVFlatFileEditingContext.h"

// The editing context of documents read from document files: a flat-file context without a file
// that keeps its own objects in memory, over a parent context (the log-on context). Fetches that
// find nothing here, entities, class identification and the current user come from the parent, so
// a document's formulas reach the database's operators, identifier classes and users without
// becoming database records. Objects fetched through the parent belong to the parent.
//
// Keeps the parent alive for its own life. Main thread only.
class SDMReadOnlyContext : public OVFlatFileEditingContext {
    OBJECT_CLASS(SDMReadOnlyContext)
public:
    SDMReadOnlyContext();
    ~SDMReadOnlyContext() override;

    // The parent's model, no file; NO without a model.
    bool initWithParentContext(OVEditingContext& parent);
    OVEditingContext* parentContext() const noexcept { return parent_.get(); }

    // This context's own answer when it finds something, else the parent's.
    Ref<Array> objectsWithFetchSpecificationFetchMode(OVFetchSpecification& fetchSpecification, bool includeInsertion, int fetchMode) override;
    Ref<OVEntity> entityNamed(const String& name, bool extensiveSearch) const override;
    Ref<String> entityNameForClassIdentification(const String& identification) const override;
    Ref<OVObject> currentUser() override;
    Ref<String> currentUserName() override;
    // Logs only: windows share the context and shut their own down as they close, so the objects
    // stay for the others, and the parent is not shut down. The objects go with the context.
    void shutdown() override;

private:
    Ref<OVEditingContext> parent_;
};
