/*
 * Drives drags out of a form table and drops onto it, and checks the types the table accepts, what
 * a drag writes to the pasteboard and what a drop inserts. Drops take one of two paths: a full
 * drag from a second table, delivered to the window as the desktop would, or a pasteboard filled
 * by hand and passed straight to the table's perform and conclude steps. A recording handler lists
 * the calls it gets, and the display group shows the outcome. Rows count from 0 and person keys
 * from 1, so in the list of all persons row 4 is person 5.
 */
#include "Quarivo/tests/FormTableViewTestSupport.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Pasteboard/Dragging.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// A null array gives an empty vector, just as an empty array does, so a comparison with {} passes
// for either of them.
std::vector<std::string> texts(const Array* array)
{
    std::vector<std::string> result;
    for (const auto& element : array ? array->elements() : Array::Elements {})
        result.push_back(textOfValue(element.get()));
    return result;
}

// The drag image as the desktop gets it, read from the form engine's resources.
QImage resourceImage(const char* name)
{
    // A missing resource yields a null image instead of a crash, so a caller has to check isNull
    // before comparing. The fixed ARGB32 format matters because the drag's pixmap is converted to
    // the same one, which leaves only the picture itself to differ.
    Ref<String> path = resourcesBundleForKey(*text("Quarivo"))->pathForResource(*text(name), text("tiff").get());
    return path ? QImage(QString::fromStdString(path->utf8())).convertToFormat(QImage::Format_ARGB32) : QImage();
}

// The archive of the identities of the objects, as a per-entity type carries it.
Ref<Data> archivedIDs(const std::vector<OVObject*>& objects)
{
    // Only identities go into the archive, no attribute values. Their order and any duplicates are
    // kept, which the care test relies on when it passes person 2 twice.
    Array::Elements identities;
    for (OVObject* object : objects)
        identities.push_back(Ref<Object>(object->objectID()));
    return SRSerializer::serializedObject(Array::withElements(std::move(identities)).get());
}

class FormTableDragTest : public FormTableTest {
protected:
    // A drag from a source table of all persons (right) onto the table (left), dropped on the row.
    // From another process the same data come, but no pasteboard of this process behind them.
    void dragPersonsOnto(FormTableView& destination, std::vector<long> sourceRows, long dropRow = 0, bool fromAnotherProcess = false)
    {
        // The source table is made at the first drag and reused by later drags of the same test.
        // GoogleTest builds a new fixture for each test, so both members start out null again.
        if (!persons) {
            persons = fetchedGroup("Test_Person");
            source = &tableInWindow(*persons, 450);
        }
        selectRows(*persons, sourceRows);
        auto [x, y] = rowPoint(dropRow);
        // x and y come from a structured binding, which a lambda could not capture by name before
        // C++20. The init captures copy them into variables of the lambda's own.
        SystemDragSteps steps([&, x = x, y = y](QDrag& drag, Qt::DropActions offered) {
            if (!fromAnotherProcess)
                return deliverDrop(windowOf(destination), x, y, drag.mimeData(), offered);
            // Formats and bytes are copied into a fresh QMimeData, so the drop sees equal content
            // but a different object from the one the drag carries. That difference is all that
            // marks the drop as foreign.
            QMimeData received;
            for (const QString& format : drag.mimeData()->formats())
                received.setData(format, drag.mimeData()->data(format));
            return deliverDrop(windowOf(destination), x, y, &received, offered);
        });
        // The steps object must exist before the drag starts, because its callback receives the
        // QDrag and makes the drop. Qt::MetaModifier is the Control key on macOS, and without a
        // modifier the table starts no object drag.
        dragFromRow(*source, sourceRows.front(), Qt::MetaModifier);
    }

    // A drop of the pasteboard whose drag began in this process (the table as source) or elsewhere.
    void concludeDrop(FormTableView& table, Pasteboard& pasteboard, bool fromThisProcess)
    {
        // The dragging source tells the two origins apart: an object of this process, here the
        // table itself, or null when the drag began elsewhere.
        auto info = make<DraggingInfo>(pasteboard, fromThisProcess ? static_cast<Object*>(&table) : nullptr, 15u, table.window());
        ASSERT_TRUE(table.performDragOperation(info.get()));
        table.concludeDragOperation(info.get());
        endOfEvent();
    }

