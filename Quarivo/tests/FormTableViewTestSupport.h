#pragma once

// What the form table tests share: persons, their care rows (an intermediate entity whose to-one
// "person" is its care relationship) and a "TXObject" entity on a temporary SQLite file, and form
// tables bound to display groups over it in shown offscreen windows.

#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/tests/FormViewsTestSupport.h"

#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Entavo/DisplayGroups/OVDatabaseDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableHeaderView.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Private/QtDragging.h"
#include "Platform/Gui/tests/GuiTestSupport.h"

#include <QDrag>
#include <QImage>
#include <QMimeData>
#include <QPixmap>

#include <string>
#include <vector>

// "Test_Person" (name, age) with the sub-entity "Test_Employee"; "Test_Care" (note, personId) whose
// care relationship is its to-one "person"; "TXObject" and "TXDatabase" (the model of a system that
// names its databases), beside the shop's tables.
inline Ref<OVModel> formTableModel()
{
    auto model = shopModel();
    auto person = tableEntity(*model, "Test_Person", "TEST_PERSON");
    typedAttribute(*person, "name", "String");
    typedAttribute(*person, "age", "Integer");
    auto employee = tableEntity(*model, "Test_Employee", "TEST_EMPLOYEE");
    typedAttribute(*employee, "name", "String");
    employee->setParentEntity(person.get());
    person->addSubEntity(employee.get());
    auto care = tableEntity(*model, "Test_Care", "TEST_CARE");
    typedAttribute(*care, "note", "String");
    typedAttribute(*care, "personId", "Integer")->setIsForeignKey(true);
    addJoinRelationship(*care, "person", *person, "personId", "id", false);
    care->setCareRelationshipName(text("person").get());
    auto object = tableEntity(*model, "TXObject", "TX_OBJECT");
    typedAttribute(*object, "name", "String");
    auto database = tableEntity(*model, "TXDatabase", "TX_DATABASE");
    typedAttribute(*database, "name", "String");
    return model;
}

// A drag-and-drop handler that records what the table asks and tells it, answering as set.
class RecordingTableHandler : public Object, public FormTableViewDragAndDropHandler {
    OBJECT_CLASS(RecordingTableHandler)
public:
    unsigned answered = 0;
    Ref<Array> entityNames;
    Ref<Array> types;
    // Keys of the persons acceptObject:tableView: refuses.
    std::vector<long long> refusedKeys;
    std::vector<std::string> calls;

    unsigned validation = DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate;
    bool acceptsDrops = true;

    unsigned answeredOperations() const override { return answered; }
    unsigned tableViewValidateDropProposedRowProposedDropOperation(TableView*, DraggingInfo*, long, int) override { return validation; }
    bool tableViewAcceptDropRowDropOperation(TableView*, DraggingInfo*, long, int) override { return acceptsDrops; }
    Ref<Array> acceptedEntityNamesInTableView(FormTableView*) override { return entityNames; }
    Ref<Array> acceptedPboardTypesInTableView(FormTableView*) override { return types; }
    void tableViewConcludeDragWithPasteboardForPboardType(FormTableView*, Pasteboard*, String* type) override
    {
        calls.push_back("type " + type->utf8());
    }
    void tableViewConcludeDragWithObjectIDsForEntiytName(FormTableView*, Array* objectIDs, String* entityName) override
    {
        calls.push_back("entity " + entityName->utf8() + " " + std::to_string(objectIDs->count()));
    }
    bool acceptObjectTableView(Object* object, FormTableView*) override
    {
        auto* key = as<Number>(static_cast<OVObject*>(object)->primaryKey().get());
        return std::find(refusedKeys.begin(), refusedKeys.end(), key->longLongValue()) == refusedKeys.end();
    }
    void touchedIntermediateTableView(Object*, FormTableView*) override { calls.push_back("touched"); }
    void concludeDragOperationDidFinish(FormTableView*) override { calls.push_back("finished"); }
    void tableViewReceiveDroppedMails(FormTableView*, Dictionary* mails) override
    {
        calls.push_back("mails " + std::to_string(mails->count()));
    }
    void declareTypesAndSetDataForPasteboard(Pasteboard* pasteboard) override
    {
        calls.push_back(pasteboard == &Pasteboard::generalPasteboard() ? "copy" : "copy elsewhere");
    }
    void pasteFromPasteboard(Pasteboard* pasteboard) override
    {
        calls.push_back(pasteboard == &Pasteboard::generalPasteboard() ? "paste" : "paste elsewhere");
    }
};

inline DEFINE_CLASS(RecordingTableHandler, Object, c.adopts<FormTableViewDragAndDropHandler>(););

// Hands every drag the tables start to the desktop step given; restores the default at the end.
class SystemDragSteps {
public:
    explicit SystemDragSteps(SystemDragStep step = {}) { setSystemDragStep(step ? step : [this](QDrag& drag, Qt::DropActions) {
        ++drags;
        pixmaps.push_back(drag.pixmap().toImage());
        return Qt::IgnoreAction;
    }); }
    ~SystemDragSteps() { setSystemDragStep({}); }
    SystemDragSteps(const SystemDragSteps&) = delete;
    SystemDragSteps& operator=(const SystemDragSteps&) = delete;

