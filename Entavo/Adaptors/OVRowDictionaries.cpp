/*
 * Collects fetched rows into dictionaries that share one set of keys. A reader sets values by
 * column, optionally inside the block from blockForRow, and ends each row with addRow; takeRows
 * hands over the result. Blocks are reused while they have room for the next row.
 */
#include "Entavo/Adaptors/OVRowDictionaries.h"

#include "Entavo/SQL/OVSQLExpression.h"
#include "Platform/Core/Values/Null.h"

#include <algorithm>

namespace {

// The attribute names, each once, and the position of each column's name among them.
std::vector<Ref<Object>> namesOfRowColumns(const OVAttributeList& attributes, std::vector<size_t>& positions)
{
    std::vector<Ref<Object>> names;
    positions.reserve(attributes.size());
    for (const auto& attribute : attributes) {
        Ref<Object> name(attribute->name());
        size_t position = 0;
        // Columns id, name, id give the names id, name and the positions 0, 1, 0, so both id
        // columns write to the same value.
        while (position < names.size() && !isEqual(names[position], name))
            ++position;
        if (position == names.size())
            names.push_back(std::move(name));
        positions.push_back(position);
    }
    return names;
}

} // namespace

// The order of the members matters: positions_ is declared before keys_, because making the keys
// fills it.
OVRowDictionaries::OVRowDictionaries(const OVSelectListRecord& record)
    : attributes_(record.attributes.begin(), record.attributes.begin() + static_cast<std::ptrdiff_t>(std::min(record.length, record.attributes.size()))),
      firstColumn_(record.location), keys_(namesOfRowColumns(attributes_, positions_)), values_(keys_.count())
{
}

void OVRowDictionaries::addRow()
{
    for (auto& value : values_) {
        if (!value)
            value = Ref<Object>(Null::null());
    }
    rows_.push_back(keys_.dictionaryWithValues(values_, block_ ? &*block_ : nullptr));
}

ObjectBlock& OVRowDictionaries::blockForRow(size_t valueBytes)
{
    const size_t rowBytes = keys_.bytesInBlock() + valueBytes;
    // With rows of 300 bytes the blocks are 300, 600, 1200 bytes and so on up to the limit; a
    // larger row still gets a block of its full size.
    if (!block_ || block_->freeBytes() < rowBytes) {
        // A fetch of one row takes a block of its size; each further block doubles.
        blockBytes_ = std::max(rowBytes, std::min(blockBytes_ * 2, MaxBlockBytes));
        block_.emplace(blockBytes_);
    }
    return *block_;
}

Ref<Array> OVRowDictionaries::takeRows()
{
    auto rows = MutableArray::array();
    rows->mutableElements() = std::move(rows_);
    rows_.clear();
    block_.reset();
    return rows;
}