    Ref<Pasteboard> pasteboardOf(const char* type, Ref<Data> data)
    {
        auto pasteboard = make<Pasteboard>(std::string("FormTableDropTest"));
        // The type is declared before its data is set, the same order AppKit's NSPasteboard
        // expects.
        pasteboard->declareTypes(*Array::withObjects({text(type)}), nullptr);
        pasteboard->setData(data.get(), *text(type));
        return pasteboard;
    }

    // The reference keeps the source's group alive between drags, while the table is held by a
    // plain pointer that owns nothing.
    Ref<OVDisplayGroup> persons;
    FormTableView* source = nullptr;
};

} // namespace

// The full list is built in a fixed order: own types, care types, handler types, then the four
// general ones not yet named. The comparison is by position, so a change of order fails as well as
// a missing type.
TEST_F(FormTableDragTest, TheAcceptedTypesFollowTheEntityItsCareRelationshipAndTheHandler)
{
    const std::vector<std::string> lastFour {"OVObjectsPboardType", "OVRemoteObjectsPboardType",
        "com.apple.pasteboard.promised-file-content-type", "NSFilesPromisePboardType"};
    struct Case {
        const char* entity;
        std::vector<std::string> handlerEntities;
        std::vector<std::string> handlerTypes;
        std::vector<std::string> own;
        std::vector<std::string> care;
        std::vector<std::string> handler;
    };
    // Accepting Test_Person also brings the type of Test_Employee. In the last case the entity
    // name Unknown adds nothing, and the handler's own types follow those made from its entity
    // names.
    const std::vector<Case> cases {
        {"Test_Person", {}, {}, {"ObjektoTest_PersonPboardType", "ObjektoTest_EmployeePboardType"}, {}, {}},
        {"Test_Care", {}, {}, {"ObjektoTest_CarePboardType"}, {"ObjektoTest_PersonPboardType", "ObjektoTest_EmployeePboardType"}, {}},
        {"TXObject", {}, {}, {}, {}, {}},
        {"TXObject", {"Test_Person", "Unknown", "Test_Article"}, {"PrivatePboardType", "OVObjectsPboardType"}, {}, {},
            {"ObjektoTest_PersonPboardType", "ObjektoTest_EmployeePboardType", "ObjektoTest_ArticlePboardType", "PrivatePboardType",
                "OVObjectsPboardType"}},
    };
    for (const auto& c : cases) {
        auto group = fetchedGroup(c.entity);
        FormTableView& table = tableInWindow(*group);
        auto handler = make<RecordingTableHandler>();
        // Empty lists are not set on the handler, so these cases also cover a handler whose entity
        // names or types were left at their defaults.
        if (!c.handlerEntities.empty()) {
            Array::Elements names;
            for (const auto& name : c.handlerEntities)
                names.push_back(text(name.c_str()));
            handler->entityNames = Array::withElements(std::move(names));
        }
        if (!c.handlerTypes.empty()) {
            Array::Elements types;
            for (const auto& type : c.handlerTypes)
                types.push_back(text(type.c_str()));
            handler->types = Array::withElements(std::move(types));
        }
        // Checked before the handler is set, so that the registration seen further down can be put
        // down to the handler alone.
        EXPECT_TRUE(table.registeredDraggedTypes().empty()) << c.entity << ": no dropping without a handler";
        table.setDragAndDropHandler(handler.get());
        EXPECT_EQ(texts(table.acceptedOwnPboardTypes().get()), c.own) << c.entity;
        EXPECT_EQ(texts(table.acceptedCarePboardTypes().get()), c.care) << c.entity;
        EXPECT_EQ(texts(table.acceptedHandlerPboardTypes().get()), c.handler) << c.entity;
        std::vector<std::string> expected = c.own;
        expected.insert(expected.end(), c.care.begin(), c.care.end());
        expected.insert(expected.end(), c.handler.begin(), c.handler.end());
        // A type the handler already listed keeps its earlier place and is not repeated. In the
        // last case OVObjectsPboardType is fifth among the handler types, so only three of the
        // four are appended, which makes eight in all.
        for (const auto& type : lastFour)
            if (std::find(expected.begin(), expected.end(), type) == expected.end())
                expected.push_back(type);
        EXPECT_EQ(texts(table.pboardTypes().get()), expected) << c.entity;
        EXPECT_EQ(table.registeredDraggedTypes(), expected) << c.entity << ": the handler enables dropping";
        // Taking the handler away must undo the registration. It also detaches the handler before
        // the reference to it goes out of scope at the end of the loop body.
        table.setDragAndDropHandler(nullptr);
        EXPECT_TRUE(table.registeredDraggedTypes().empty()) << c.entity;
    }
}

