#pragma once

#include "Facetta/Browser/GSBrowserMatrix.h"

// The column matrix of the object browser: a drag carries the identity of the object the
// browser's delegate shows at the selected place, as a property list of one text
// ("<entity id>_<key>") under "OVObjectsPboardType". Without such an object nothing is dragged.
class DORazuzeDadeverMatrix : public GSBrowserMatrix {
    OBJECT_CLASS(DORazuzeDadeverMatrix)
public:
    static constexpr const char* ObjectsPboardType = "OVObjectsPboardType";

    bool declareTypesAndSetValuesForDraggedCells(const std::vector<Ref<Cell>>& cells, Pasteboard& pasteboard) override;
};

// What the browser's delegate answers for DORazuzeDadeverMatrix: the object shown at a place of
// the browser. The default shows none. A class adopts it by deriving from it next to Object (and
// BrowserDelegate) and registering `c.adopts<DORazuzeDadeverMatrixDelegate>()`.
class DORazuzeDadeverMatrixDelegate {
public:
    virtual ~DORazuzeDadeverMatrixDelegate() = default;

    virtual Ref<Object> objectForColumnRow(long column, long row) { return nullptr; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("objectForColumn:row:", &DORazuzeDadeverMatrixDelegate::objectForColumnRow);
    }
};
