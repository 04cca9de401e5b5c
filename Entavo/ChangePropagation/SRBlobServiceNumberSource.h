#pragma once

#include "Entavo/MetaObjects/TXDocumentNumberSource.h"

// The document-number counters of the blob service, reached through SRBlobServiceClient (the
// service of the settings at each draw). A draw the service cannot answer is logged and answers
// nil; a number that cannot be given back is logged and stays drawn (a gap, never a duplicate).
class SRBlobServiceNumberSource final : public TXDocumentNumberSource {
public:
    Ref<Number> nextIdentForTXClassNamed(const String& className, const Object* hint) override;
    Ref<Number> nextIdentForTXClassNamed(const String& className, const Object* hint, int32_t start) override;
    void returnIdentForTXClassNamed(const String& className, const Object* hint, const Number& ident) override;
};