TEST_F(FormTableDragTest, AControlDragWritesEveryTypeOfTheRowsWithTheImageOfTheirCount)
{
    auto group = fetchedGroup("Test_Person");
    FormTableView& table = tableInWindow(*group);
    std::vector<OVDisplayGroup*> announced;
    // The token is kept in a variable so that the observation lasts for the whole test. The groups
    // are stored as plain pointers since they are only compared, not used.
    ObserverToken observation = NotificationCenter::defaultCenter().observe(&FormTableViewBeginDragOperationNotification, nullptr,
        [&](Notification& notification) { announced.push_back(as<OVDisplayGroup>(notification.object()).get()); });
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*text(PasteboardName::Drag));
    const QImage single = resourceImage("SingleObject");
    const QImage multiple = resourceImage("MultipleObjects");
    // If the images were missing or equal, the image check in the cases below could pass without
    // telling one row from two.
    ASSERT_FALSE(single.isNull());
    ASSERT_NE(single, multiple);

    struct Case {
        const char* name;
        std::vector<long> selected;
        Qt::KeyboardModifiers modifiers;
        int drags;
        std::vector<long long> dragged;
        const QImage* image;
    };
    // Selected rows and dragged keys differ by one: rows 1 and 3 are persons 2 and 4. The drag
    // begins on the last selected row, and the image follows the number of dragged rows.
    const Case cases[] = {
        {"a plain drag starts no object drag", {0}, Qt::NoModifier, 0, {}, nullptr},
        {"one row: the single image", {1}, Qt::MetaModifier, 1, {2}, &single},
        {"two rows: the multiple image", {1, 3}, Qt::MetaModifier, 1, {2, 4}, &multiple},
    };
    for (const auto& c : cases) {
        announced.clear();
        // The drag pasteboard is looked up by name and shared by all cases, so it is emptied
        // first. Otherwise types left by the case before could satisfy the checks.
        pasteboard->declareTypes(*Array::array(), nullptr);
        selectRows(*group, c.selected);
        SystemDragSteps steps;
        dragFromRow(table, c.selected.back(), c.modifiers);
        ASSERT_EQ(steps.drags, c.drags) << c.name;
        // Without a drag no image was recorded, so the front of the pixmap list must not be read.
        // All that is left to check is that no drag was announced.
        if (!c.drags) {
            EXPECT_TRUE(announced.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(announced, std::vector<OVDisplayGroup*> {group.get()}) << c.name;
        EXPECT_EQ(steps.pixmaps.front().convertToFormat(QImage::Format_ARGB32), *c.image) << c.name;
        EXPECT_EQ(texts(pasteboard->types().get()),
            (std::vector<std::string> {"OVObjectsPboardType", "ObjektoTest_PersonPboardType", "OVRemoteObjectsPboardType"}))
            << c.name;
        // The same rows are expected in three forms: identity texts, archived identities and
        // global texts. All three are built from the case's keys in the order of the rows.
        std::vector<std::string> objectTexts;
        std::vector<std::string> globalTexts;
        Array::Elements identities;
        for (long long key : c.dragged) {
            OVObject& dragged = person(static_cast<int>(key));
            objectTexts.push_back(dragged.objectID()->stringRepresentation()->utf8());
            // Only the start of a remote text is fixed here, for example "Test_Person#2#". What
            // follows the second # is not compared.
            globalTexts.push_back("Test_Person#" + std::to_string(key) + "#");
            identities.push_back(Ref<Object>(dragged.objectID()));
        }
        EXPECT_EQ(texts(as<Array>(pasteboard->propertyListForType(*text("OVObjectsPboardType")).get())), objectTexts) << c.name;
        Ref<Array> archived = objectIDsFromDroppedArchive(pasteboard->dataForType(*text("ObjektoTest_PersonPboardType")).get());
        ASSERT_TRUE(archived) << c.name;
        EXPECT_TRUE(archived->isEqual(Array::withElements(identities).get())) << c.name;
        auto remote = texts(as<Array>(pasteboard->propertyListForType(*text("OVRemoteObjectsPboardType")).get()));
        // The sizes are asserted first, since the loop indexes both lists with one counter.
        ASSERT_EQ(remote.size(), globalTexts.size()) << c.name;
        for (size_t i = 0; i < remote.size(); ++i)
            EXPECT_TRUE(remote[i].starts_with(globalTexts[i])) << c.name << ": " << remote[i];
    }
}

// With a single row selected, pressing another row drags the pressed one: row 1 selected and row 4
// pressed gives person 5. With several selected, the selection is dragged even from a row outside
// it: rows 1 and 2 selected and row 5 pressed gives persons 2 and 3.
TEST_F(FormTableDragTest, AControlDragOnAnotherRowDragsItWhenOneRowWasSelectedElseTheSelection)
{
    auto group = fetchedGroup("Test_Person");
    FormTableView& table = tableInWindow(*group);
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*text(PasteboardName::Drag));
    struct Case {
        std::vector<long> selected;
        long pressed;
        std::vector<long long> dragged;
    };
    const Case cases[] = {{{1}, 4, {5}}, {{1, 2}, 5, {2, 3}}};
    for (const auto& c : cases) {
        selectRows(*group, c.selected);
        SystemDragSteps steps;
        dragFromRow(table, c.pressed, Qt::MetaModifier);
        ASSERT_EQ(steps.drags, 1);
        Ref<Array> archived = objectIDsFromDroppedArchive(pasteboard->dataForType(*text("ObjektoTest_PersonPboardType")).get());
        std::vector<long long> keys;
        // A missing archive counts as no identities, so the test fails on the comparison of keys
        // and does not read through null.
        for (const auto& identity : archived ? archived->elements() : Array::Elements {})
            keys.push_back(static_cast<OVObjectID*>(identity.get())->primaryKey());
        EXPECT_EQ(keys, c.dragged);
    }
}

