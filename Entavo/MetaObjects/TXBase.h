#pragma once

#include "Entavo/Objects/OVObject.h"

// The meta objects that are matched across databases by their "identification" (classes,
// properties, types, modules, forms, translations, ...): a new one receives a globally unique
// identification when it is inserted.
class TXBase : public OVObject {
    OBJECT_CLASS(TXBase)
public:
    void awakeFromInsertionInEditingContext(OVEditingContext& context) override;

    // The platform's globally unique text with every "_" replaced by "Y".
    static Ref<String> newIdentification();
};
