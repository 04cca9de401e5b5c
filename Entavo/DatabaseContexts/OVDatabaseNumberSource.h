#pragma once

#include "Entavo/MetaObjects/TXDocumentNumberSource.h"
#include "Platform/Core/Runtime/WeakRef.h"

class OVDatabaseEditingContext;

// Document numbers from the counters of the context's own database ("TXObjectCounting" rows),
// each drawn in a transaction of its own on the context's own connection and committed at once:
// unique among all clients of the database and consecutive. The context answers it as its
// document-number source when no blob service is configured. Nil answers once the context is gone
// or the model has no counters.
class OVDatabaseNumberSource final : public TXDocumentNumberSource {
public:
    explicit OVDatabaseNumberSource(OVDatabaseEditingContext& context);

    Ref<Number> nextIdentForTXClassNamed(const String& className, const Object* hint) override;
    Ref<Number> nextIdentForTXClassNamed(const String& className, const Object* hint, int32_t start) override;
    // Only the counter's last number goes back; an earlier one stays a gap, never a duplicate.
    void returnIdentForTXClassNamed(const String& className, const Object* hint, const Number& ident) override;

private:
    WeakRef<OVDatabaseEditingContext> context_;
};