TEST_F(FormTableDragTest, AnOwnTypeDropInsertsTheObjectsAndSelectsThem)
{
    auto young = fetchedGroup("Test_Person", "age < 24");
    FormTableView& table = tableInWindow(*young);
    auto handler = make<RecordingTableHandler>();
    table.setDragAndDropHandler(handler.get());
    ASSERT_EQ(shownKeys(*young), (std::vector<long long> {1, 2, 3}));

    // Source rows 4 and 5 are persons 5 and 6, which the fetch for this list had left out. They
    // appear all the same, because a drop adds to the group without fetching again.
    dragPersonsOnto(table, {4, 5});
    EXPECT_EQ(shownKeys(*young), (std::vector<long long> {1, 2, 3, 5, 6}));
    EXPECT_EQ(selectedKeys(*young), (std::vector<long long> {5, 6}));
    EXPECT_EQ(handler->calls, std::vector<std::string> {"finished"});

    // A handler that filters objects takes only those it accepts and selects nothing: the row the
    // drop landed on stays selected.
    handler->answered = FormTableViewHandlerFiltersObjects;
    // Source rows 2 and 3 are persons 3 and 4. Person 3 is already shown and person 4 is refused,
    // so the list stays as it was. The drop lands on row 1, hence person 2 is the selected one
    // afterwards.
    handler->refusedKeys = {4};
    dragPersonsOnto(table, {2, 3}, 1);
    EXPECT_EQ(shownKeys(*young), (std::vector<long long> {1, 2, 3, 5, 6}));
    EXPECT_EQ(selectedKeys(*young), std::vector<long long> {2}) << "the refused person 4 is not inserted";
    handler->refusedKeys.clear();
    // The handler still filters, but refuses nobody now. Person 4 gets in, which shows that the
    // refusal alone had kept it out.
    dragPersonsOnto(table, {3});
    EXPECT_EQ(shownKeys(*young), (std::vector<long long> {1, 2, 3, 4, 5, 6}));
}

