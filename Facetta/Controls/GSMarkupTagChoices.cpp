/*
 * Builds pop-up buttons, combo boxes and radio groups from a tag and its child tags. Each
 * control's platformObjectInit lets the base class set up the object, applies its own attributes,
 * then walks tagObjects() in order to make one entry per child. Pop-up items and radio cells are
 * handed back to their child tags as platform objects, while combo box entries are only strings. A
 * control without children gets a single placeholder entry, except a combo box that uses a data
 * source.
 */
#include "Facetta/Controls/GSMarkupTagChoices.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/Controls/GSChoiceControls.h"
#include "Facetta/Controls/GSMarkupTagTextFields.h"
#include "Facetta/Markup/GSMarkupConnector.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"

#include <algorithm>

DEFINE_CLASS(GSMarkupTagChoiceItem, GSMarkupTagObject, );
DEFINE_CLASS(GSMarkupTagPopUpButton, GSMarkupTagControl, );
DEFINE_CLASS(GSMarkupTagPopUpButtonItem, GSMarkupTagChoiceItem, );
DEFINE_CLASS(GSMarkupTagComboBox, GSMarkupTagControl, );
DEFINE_CLASS(GSMarkupTagComboBoxItem, GSMarkupTagChoiceItem, );
DEFINE_CLASS(GSMarkupTagRadio, GSMarkupTagControl, );
DEFINE_CLASS(GSMarkupTagRadioItem, GSMarkupTagChoiceItem, );

namespace {

// The translated "title" of an item tag, empty when it has none.
Ref<String> itemTitle(const GSMarkupTagObject& item)
{
    Ref<String> title = item.localizedStringValueForAttribute("title");
    return title ? title : String::withUTF8("");
}

Ref<String> untitled()
{
    return String::withUTF8("Untitled");
}

} // namespace

const Class* GSMarkupTagPopUpButton::defaultPlatformObjectClass() const { return &GSPopUpButton::staticClass(); }

void GSMarkupTagPopUpButton::platformObjectInit()
{
    GSMarkupTagControl::platformObjectInit();
    auto* popUp = as<PopUpButton>(existingPlatformObject());
    if (!popUp)
        return;
    if (Ref<String> title = localizedStringValueForAttribute("title"))
        popUp->setTitle(*title);
    applyForcedMinimumSize(*this, popUp);
    if (auto pullsDown = setFlagValueForAttribute("pullsDown"))
        popUp->setPullsDown(*pullsDown);
    // Only an explicit "no" switches this off; a missing attribute leaves the menu's own setting.
    if (boolValueForAttribute("autoenablesItems") == GSMarkupFlag::No)
        popUp->menu().setAutoenablesItems(false);

    for (const auto& child : tagObjects()) {
        popUp->addItemWithTitle(*itemTitle(*child));
        // The item just added is the last one: after the third child the count is 3 and the index
        // 2.
        MenuItem* item = popUp->itemAtIndex(popUp->numberOfItems() - 1);
        child->setPlatformObject(item);
        // A child tag of another class still gets its item and title, but its "tag", "action" and
        // "key" are not read.
        if (auto* itemTag = as<GSMarkupTagPopUpButtonItem>(child.get()))
            itemTag->takeItem(*item);
    }
    if (tagObjects().empty())
        popUp->addItemWithTitle(*untitled());
    // The children or the placeholder have put at least one item in by now, so index 0 exists.
    if (popUp->indexOfSelectedItem() == NotFound)
        popUp->selectItemAtIndex(0);
}

void GSMarkupTagPopUpButtonItem::takeItem(MenuItem& item)
{
    if (valueForAttribute("tag"))
        item.setTag(intValueForAttribute("tag"));
    if (Ref<String> actionName = valueForAttribute("action")) {
        // The name is only looked up, not registered. When no such operation exists, the miss is
        // logged and the item is given an empty action.
        std::optional<Selector> action = Selector::existing(actionName->utf8());
        if (!action)
            SRLog("Action %@ of pop-up item %@ is no operation of any class", actionName.get(), item.title().get());
        item.setAction(action);
    }
    if (Ref<String> key = valueForAttribute("key"))
        item.setKeyEquivalent(*key);
}

const Class* GSMarkupTagComboBox::defaultPlatformObjectClass() const { return &GSComboBox::staticClass(); }

void GSMarkupTagComboBox::platformObjectInit()
{
    bool usesDataSource = boolValueForAttribute("usesDataSource") == GSMarkupFlag::Yes;
    GSMarkupTagControl::platformObjectInit();
    auto* comboBox = as<ComboBox>(existingPlatformObject());
    if (!comboBox)
        return;
    comboBox->setNumberOfVisibleItems(8);
    // With a data source the entries come from that source, so the method returns below before
    // adding child titles or the placeholder. The number of visible items, the mode and the forced
    // size apply in both cases.
    comboBox->setUsesDataSource(usesDataSource);
    if (auto* markupComboBox = as<GSComboBox>(comboBox))
        markupComboBox->setMode(1);
    applyForcedMinimumSize(*this, comboBox);
    if (usesDataSource)
        return;
    for (const auto& child : tagObjects())
        comboBox->addItemWithObjectValue(itemTitle(*child).get());
    if (tagObjects().empty())
        comboBox->addItemWithObjectValue(untitled().get());
}

const Class* GSMarkupTagRadio::defaultPlatformObjectClass() const { return &GSMatrix::staticClass(); }

void GSMarkupTagRadio::platformObjectInit()
{
    GSMarkupTagControl::platformObjectInit();
    auto* matrix = as<Matrix>(existingPlatformObject());
    if (!matrix)
        return;
    auto prototype = make<ButtonCell>();
    prototype->setButtonType(RadioButton);
    prototype->setTitle(*String::withUTF8(""));
    // The prototype has to be in place before renewRowsColumns, since the matrix makes its cells
    // from it.
    matrix->setPrototype(prototype.get());
    matrix->setMode(RadioModeMatrix);
    if (auto* markupMatrix = as<GSMatrix>(matrix))
        markupMatrix->setEditable(setFlagValueForAttribute("editable").value_or(true));

    // Three children give 3 rows; no children give 1 row, which carries the placeholder title.
    long rows = std::max<long>(static_cast<long>(tagObjects().size()), 1);
    matrix->renewRowsColumns(rows, 1);
    for (long row = 0; row < rows; ++row) {
        Cell* cell = matrix->cellAtRowColumn(row, 0);
        bool hasItem = row < static_cast<long>(tagObjects().size());
        cell->setTitle(hasItem ? *itemTitle(*tagObjects()[static_cast<size_t>(row)]) : *untitled());
        cell->setTag(static_cast<int>(row));
        // The placeholder row has no child tag behind it, so indexing tagObjects() there would run
        // past its end.
        if (hasItem)
            tagObjects()[static_cast<size_t>(row)]->setPlatformObject(cell);
    }
    // Sizing comes after the loop because the cells need their final titles to be measured.
    matrix->sizeToCells();
}
