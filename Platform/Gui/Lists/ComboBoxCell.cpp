/*
 * Adds a list of choices to a text cell and carries it, with the text settings, into the fresh
 * cell that emptyCopy builds through copySettingsTo.
 */
#include "Platform/Gui/Lists/ComboBoxCell.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(ComboBoxCell, TextFieldCell,
    c.method("removeAllItems", &ComboBoxCell::removeAllItems);
    c.keyAccessor("numberOfItems", &ComboBoxCell::numberOfItems););

void ComboBoxCell::addItemsWithObjectValues(std::vector<Ref<Object>> values)
{
    items_.insert(items_.end(), std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
}

Ref<Cell> ComboBoxCell::emptyCopy() const
{
    auto copy = make<ComboBoxCell>();
    copySettingsTo(*copy);
    return copy;
}

void ComboBoxCell::copySettingsTo(ComboBoxCell& copy) const
{
    copy.setBackgroundColor(backgroundColor());
    copy.setTextColor(textColor());
    copy.setDrawsBackground(drawsBackground());
    copy.setSecure(isSecure());
    // The vector is copied but its elements are shared, so clearing one cell's list leaves the
    // other's intact.
    copy.items_ = items_;
}
