/*
 * Builds a table view from a table tag and decides what a double click in it does. Setup runs in a
 * fixed order: frame and actions, then the attributes, then the autosave name, then the columns,
 * which look up their stored order and widths under that name. The table keeps no column layout of
 * its own here; the tag merges the stored layout with the markup's children each time it is built.
 * Later the double action tries three steps in turn and stops at the first that applies: an added
 * method that takes flags, the connectors, and opening the selected object.
 */
#include "Facetta/Tables/GSMarkupTagTableView.h"

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Markup/GSMarkupConnector.h"
#include "Facetta/Tables/GSMarkupTagTableColumn.h"
#include "Facetta/Tables/GSTableView.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Windows/Window.h"

#include <algorithm>
#include <map>
#include <string>

DEFINE_CLASS(GSMarkupTagTableView, GSMarkupTagControl,
    c.method("performDoubleActions", &GSMarkupTagTableView::performDoubleActions);
    c.method("performShiftDoubleActions:", &GSMarkupTagTableView::performShiftDoubleActions););

namespace {

// A column and the place it takes among the table's columns.
struct PlacedColumn {
    Ref<TableColumn> column;
    size_t position;
};

// An identifier that is not a String yields empty text, so the column can still be looked up and
// placed.
std::u16string identifierText(const TableColumn& column)
{
    auto* identifier = as<String>(column.identifier());
    return identifier ? std::u16string(identifier->characters()) : std::u16string();
}

} // namespace

const Class* GSMarkupTagTableView::defaultPlatformObjectClass() const { return &GSTableView::staticClass(); }

void GSMarkupTagTableView::platformObjectInit()
{
    platformObjectInitWithFrame(makeRect(0, 0, 100, 100));
}

void GSMarkupTagTableView::platformObjectInitWithFrame(Rect frame)
{
    GSMarkupTagControl::platformObjectInit();
    auto* table = as<FBTableView>(existingPlatformObject());
    // When the instance is not an FBTableView, it is left without settings and columns.
    if (!table)
        return;
    table->setFrame(frame);
    // Only double clicks act: the connectors collected here are double actions.
    table->setAction(std::nullopt);
    table->setDoubleAction(Selector("performDoubleActions"));
    table->setShiftDoubleAction(Selector("performShiftDoubleActions:"));
    applyAttributes(*table);
    // Must come before buildColumns, which reads the name back from the table to find the stored
    // layout. Without an "ident" there is no name to look under, and the markup alone decides the
    // columns.
    table->setAutosaveName(valueForAttribute("ident").get());
    buildColumns(*table);
}

void GSMarkupTagTableView::applyAttributes(FBTableView& table)
{
    // The comparison sets the default: a flag that is neither Yes nor No turns a setting off where
    // the test is "== Yes" and leaves it on where the test is "!= No". Reordering, resizing and
    // dragging are the three that stay on.
    table.setAllowsDeletion(boolValueForAttribute("allowsDeletion") == GSMarkupFlag::Yes);
    table.setConfirmDeletion(boolValueForAttribute("confirmDeletion") == GSMarkupFlag::Yes);
    table.setAllowsColumnReordering(boolValueForAttribute("allowsColumnReordering") != GSMarkupFlag::No);
    table.setAllowsColumnResizing(boolValueForAttribute("allowsColumnResizing") != GSMarkupFlag::No);
    table.setAllowsMultipleSelection(boolValueForAttribute("allowsMultipleSelection") == GSMarkupFlag::Yes);
    table.setAllowsEmptySelection(boolValueForAttribute("allowsEmptySelection") == GSMarkupFlag::Yes);
    table.setAllowsColumnSelection(boolValueForAttribute("allowsColumnSelection") == GSMarkupFlag::Yes);
    if (Ref<Color> color = colorValueForAttribute("backgroundColor"))
        table.setBackgroundColor(color.get());
    // Only GSTableView has this setting; another FBTableView subclass goes without it.
    if (auto* markupTable = as<GSTableView>(&table))
        markupTable->setSortOrderingsModifiable(boolValueForAttribute("sortOrderingsModifiable") == GSMarkupFlag::Yes);
    table.setDrawsGrid(boolValueForAttribute("drawsGrid") == GSMarkupFlag::Yes);
    if (Ref<Color> color = colorValueForAttribute("gridColor"))
        table.setGridColor(color.get());
    table.setDraggingEnabled(boolValueForAttribute("draggingEnabled") != GSMarkupFlag::No);
}

