// The table carrier's columns: the widths of the element, of the user defaults and of the user's
// resizing in a running form.

#include "Baserik/tests/ScopedUserDefault.h"
#include "Desivo/Elements/UITableViewElement.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Quarivo/CarrierForms/ElementCarrierClasses.h"
#include "Quarivo/CarrierForms/TableViewElementCarrier.h"
#include "Quarivo/tests/CarrierFormWindowsTestSupport.h"
#include "Quarivo/tests/ElementCarrierTestSupport.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// A table element of columns "a", "b", "c", ... with the widths, added to the form.
Ref<UITableViewElement> addTable(UIForm& form, const std::vector<float>& widths, Rect anchor = makeRect(10, 10, 300, 150))
{
    // Columns have to be inserted before their key, label and width can be set by index. Widths of
    // {80, 90} give column 0 the key "a" and label "A", column 1 the key "b" and label "B"; the
    // letters last for 26 columns.
    auto table = make<UITableViewElement>();
    table->setAnchorRect(anchor);
    for (size_t index = 0; index < widths.size(); ++index) {
        table->insertColumnAtIndex(index);
        table->setKeyForColumnAtIndex(String::withUTF8(std::string(1, static_cast<char>('a' + index))).get(), index);
        table->setLabelForColumnAtIndex(String::withUTF8(std::string(1, static_cast<char>('A' + index))).get(), index);
        table->setWidthForColumnAtIndex(widths[index], index);
    }
    form.addControl(table.get());
    return table;
}

// Both identifiers go into the key, so two tables of one form keep separate widths. The tests
// build it by hand here and compare it with the carrier's columnWidthsKey().
Ref<String> widthsKey(UIForm& form, UITableViewElement& table) { return String::format("%@_%@", form.identifier(), table.identifier().get()); }

// A stored table of widths by key.
Ref<Array> storedWidths(std::initializer_list<std::pair<const char*, Ref<Object>>> entries)
{
    // Each entry becomes a dictionary such as {"key": "a", "width": 120}. The width is an
    // arbitrary object, so that a test can also store a string or NaN.
    Array::Elements stored;
    for (const auto& [key, width] : entries)
        stored.push_back(Dictionary::withEntries({{"key"_s, Ref<Object>(String::withUTF8(key))}, {"width"_s, width}}));
    return Array::withElements(std::move(stored));
}

std::vector<double> columnWidths(TableView& table)
{
    // The widths come in the order of tableColumns(), so a comparison checks the column order as
    // well as the numbers.
    std::vector<double> widths;
    for (const Ref<TableColumn>& column : table.tableColumns())
        widths.push_back(column->width());
    return widths;
}

Ref<Object> width(double value) { return Number::numberWithDouble(value); }

} // namespace

class TableCarrier : public ::testing::Test {
protected:
    void SetUp() override { ensureQuarivo(); }
};

// Stored widths are taken as a whole or not at all: a missing column or a NaN also discards the
// good 120 and 130 beside it. A number that is merely out of range spoils its own column alone, so
// 5000 becomes 100 and the others stay. The string "130" counts as a number.
TEST_F(TableCarrier, ColumnsTakeStoredWidthsOnlyWhenTheyNameEveryColumn)
{
    RealCarrierSurface surface(makeSize(400, 300));
    struct Case {
        const char* name;
        std::optional<Ref<Object>> stored;
        std::vector<double> expected;
    } cases[] = {
        {"nothing stored", std::nullopt, {80, 100, 100}},
        {"every column", storedWidths({{"a", width(120)}, {"b", "130"_s}, {"c", width(140)}}), {120, 130, 140}},
        {"two of three", storedWidths({{"a", width(120)}, {"b", width(130)}}), {80, 100, 100}},
        {"not a number", storedWidths({{"a", width(120)}, {"b", width(130)}, {"c", width(NAN)}}), {80, 100, 100}},
        {"out of range", storedWidths({{"a", width(120)}, {"b", width(130)}, {"c", width(5000)}}), {120, 130, 100}},
        {"no list", "120"_s, {80, 100, 100}},
    };
    for (const Case& c : cases) {
        // Out of range widths (1500 and 1) show as 100.
        Ref<UITableViewElement> table = addTable(*surface.form, {80, 1500, 1});
        // Declared inside the loop, so the default of one case ends with its iteration. It is set
        // before updateForDesign(), which is where the carrier has to find it.
        std::optional<ScopedUserDefault> stored;
        if (c.stored)
            stored.emplace(widthsKey(*surface.form, *table)->utf8().c_str(), *c.stored);
        surface.content().updateForDesign();
        auto& carrier = surface.carrier<TableViewElementCarrier>(table.get());
        EXPECT_EQ(carrier.columnWidthsKey()->utf8(), widthsKey(*surface.form, *table)->utf8());
        EXPECT_EQ(columnWidths(*carrier.tableView()), c.expected) << c.name;
        // Neither stored widths nor the replacement of 1500 and 1 by 100 may count as a change by
        // the user.
        EXPECT_FALSE(carrier.hasModifiedColumns());
    }
}