TEST_F(FormTableDragTest, TheHandlerValidatesAndAcceptsEachDrop)
{
    auto young = fetchedGroup("Test_Person", "age < 24");
    FormTableView& table = tableInWindow(*young);
    auto handler = make<RecordingTableHandler>();
    table.setDragAndDropHandler(handler.get());
    struct Case {
        const char* name;
        unsigned validation;
        bool accepts;
        long dragged;
        std::vector<long long> shown;
    };
    // The cases share one list, so each drags a different person: rows 3, 4 and 5 are persons 4, 5
    // and 6. Only the last may join, and a person wrongly inserted by an earlier case would still
    // show up in the later ones.
    const Case cases[] = {
        {"no operation valid", DragOperationNone, true, 3, {1, 2, 3}},
        {"validated, not accepted", DragOperationCopy, false, 4, {1, 2, 3}},
        {"validated and accepted", DragOperationCopy, true, 5, {1, 2, 3, 6}},
    };
    for (const auto& c : cases) {
        handler->validation = c.validation;
        handler->acceptsDrops = c.accepts;
        dragPersonsOnto(table, {c.dragged});
        EXPECT_EQ(shownKeys(*young), c.shown) << c.name;
    }
}

TEST_F(FormTableDragTest, IdentitiesThatNameNoObjectAreReportedAndInsertNothing)
{
    auto group = fetchedGroup("Test_Person", "age < 24");
    FormTableView& table = tableInWindow(*group);
    auto handler = make<RecordingTableHandler>();
    table.setDragAndDropHandler(handler.get());
    std::vector<std::string> alerts;
    // The step answers in place of the panel, so no user is needed, and it records the message and
    // the default button as one text.
    SRAlertPanel::setAskStep([&](const String&, const String& message, const String& defaultButton, const String&) {
        alerts.push_back(message.utf8() + " | " + defaultButton.utf8());
        return SRAlertPanel::Answer::DefaultButton;
    });
    // The identity is built from the model and a key alone, with no object behind it, so it
    // unpacks properly but leads to nothing.
    auto gone = Array::withObjects({OVObjectID::objectIDWithEntity(model->entityNamed(*text("Test_Person")).get(), 77)});
    concludeDrop(table, *pasteboardOf("ObjektoTest_PersonPboardType", SRSerializer::serializedObject(gone.get())), true);
    EXPECT_EQ(alerts, std::vector<std::string> {"The dropped objects no longer exist. | OK"});
    EXPECT_EQ(shownKeys(*group), (std::vector<long long> {1, 2, 3}));

    // Objects of another entity under an own type are left alone.
    alerts.clear();
    storeArticles({1});
    Ref<Array> articles = fetch("Test_Article");
    ASSERT_EQ(articles->count(), 1u);
    // The pasteboard type promises persons while the archive holds an article. The entity of the
    // identity has to decide, not the name of the type, and this case raises no alert.
    concludeDrop(table, *pasteboardOf("ObjektoTest_PersonPboardType", archivedIDs({static_cast<OVObject*>(articles->firstObject())})), true);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(shownKeys(*group), (std::vector<long long> {1, 2, 3}));
}