void GSMarkupTagTableView::buildColumns(FBTableView& table)
{
    table.setColumnAutoresizingStyle(TableViewUniformColumnAutoresizingStyle);
    std::map<std::u16string, size_t> storedPositions;
    std::map<std::u16string, double> storedWidths;
    if (String* name = table.autosaveName()) {
        for (const auto& [key, width] : FBTableView::storedTableColumnWidths(*name)) {
            std::u16string identifier(key->characters());
            // The map's size before the insertion is the position, so stored columns "b", "a" get
            // 0 and 1. A repeated identifier keeps its first position and leaves no gap. The
            // identifier is copied here because the next line moves it away.
            storedPositions.emplace(identifier, storedPositions.size());
            storedWidths.emplace(std::move(identifier), width);
        }
    }

    std::vector<PlacedColumn> placed;
    const auto& children = tagObjects();
    for (size_t i = 0; i < children.size(); ++i) {
        if (!as<GSMarkupTagTableColumn>(children[i].get()))
            continue;
        Ref<TableColumn> column(as<TableColumn>(children[i]->platformObject()));
        // A child that yields no TableColumn is skipped, but its index still counts for the
        // children after it.
        if (!column)
            continue;
        const std::u16string identifier = identifierText(*column);
        if (auto width = storedWidths.find(identifier); width != storedWidths.end())
            column->setWidth(width->second);
        auto stored = storedPositions.find(identifier);
        // A column missing from the stored layout takes its index among the children, which can
        // equal a stored position. With "a" and "b" stored as 0 and 1 and the markup listing a, n,
        // b, both n and b get 1; the stable sort then keeps n before b.
        placed.push_back({column, stored != storedPositions.end() ? stored->second : i});
    }
    // Columns of one position keep their markup order.
    std::stable_sort(placed.begin(), placed.end(), [](const PlacedColumn& a, const PlacedColumn& b) { return a.position < b.position; });
    for (const auto& entry : placed) {
        // Comparing addresses works because the loop binds references to the vector's own
        // elements; a copied entry would never match.
        const bool last = &entry == &placed.back();
        entry.column->setResizingMask(last ? TableColumnUserResizingMask | TableColumnAutoresizingMask : TableColumnUserResizingMask);
        table.addTableColumn(*entry.column);
    }
}

void GSMarkupTagTableView::performDoubleActions()
{
    // Holds the tag for the whole call, since a handler run below may drop the last other
    // reference to it.
    Ref<GSMarkupTagTableView> keep(this);
    // The method is looked up at run time, so a class extension can add it without this code
    // knowing it. Once found, it handles the click alone: neither the connectors nor the viewer
    // are tried here.
    if (std::optional<Selector> extended = Selector::existing("performDoubleActionsWithFlags:"); extended && respondsToSelector(*extended)) {
        perform(*extended, {Number::numberWithUnsignedLongLong(0)});
        return;
    }
    if (performDoubleActionConnectors())
        return;
    // Reached only when performDoubleActionConnectors reports false. Without a selected object the
    // double click does nothing.
    if (Ref<Object> object = selectedObjectToOpen())
        openViewerThroughWindow(object.get());
}

void GSMarkupTagTableView::openViewerThroughWindow(Object* object) const
{
    openViewerThroughWindowOf(as<FBTableView>(existingPlatformObject()), object);
}

Ref<Object> GSMarkupTagTableView::selectedObjectToOpen() const
{
    auto* table = as<FBTableView>(existingPlatformObject());
    return selectedSourceObject(table ? table->delegate() : nullptr);
}

void GSMarkupTagTableView::performShiftDoubleActions(Object*)
{
    // The tag posts its own table and ignores the sender, so observers can filter by the table. No
    // table means no notification.
    if (Object* table = existingPlatformObject())
        NotificationCenter::defaultCenter().postNotificationName(GSTableViewShiftDoubleClickedNotificationName, table, nullptr);
}
