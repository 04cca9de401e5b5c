#pragma once

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/DictionaryKeys.h"
#include "Platform/Core/Runtime/ObjectBlock.h"
#include "Entavo/Model/OVAttribute.h"

#include <optional>

struct OVSelectListRecord;

// The row dictionaries of one fetch, filled one row at a time: attribute name of the select list
// record → value. The names become keys once for every row; a row's values go to its keys by
// column, a later column of the same name replacing an earlier one, and a column left without a
// value holds the null value.
class OVRowDictionaries {
public:
    explicit OVRowDictionaries(const OVSelectListRecord& record);

    // The record's columns, counted from `firstColumn` in the statement's result.
    size_t columnCount() const noexcept { return attributes_.size(); }
    size_t firstColumn() const noexcept { return firstColumn_; }
    OVAttribute& attributeOfColumn(size_t column) const { return *attributes_[column]; }

    // The value of the record's column in the current row; nil stands for none.
    void setValue(size_t column, Ref<Object> value) { values_[positions_[column]] = std::move(value); }
    // The block to make the current row's values in, with room for `valueBytes` of them
    // (ObjectBlock::bytesFor each) and the row's dictionary, for a reader that makes its values
    // there. Consecutive rows share blocks, which grow with the fetch up to MaxBlockBytes: a
    // value kept after its row keeps at most that much memory.
    ObjectBlock& blockForRow(size_t valueBytes);
    static constexpr size_t MaxBlockBytes = 64 * 1024;
    // Ends the current row: its dictionary joins the rows.
    void addRow();
    // The rows so far, taken: a mutable array of dictionaries.
    Ref<Array> takeRows();

private:
    OVAttributeList attributes_;
    size_t firstColumn_;
    // The key position of each column.
    std::vector<size_t> positions_;
    DictionaryKeys keys_;
    // The current row's values by key position.
    std::vector<Ref<Object>> values_;
    std::optional<ObjectBlock> block_;
    size_t blockBytes_ = 0;
    Array::Elements rows_;
};