    int drags = 0;
    std::vector<QImage> pixmaps;
};

class FormTableTest : public DatabaseContextTest {
protected:
    static constexpr double RowStride = 19;
    static constexpr double Width = 300;
    static constexpr double Height = TableHeaderView::Height + 10 * RowStride;

    Ref<OVModel> makeModel() override { return formTableModel(); }

    void SetUp() override
    {
        ensureQuarivo();
        DatabaseContextTest::SetUp();
        std::string sql = "BEGIN;";
        for (int key = 1; key <= 6; ++key)
            sql += "INSERT INTO TEST_PERSON (ID, NAME, AGE) VALUES (" + std::to_string(key) + ", 'Person " + std::to_string(key) + "', "
                + std::to_string(20 + key) + ");";
        // Person 1 is cared for in the shown list, person 3 by a row the list does not show.
        sql += "INSERT INTO TEST_CARE (ID, NOTE, PERSONID) VALUES (100, 'shown', 1), (101, 'hidden', 3);";
        runSQL(*file, sql + "COMMIT;");
    }

    void TearDown() override
    {
        SRAlertPanel::setAskStep(nullptr);
        for (const auto& table : tables)
            destroyAssociations(*table);
        tables.clear();
        for (const auto& window : windows)
            window->close();
        windows.clear();
        endOfEvent();
        DatabaseContextTest::TearDown();
    }

    // The group of the entity's objects (those the qualifier text selects), sorted by key, fetched,
    // nothing selected.
    Ref<OVDisplayGroup> fetchedGroup(const char* entityName, const char* qualifier = nullptr)
    {
        auto group = OVDisplayGroup::createDisplayGroupForEntityNamed(*text(entityName), context.get());
        if (qualifier)
            group->dataSource()->setAuxiliaryQualifier(
                OVQualifier::qualifierWithQualifierString(*text(qualifier), *model->entityNamed(*text(entityName))).get());
        group->setSortOrderings(Array::withObjects({SRSortOrdering::sortOrderingWithKey(*text("id"), true)}).get());
        group->setAutoSelect(false);
        group->fetch();
        group->clearSelection();
        endOfEvent();
        return group;
    }

    // A form table with a "name" column bound to the group, in a scroll view filling a shown window
    // placed at the x offset.
    FormTableView& tableInWindow(OVDisplayGroup& group, double x = 100)
    {
        auto window = makeShownWindow(makeRect(x, 100, Width, Height));
        auto scrollView = make<ScrollView>(makeRect(0, 0, Width, Height));
        auto table = make<FormTableView>(makeRect(0, 0, Width, Height));
        table->setAllowsMultipleSelection(true);
        auto column = make<TableColumn>(text("name").get());
        column->setDataCell(make<TextFieldCell>().get());
        column->setEditable(false);
        column->setWidth(Width - 20);
        table->addTableColumn(*column);
        scrollView->setDocumentView(table.get());
        window->contentView()->addSubview(*scrollView);
        bindToDisplayGroup(*table, &group, false);
        windows.push_back(window);
        tables.push_back(table);
        endOfEvent();
        return *table;
    }

    static Window& windowOf(FormTableView& table) { return *table.window(); }

    // Window points (pixels from the content's top left) of a row's middle.
    static std::pair<double, double> rowPoint(long row)
    {
        return {Width / 2, TableHeaderView::Height + row * RowStride + RowStride / 2 - 1};
    }

    static void selectRows(OVDisplayGroup& group, std::vector<long> rows)
    {
        Array::Elements indexes;
        for (long row : rows)
            indexes.push_back(Number::numberWithLongLong(row));
        group.setSelectionIndexes(*Array::withElements(std::move(indexes)));
        endOfEvent();
    }

    // A press on the row with the modifiers, a move of 20 points and the release.
    static void dragFromRow(FormTableView& table, long row, Qt::KeyboardModifiers modifiers)
    {
        auto [x, y] = rowPoint(row);
        postMousePress(windowOf(table), x, y, Qt::LeftButton, modifiers);
        postMouseMove(windowOf(table), x + 20, y + 10, Qt::LeftButton);
        postMouseRelease(windowOf(table), x + 20, y + 10, Qt::LeftButton, modifiers);
        deliverPostedInput();
        endOfEvent();
    }

    // Keys of the group's objects, in its displayed order, and of its selection.
    static std::vector<long long> shownKeys(OVDisplayGroup& group) { return keysOf(&group.displayedObjects()); }
    static std::vector<long long> selectedKeys(OVDisplayGroup& group) { return keysOf(group.selectedObjects().get()); }

    OVObject& person(int key)
    {
        auto object = context->objectWithPrimaryKey(Number::numberWithInt(key).get(), *text("Test_Person"));
        EXPECT_TRUE(object) << "person " << key;
        return *object;
    }

    std::vector<Ref<Window>> windows;
    std::vector<Ref<FormTableView>> tables;
};
