/*
 * Describes the editor's list columns as constant arrays and turns such an array into a table
 * inside a scroll view. scrolledTable() makes one table column per array entry, in array order.
 * The scroll view is its result, while the table goes out through the reference parameter.
 */
#pragma once

#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"

// The model editor's lists: a table of the columns in a scroll view of the frame that follows the
// window's size, the editor its data source, delegate and target.
namespace ModelEditorTables {

// checkBox comes last with a default, so a layout of four values gets a plain text column;
// isWebForm is the one that sets it.
struct EditorColumn {
    const char* identifier;
    const char* title;
    double width;
    bool editable;
    // Shows its value as a check box.
    bool checkBox = false;
};

inline constexpr EditorColumn attributeColumns[] = {{"name", "Name", 160, true}, {"category", "Category", 110, true}, {"type", "Type", 110, true}};
inline constexpr EditorColumn entityColumns[] = {{"name", "Entity", 180, false}};
inline constexpr EditorColumn entityAttributeColumns[] = {
    {"primaryKey", "", 15, false}, {"name", "Name", 140, false}, {"valueClass", "Value Class", 110, false}, {"externalType", "External Type", 110, false}};
inline constexpr EditorColumn relationshipColumns[] = {{"type", "", 15, false}, {"name", "Name", 95, false}, {"destination", "Destination", 95, false},
    {"deleteRule", "Delete Rule", 88, false}, {"ownsDestination", "Owns", 45, false}, {"optionality", "Opt.", 35, false}};
inline constexpr EditorColumn formColumns[] = {{"name", "Name", 120, false}, {"group", "Group", 90, true}, {"isWebForm", "Web", 40, true, true}};

// Count is deduced from the array's type, so the layout has to be passed as the array itself, not
// as a pointer. Table may be a subclass of TableView that can be made from a frame. Whatever the
// reference held before is replaced.
template <class Table, size_t Count>
Ref<ScrollView> scrolledTable(Ref<Table>& table, const EditorColumn (&columns)[Count], Rect frame, Object& owner)
{
    auto scrollView = make<ScrollView>(frame);
    scrollView->setBorderType(BezelBorder);
    scrollView->setHasVerticalScroller(true);
    scrollView->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    // The table starts 20 narrower than the scroll view, which leaves room for the vertical
    // scroller: a frame 300 wide gives a table 280 wide.
    table = make<Table>(makeRect(0, 0, frame.size.width - 20, frame.size.height));
    table->setAllowsMultipleSelection(true);
    table->setAllowsEmptySelection(true);
    for (const EditorColumn& layout : columns) {
        auto column = make<TableColumn>(String::withUTF8(layout.identifier).get());
        column->headerCell()->setStringValue(*String::withUTF8(layout.title));
        column->setWidth(layout.width);
        column->setEditable(layout.editable);
        // The cell has an empty title and shows its image only, so the column draws just the
        // centred box. Other columns keep the cell they were made with.
        if (layout.checkBox) {
            auto cell = make<ButtonCell>();
            cell->setTitle(*String::string());
            cell->setButtonType(SwitchButton);
            cell->setImagePosition(ImageOnly);
            cell->setAlignment(CenterTextAlignment);
            column->setDataCell(cell.get());
        }
        table->addTableColumn(*column);
    }
    table->setDataSource(&owner);
    table->setDelegate(&owner);
    table->setTarget(&owner);
    scrollView->setDocumentView(table.get());
    return scrollView;
}

} // namespace ModelEditorTables