TEST_F(TableCarrier, ColumnsDraggedInDesignModeSurviveTheNextLayoutAndWriteTheElement)
{
    RealCarrierSurface surface(makeSize(400, 300));
    Ref<UITableViewElement> table = addTable(*surface.form, {80, 90});
    surface.content().updateForDesign();
    auto& carrier = surface.carrier<TableViewElementCarrier>(table.get());
    TableView& view = *carrier.tableView();
    ASSERT_EQ(view.numberOfColumns(), 2);
    EXPECT_EQ(view.tableColumns()[0]->identifier()->description()->utf8(), "a");

    // The counter starts only after the first layout, so that it sees the notifications of the
    // drag and not those of building the form.
    PostedNotifications changes(FBFormDidChangeNotification);
    view.tableColumns()[1]->setWidth(150);
    EXPECT_EQ(table->widthForColumnAtIndex(1), 150) << "the element takes the dragged width";
    EXPECT_GE(changes.count(), 1u) << "and the form is edited";
    surface.content().updateForDesign();
    EXPECT_EQ(columnWidths(*carrier.tableView()), (std::vector<double> {80, 150}));

    // The view was fetched before the second updateForDesign(), so this line relies on the layout
    // keeping the same TableView. Moving column 0 to 1 turns "a", "b" into "b", "a".
    view.moveColumn(0, 1);
    ASSERT_TRUE(table->keyForColumnAtIndex(0));
    EXPECT_EQ(table->keyForColumnAtIndex(0)->utf8(), "b") << "the element's columns follow the move";
}

TEST_F(ElementCarriersInWindow, ATableWidenedInDataModeComesBackWidenedFromTwoColumnsOn)
{
    Ref<UIForm> form = newForm("Persons", makeSize(500, 400));
    addGroup(*form, "Test_Person");
    Ref<UITableViewElement> pair = addTable(*form, {100, 100}, makeRect(10, 10, 300, 150));
    Ref<UITableViewElement> single = addTable(*form, {100}, makeRect(10, 200, 300, 150));
    // The keys are kept as plain strings, since the defaults are looked up again at the end, after
    // the forms have been closed and reopened.
    const std::string pairKey = widthsKey(*form, *pair)->utf8();
    const std::string singleKey = widthsKey(*form, *single)->utf8();
    // One session of a user: open the form, drag the first column of both tables from 100 to 180,
    // and close it. Nothing here writes a default directly, so whatever comes back later was
    // stored by the carrier itself.
    auto widenAndClose = [&] {
        Ref<FBFormController> controller = openForm(*form);
        EXPECT_TRUE(controller->dataMode());
        for (UITableViewElement* table : {pair.get(), single.get()})
            elementCarrierOf<TableViewElementCarrier>(*controller, table).tableView()->tableColumns()[0]->setWidth(180);
        controller->shutdown();
        // The list belongs to the fixture; emptying it leaves no controller of the closed form
        // there when the form is opened again.
        controllers.clear();
    };
    widenAndClose();
    Ref<FBFormController> reopened = openForm(*form);
    // The element still says 100, so 180 can only come from the stored widths.
    EXPECT_EQ(elementCarrierOf<TableViewElementCarrier>(*reopened, pair.get()).tableView()->tableColumns()[0]->width(), 180);
    EXPECT_EQ(elementCarrierOf<TableViewElementCarrier>(*reopened, single.get()).tableView()->tableColumns()[0]->width(), 100)
        << "a one-column table stores nothing";
    EXPECT_FALSE(UserDefaults::standardUserDefaults().objectForKey(*String::withUTF8(singleKey)));
    // The carrier wrote this default, so no ScopedUserDefault takes it back. Left behind, it would
    // give a later table with the same key a first column of 180. The checks above are EXPECTs, so
    // a failure there still reaches this line.
    UserDefaults::standardUserDefaults().removeObjectForKey(*String::withUTF8(pairKey));
}