TEST_F(FormTableDragTest, ACareDropMakesOneIntermediatePerNewObjectAndReusesTheOthers)
{
    auto cares = fetchedGroup("Test_Care", "note = 'shown'");
    FormTableView& table = tableInWindow(*cares);
    auto handler = make<RecordingTableHandler>();
    table.setDragAndDropHandler(handler.get());
    ASSERT_EQ(shownKeys(*cares), std::vector<long long> {100});

    // Person 1 has the shown row 100, person 3 the stored row 101 the list does not show, person 2 none;
    // person 2 comes twice.
    StatementLog statements;
    // Four identities give three rows: person 1 keeps row 100, person 3 brings in the stored row
    // 101, and person 2 gets one new row although it was dropped twice.
    concludeDrop(table, *pasteboardOf("ObjektoTest_PersonPboardType", archivedIDs({&person(1), &person(3), &person(2), &person(2)})), true);
    ASSERT_EQ(cares->displayedObjects().count(), 3u);
    Ref<OVObject> stored;
    Ref<OVObject> created;
    for (const auto& row : cares->displayedObjects()) {
        auto* care = static_cast<OVObject*>(row.get());
        // Rows waiting to be inserted are picked out first, so the primary key is read only from
        // rows that are already stored. Row 100 matches neither branch and is passed over.
        if (context->isInsertedObjects(*Array::withObjects({row})))
            created = care;
        else if (as<Number>(care->primaryKey().get())->longLongValue() == 101)
            stored = care;
    }
    ASSERT_TRUE(stored && created);
    EXPECT_EQ(created->valueForKey(*text("person")).get(), &person(2));
    // Only the two rows that joined the list are selected. Row 100 was there before the drop and
    // is left out.
    EXPECT_EQ(cares->selectedObjects()->count(), 2u);
    EXPECT_TRUE(cares->selectedObjects()->containsObject(stored.get()));
    EXPECT_TRUE(cares->selectedObjects()->containsObject(created.get()));
    // The handler is told once per dropped identity, so the repeated person 2 counts twice, and
    // "finished" comes last.
    EXPECT_EQ(handler->calls, (std::vector<std::string> {"touched", "touched", "touched", "touched", "finished"}));
    EXPECT_EQ(statements.selectsFrom("TEST_CARE"), 1u) << "the stored rows of all dropped persons are read at once";

    // A refused person gets no row; a second drop of the same persons makes nothing new.
    handler->answered = FormTableViewHandlerFiltersObjects;
    handler->refusedKeys = {4};
    // Person 2's row was still unsaved in the first check, yet it has to be found again just like
    // the stored row of person 1. With person 4 refused, nothing remains to be added or selected.
    concludeDrop(table, *pasteboardOf("ObjektoTest_PersonPboardType", archivedIDs({&person(4), &person(2), &person(1)})), true);
    EXPECT_EQ(cares->displayedObjects().count(), 3u);
    EXPECT_EQ(cares->selectedObjects()->count(), 0u) << "rows the list held are not selected again";
}

TEST_F(FormTableDragTest, ADropOfObjectTextsOnACareTableLinksTheObjectsNotYetHeld)
{
    auto cares = fetchedGroup("Test_Care", "note = 'shown'");
    FormTableView& table = tableInWindow(*cares);
    auto handler = make<RecordingTableHandler>();
    table.setDragAndDropHandler(handler.get());
    auto pasteboard = make<Pasteboard>(std::string("FormTableDropTest"));
    pasteboard->declareTypes(*Array::withObjects({text("OVObjectsPboardType")}), nullptr);
    // Here the objects come as a property list of identity texts and not as an archive, so
    // pasteboardOf does not fit. Person 1 already has row 100, which leaves person 5 as the one to
    // link, in a new last row.
    pasteboard->setPropertyList(
        Array::withObjects({person(1).objectID()->stringRepresentation(), person(5).objectID()->stringRepresentation()}).get(),
        *text("OVObjectsPboardType"));
    concludeDrop(table, *pasteboard, true);
    ASSERT_EQ(cares->displayedObjects().count(), 2u);
    EXPECT_EQ(static_cast<OVObject*>(cares->displayedObjects().lastObject())->valueForKey(*text("person")).get(), &person(5));
}

TEST_F(FormTableDragTest, AHandlerTakingDropsByTypeOrByEntityReplacesTheOwnRules)
{
    auto young = fetchedGroup("Test_Person", "age < 24");
    FormTableView& table = tableInWindow(*young);
    auto handler = make<RecordingTableHandler>();
    handler->types = Array::withObjects({text("ObjektoTest_PersonPboardType"), text("PrivatePboardType")});
    handler->entityNames = Array::withObjects({text("Test_Person")});
    // The types and entity names are filled in before the handler is set, because setting it is
    // what registers the accepted types.
    table.setDragAndDropHandler(handler.get());
    struct Case {
        const char* name;
        unsigned answered;
        std::vector<std::string> calls;
        std::vector<long long> shown;
    };
    // The order of the cases matters, since they share one list and only the last may change it.
    // With both flags set, taking by type wins over taking by entity. The 2 in "entity Test_Person
    // 2" is the number of identities handed over, persons 5 and 6.
    const Case cases[] = {
        {"by type: once per listed type, held or not", FormTableViewHandlerConcludesByType | FormTableViewHandlerConcludesByEntity,
            {"type ObjektoTest_PersonPboardType", "type PrivatePboardType", "finished"}, {1, 2, 3}},
        {"by entity: the identities of each held entity type", FormTableViewHandlerConcludesByEntity,
            {"entity Test_Person 2", "finished"}, {1, 2, 3}},
        {"neither: the own rules", 0, {"finished"}, {1, 2, 3, 5, 6}},
    };
    for (const auto& c : cases) {
        handler->answered = c.answered;
        handler->calls.clear();
        concludeDrop(table, *pasteboardOf("ObjektoTest_PersonPboardType", archivedIDs({&person(5), &person(6)})), true);
        EXPECT_EQ(handler->calls, c.calls) << c.name;
        EXPECT_EQ(shownKeys(*young), c.shown) << c.name;
    }
}

