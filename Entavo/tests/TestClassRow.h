#pragma once

// A meta class row as far as the object framework reads it: whether it has a table of its own
// and the entity name it gives.

#include "Entavo/MetaModel/TXClassDescription.h"
#include "Platform/Core/Values/String.h"

#include <string>
#include <utility>

class TestClassRow : public Object, public TXClassDescription {
public:
    TestClassRow(bool tableClass, std::string entityName = {}) : tableClass_(tableClass), entityName_(std::move(entityName)) {}
    bool isTableClass() const override { return tableClass_; }
    Ref<String> entityNameWithModulePrefix() const override
    {
        return entityName_.empty() ? nullptr : String::withUTF8(entityName_);
    }

private:
    bool tableClass_;
    std::string entityName_;
};
