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

    // The place among the select's attributes of the one named so; where the select names it
    // twice, the later; `attributes.size()` where it lacks it.
    size_t attributeNamed(const String& name) const
    {
        for (size_t column = attributes.size(); column-- > 0;)
            if (attributes[column]->name() && attributes[column]->name()->isEqualToString(&name))
                return column;
        return attributes.size();
    }

    // The stored value of the attribute at that place in the row: the null value for NULL, nil for
    // an attribute the select lacks.
    Object* valueOfAttribute(size_t row, size_t attribute) const
    {
        if (attribute >= attributes.size())
            return nullptr;
        const size_t index = location + attribute;
        Object* value = index < decoded.columns ? decoded.row(row)[index].get() : nullptr;
        return value ? value : Null::null();
    }

    Object* value(size_t row, const String& name) const { return valueOfAttribute(row, attributeNamed(name)); }
};

// Where the rows of one select hold a key a save writes, worked out once for all its rows: the
// place of the attribute whose stored value the conflict check compares (none for a key that is
// neither a snapshot attribute nor the primary key), whether a lacking column counts as NULL, and
// the key's interned form where there is one.
struct OVStoredKeyColumn {
    Ref<String> key;
    const String* name = nullptr;
    size_t attribute = 0;
    bool nullWhenLacking = false;

    Object* storedValue(const OVStoredRows& rows, size_t row) const
    {
        Object* stored = rows.valueOfAttribute(row, attribute);
        return stored || !nullWhenLacking ? stored : Null::null();
    }
};
