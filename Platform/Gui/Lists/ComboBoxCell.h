#pragma once

#include "Platform/Gui/Controls/Cell.h"

#include <vector>

// The data cell of a table column whose values are chosen from a list: it draws its value as a
// text cell does and keeps the list of values offered for it. Editing in place types the text.
class ComboBoxCell : public TextFieldCell {
    OBJECT_CLASS(ComboBoxCell)
public:
    using TextFieldCell::TextFieldCell;

    const std::vector<Ref<Object>>& objectValues() const { return items_; }
    long numberOfItems() const { return static_cast<long>(items_.size()); }
    void removeAllItems() { items_.clear(); }
    void addItemsWithObjectValues(std::vector<Ref<Object>> values);

protected:
    Ref<Cell> emptyCopy() const override;
    // What a copy of a subclass's cell takes over: the text settings and the items.
    void copySettingsTo(ComboBoxCell& copy) const;

private:
    std::vector<Ref<Object>> items_;
};