TEST_F(FormTableDragTest, ObjectsDroppedFromAnotherProcessAreRefused)
{
    auto young = fetchedGroup("Test_Person", "age < 24");
    FormTableView& table = tableInWindow(*young);
    auto handler = make<RecordingTableHandler>();
    table.setDragAndDropHandler(handler.get());
    LogCapture log;

    // Person 5 comes as an archive and person 6 as text, so the keys shown would reveal which of
    // the two forms had been let through.
    QMimeData foreign;
    Ref<Data> archive = archivedIDs({&person(5)});
    foreign.setData("application/x-tessarine-pasteboard;type=ObjektoTest_PersonPboardType",
        QByteArray(reinterpret_cast<const char*>(archive->bytes()), static_cast<qsizetype>(archive->length())));
    // The text is a property list in the old style: round brackets make an array, and the identity
    // is a quoted string in it.
    foreign.setData("application/x-tessarine-pasteboard;type=OVObjectsPboardType",
        QByteArray::fromStdString("(\"" + person(6).objectID()->stringRepresentation()->utf8() + "\")"));
    auto [x, y] = rowPoint(1);
    // The sender offers a copy, and the refusal is seen in the returned action. The handler is not
    // even told that the drop finished.
    EXPECT_EQ(deliverDrop(windowOf(table), x, y, &foreign, Qt::CopyAction), Qt::IgnoreAction);
    endOfEvent();
    EXPECT_EQ(shownKeys(*young), (std::vector<long long> {1, 2, 3}));
    EXPECT_TRUE(handler->calls.empty());
    EXPECT_TRUE(log.containsText("refuses a drop of another process's objects"));

    // The same identities dragged in this process are taken.
    concludeDrop(table, *pasteboardOf("ObjektoTest_PersonPboardType", archive), true);
    EXPECT_EQ(shownKeys(*young), (std::vector<long long> {1, 2, 3, 5}));
}

// Rows of another process's table come with their identities beside the remote type, which drops
// from other processes may bring: a handler that takes drops by type is handed the identities
// only from this process; its types other processes' drops may carry it gets from either.
TEST_F(FormTableDragTest, AHandlerTakingTypesGetsNoIdentitiesOfAnotherProcess)
{
    auto young = fetchedGroup("Test_Person", "age < 24");
    FormTableView& table = tableInWindow(*young);
    auto handler = make<RecordingTableHandler>();
    handler->answered = FormTableViewHandlerConcludesByType;
    handler->types = Array::withObjects({text("OVObjectsPboardType"), text("PrivatePboardType")});
    table.setDragAndDropHandler(handler.get());
    struct Case {
        bool fromAnotherProcess;
        std::vector<long> dragged;
        std::vector<std::string> calls;
    };
    // Both drops are concluded, unlike the foreign one in the test before, which lacked the remote
    // type. What differs is the call for OVObjectsPboardType, made only within this process.
    // PrivatePboardType is passed on in both cases, although the dragged rows do not write it.
    const Case cases[] = {{true, {4, 5}, {"type PrivatePboardType", "finished"}},
        {false, {2, 3}, {"type OVObjectsPboardType", "type PrivatePboardType", "finished"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fromAnotherProcess ? "another process" : "this process");
        handler->calls.clear();
        dragPersonsOnto(table, c.dragged, 0, c.fromAnotherProcess);
        EXPECT_EQ(handler->calls, c.calls);
        // The handler concludes these drops itself, so the table inserts nothing: neither persons
        // 5 and 6 from the first case nor person 4 from the second.
        EXPECT_EQ(shownKeys(*young), (std::vector<long long> {1, 2, 3}));
    }
}
