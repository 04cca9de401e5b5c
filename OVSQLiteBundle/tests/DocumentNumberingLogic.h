#pragma once

// Custom logic that numbers documents as the business modules do: a document without number draws
// the next one of its counter when it is saved and keeps it written with seven digits. The tests
// use "TXState" rows as documents, their "key" as the number.

#include "Entavo/MetaObjects/TXObjectCounting.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"

#include <memory>

class DocumentNumberingLogic : public OVCustomClassProtocol {
public:
    std::shared_ptr<Exception> validateForSave(OVObject& object) override
    {
        static const Ref<String> key = String::withUTF8("key");
        if (object.valueForKey(*key))
            return nullptr;
        if (auto number = TXObjectCounting::nextIdentForTXClassNamed(*String::withUTF8("TestDocument"), nullptr, object.editingContext()))
            object.takeValueForKey(String::format("%07d", number->intValue()).get(), key.get());
        return nullptr;
    }
};
