#pragma once

#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/Model/OVAttribute.h"
#include "Platform/Core/Values/Null.h"

#include <cstdint>
#include <unordered_map>

// The stored rows of changed objects of one table entity, as the conflict check and the stored
// values of objects read them: each value decoded once, as a fetch decodes it, and a column that
// still holds the row's object's snapshot value answered as that value itself.
struct OVStoredRows {
    OVDecodedRows decoded;
    // The select's attributes, column after column from `location`.
    OVAttributeList attributes;
    size_t location = 0;
    std::unordered_map<uint32_t, size_t> rowOfKey;

    // The stored value of the attribute in the row: the null value for NULL, nil for an attribute
    // the select lacks; where the select names it twice, the later column.
    Object* value(size_t row, const String& name) const
    {
        for (size_t column = attributes.size(); column-- > 0;)
            if (attributes[column]->name() && attributes[column]->name()->isEqualToString(&name)) {
                const size_t index = location + column;
                Object* value = index < decoded.columns ? decoded.row(row)[index].get() : nullptr;
                return value ? value : Null::null();
            }
        return nullptr;
    }
};
