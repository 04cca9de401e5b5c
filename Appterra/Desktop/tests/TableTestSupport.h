#pragma once

// What the bound-table tests share: 1,000 articles on a temporary SQLite file, their customers,
// and an FBTableView of the columns "name", "code" and "stock" (plus the check-box column
// "delivered") in a scroll view of a shown window, bound through column associations the way
// markup binds them.

#include "BoundTestSupport.h"
#include "DesktopTestSupport.h"

#include "Appterra/Desktop/Tables/FBColumnAssociation.h"
#include "Appterra/Desktop/Tables/FBTableView.h"
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/TableColumn.h"

#include <string>
#include <vector>

class TableTest : public BoundControlTest {
protected:
    static constexpr int ArticleCount = 1000;
    static constexpr double HeaderHeight = 17;
    static constexpr double RowStride = 19;

    void SetUp() override
    {
        // The kit as the application starts it: its messages and resources are registered.
        desktopApplication();
        BoundControlTest::SetUp();
        std::string sql = "BEGIN;INSERT INTO TEST_CUSTOMER (ID, NAME) VALUES (1, 'Ann'), (2, 'Ben');";
        for (int key = 1; key <= ArticleCount; ++key)
            sql += "INSERT INTO TEST_ARTICLE (ID, NAME, CODE, STOCK) VALUES (" + std::to_string(key) + ", 'Article " + std::to_string(key)
                + "', 'C-" + std::to_string(ArticleCount + 1 - key) + "', " + std::to_string(key % 7) + ");";
        runSQL(*file, sql + "COMMIT;");
        articles = fetchedGroup("Test_Article", "id");
        customers = fetchedGroup("Test_Customer", "id");
    }

    void TearDown() override
    {
        for (const auto& each : tables)
            destroyAssociations(*each);
        tables.clear();
        BoundControlTest::TearDown();
    }

    Ref<OVModel> makeModel() override
    {
        auto model = boundModel();
        typedAttribute(*model->entityNamed(*text("Test_Article")), "customerAlt", "String");
        return model;
    }

    // A column of text cells, editable.
    static Ref<TableColumn> textColumn(const char* identifier)
    {
        auto column = make<TableColumn>(text(identifier).get());
        column->setDataCell(make<TextFieldCell>().get());
        column->setWidth(90);
        return column;
    }

    // A shown window whose content is a scroll view (no border, no scrollers) of the table (a new
    // FBTableView unless one is given), ten rows high, the rows starting below the header at the
    // content's top.
    FBTableView& tableInWindow(const std::vector<Ref<TableColumn>>& columns, Ref<FBTableView> madeTable = nullptr)
    {
        const double height = HeaderHeight + 10 * RowStride;
        auto window = makeShownWindow(makeRect(100, 100, 400, height));
        scrollView = make<ScrollView>(makeRect(0, 0, 400, height));
        table = madeTable ? madeTable : make<FBTableView>(makeRect(0, 0, 400, height));
        tables.push_back(table);
        for (const auto& column : columns)
            table->addTableColumn(*column);
        scrollView->setDocumentView(table.get());
        window->contentView()->addSubview(*scrollView);
        windows.push_back(window);
        return *table;
    }

    // Binds the column to the group (the articles by default) under its identifier, as markup
    // does; the table's association breaks it when the test ends.
    template <class Association = FBColumnAssociation>
    Ref<Association> bindColumn(TableColumn& column, OVDisplayGroup* group = nullptr)
    {
        auto association = FBAssociation::associationWithObject<Association>(&column);
        association->bindAspect(&"value"_key, group ? group : articles.get(), static_cast<String*>(column.identifier()));
        association->establishConnection();
        return association;
    }

    FBTableViewAssociation* tableAssociation() const { return as<FBTableViewAssociation>(table->delegate()); }

    // Window points (from the content's top left) of a cell's middle.
    std::pair<double, double> cellPoint(long column, long row) const
    {
        Rect frame = table->frameOfCellAtColumnRow(column, row);
        return {frame.midX(), HeaderHeight + frame.midY() - scrollView->documentVisibleRect().minY()};
    }

    void clickCell(long column, long row, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int clicks = 1)
    {
        auto [x, y] = cellPoint(column, row);
        for (int click = 0; click < clicks; ++click) {
            postMousePress(*windows.back(), x, y, Qt::LeftButton, modifiers);
            postMouseRelease(*windows.back(), x, y, Qt::LeftButton, modifiers);
        }
        deliverPostedInput();
        endOfEvent();
    }

    std::vector<long> groupSelection() const
    {
        std::vector<long> rows;
        Ref<Array> indexes = articles->selectionIndexes();
        for (const auto& index : *indexes)
            rows.push_back(static_cast<long>(static_cast<Number*>(index.get())->longLongValue()));
        return rows;
    }

    std::vector<long> tableSelection() const { return {table->selectedRowIndexes().begin(), table->selectedRowIndexes().end()}; }

    OVObject& articleAt(long row) const { return *static_cast<OVObject*>(articles->displayedObjectAtIndex(row)); }

    Ref<OVDisplayGroup> articles;
    Ref<OVDisplayGroup> customers;
    Ref<ScrollView> scrollView;
    Ref<FBTableView> table;
    // Every table made, whose associations are broken when the test ends.
    std::vector<Ref<TableView>> tables;
};
