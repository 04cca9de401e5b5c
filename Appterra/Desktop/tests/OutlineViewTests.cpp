/*
 * Drives an outline view that an association binds to a display group of folders. The selected
 * folder's links supply the top rows, the linked documents, and the documents' notes supply the
 * second level. Tests change the selection or the objects, call the association directly, or send
 * drag and mouse events to the window, and then compare the rows shown with the positions of the
 * links in the context. Changes to the group need the event to end before the rows are read, and
 * tests that save do so explicitly.
 */
#include "BoundTestSupport.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Appterra/Desktop/Outlines/FBOutlineItem.h"
#include "Appterra/Desktop/Outlines/FBOutlineView.h"
#include "Appterra/Desktop/Outlines/FBOutlineViewAssociation.h"
#include "Appterra/Desktop/Outlines/OutlineCellManagerProtocol.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/AttributedString.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Private/QtDragging.h"
#include "Platform/Gui/Private/QtGui.h"

#include <QDrag>
#include <QDropEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Folders link documents through "links" (ordered by "position", the link's "document"); documents
// hold notes ("notes", ordered by "rank", shown by "text").
Ref<OVModel> outlineModel()
{
    auto model = boundModel();
    auto folder = tableEntity(*model, "Test_Folder", "TEST_FOLDER");
    typedAttribute(*folder, "name", "String");
    auto link = tableEntity(*model, "Test_FolderLink", "TEST_FOLDERLINK");
    typedAttribute(*link, "position", "Integer");
    typedAttribute(*link, "folderId", "Integer")->setIsForeignKey(true);
    typedAttribute(*link, "documentId", "Integer")->setIsForeignKey(true);
    auto document = tableEntity(*model, "Test_Document", "TEST_DOCUMENT");
    typedAttribute(*document, "title", "String");
    auto note = tableEntity(*model, "Test_Note", "TEST_NOTE");
    typedAttribute(*note, "rank", "Integer");
    typedAttribute(*note, "text", "String");
    typedAttribute(*note, "documentId", "Integer")->setIsForeignKey(true);
    // The last argument marks the to-many side: one folder's id matches the folderId of many
    // links, while a link's folderId leads back to one folder. The link carries the position, so
    // the order belongs to the pair of folder and document and not to the document.
    addJoinRelationship(*folder, "links", *link, "id", "folderId", true);
    addJoinRelationship(*link, "folder", *folder, "folderId", "id", false);
    addJoinRelationship(*link, "document", *document, "documentId", "id", false);
    addJoinRelationship(*document, "folderLinks", *link, "id", "documentId", true);
    addJoinRelationship(*document, "notes", *note, "id", "documentId", true);
    addJoinRelationship(*note, "document", *document, "documentId", "id", false);
    return model;
}

// Describes one level of the binding. A dotted key goes through a relationship: "links.position"
// sorts by a property of the link, and "document.title" continues from that link to the document
// and shows its title. The two flags are passed as the texts "1" and "0", not as numbers.
Ref<Dictionary> level(const char* sortKey, const char* valueKey, const char* editable, const char* receptive)
{
    return Dictionary::withEntries({{text("sortKey"), text(sortKey)}, {text("valueKey"), text(valueKey)},
        {text("targetEditable"), text(editable)}, {text("targetReceptive"), text(receptive)}});
}

// Folder levels take documents (editable titles); document levels show notes and take nothing.
Ref<Array> folderBinding()
{
    // The place in the array is the depth. The first entry describes what stands under the
    // selected folder, the second what stands under a document; there is no third, so notes cannot
    // expand.
    return Array::withObjects({level("links.position", "document.title", "1", "1"), level("notes.rank", "text", "0", "0")});
}

// Serves both levels: a document answers with its title, and a note, having none, with its text. A
// null object gives "-", so a node without an object still yields a readable row in a failed
// comparison.
std::string titleOf(Object* object)
{
    Ref<Object> title = object ? nilForNull(static_cast<OVObject*>(object)->valueForKey("title"_key)) : nullptr;
    if (!title)
        title = object ? nilForNull(static_cast<OVObject*>(object)->valueForKey("text"_key)) : nullptr;
    return title ? as<String>(title.get())->utf8() : "-";
}

// A cell manager that shows only the first child node of each parent and counts its questions.
class FirstChildOnly : public Object, public OutlineCellManagerProtocol {
    OBJECT_CLASS(FirstChildOnly)
public:
    int displayQuestions = 0;
    Ref<Array> displayChildrenForObject(Array* children, OVObject*) override
    {
        ++displayQuestions;
        // Answers an array only when there is something to leave out; with no child or a single
        // one the answer is null.
        return children && children->count() > 1 ? Array::withObjects({Ref<Object>(children->firstObject())}) : nullptr;
    }
};

// The protocol is registered with the class as well as inherited in C++. The last test shows that
// the association logs an object that does not adopt it.
DEFINE_CLASS(FirstChildOnly, Object, c.adopts<OutlineCellManagerProtocol>(););

// Sends a drag of the pasteboard, as this process's outline would start it, to a point of the
// window (pixels from its content's top left), ending with a drop or with the pointer leaving.
void dragOver(Window& window, Pasteboard& pasteboard, Object* source, double x, double y, bool drop)
{
    // sendEvent delivers each event before it returns, so the mime data and the events can live on
    // this stack frame.
    PasteboardMimeData data(pasteboard, source, DragOperationEvery, QPoint(16, 16), QSize(32, 32));
    QPoint point = topLevelPosition(window, x, y).toPoint();
    QWidget* top = topLevelWidgetOfWindow(window);
    // A drag has to enter the window before it can move or drop there, so this event comes first.
    // The same point serves all the positioned events, and the move lets the outline settle its
    // proposed target before the drop.
    QDragEnterEvent enter(point, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(top, &enter);
    QDragMoveEvent move(point, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(top, &move);
    if (drop) {
        QDropEvent dropEvent(point, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(top, &dropEvent);
        return;
    }
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(top, &leave);
}

// Fixture with one outline of a single column, shown in a window and bound to the folders. It
// holds strong references to the group, the outline and the association, so they stay alive for
// the whole test.
class OutlineViewTest : public BoundControlTest {
protected:
    // Distance in pixels from the top of one row to the next. The third row starts at 2 * 19 = 38,
    // so 38 + 9 = 47 is about its middle, and 19 + 2 = 21 lies just below the line between the
    // first two rows.
    static constexpr double RowStride = 19;

    Ref<OVModel> makeModel() override { return outlineModel(); }

    // Fills the tables, shows the outline, binds it and selects Inbox. Link 1 holds D3 at position
    // 6, link 2 holds D1 at 2 and link 3 holds D2 at 4: by key the rows would read D3, D1, D2, by
    // position D1, D2, D3. Document and note keys are fixed too, since tests look them up by
    // number.
    void SetUp() override
    {
        BoundControlTest::SetUp();
        // The links' keys run against their positions, so the order shown is the positions'.
        runSQL(*file,
            "BEGIN;"
            "INSERT INTO TEST_FOLDER (ID, NAME) VALUES (1, 'Inbox'), (2, 'Empty');"
            "INSERT INTO TEST_DOCUMENT (ID, TITLE) VALUES (1, 'D1'), (2, 'D2'), (3, 'D3'), (4, 'D4'), (5, 'D5');"
            "INSERT INTO TEST_FOLDERLINK (ID, FOLDERID, DOCUMENTID, POSITION) VALUES (1, 1, 3, 6), (2, 1, 1, 2), (3, 1, 2, 4);"
            "INSERT INTO TEST_NOTE (ID, DOCUMENTID, RANK, TEXT) VALUES (1, 1, 4, 'N2'), (2, 1, 2, 'N1'), (3, 3, 2, 'N3');"
            "COMMIT;");
        folders = fetchedGroup("Test_Folder", "name");
        outline = make<FBOutlineView>(makeRect(0, 0, 400, 300));
        // The outline is made in code and not loaded from a nib, so the call that loading would
        // bring is made by hand before its column is used.
        outline->awakeFromNib();
        outline->tableColumns().front()->setWidth(380);
        window = &showInWindow(*outline);
        association = FBAssociation::associationWithObject<FBOutlineViewAssociation>(outline.get());
        // The source and the binding are in place before the association connects, because
        // connecting is when the levels are read.
        association->bindAspect(&"source"_key, folders.get(), nullptr);
        association->setBinding(folderBinding().get());
        connect(association);
        selectFolder("Inbox");
    }

    // Selects by name and then ends the event, so that the outline has followed the new selection
    // when the caller reads its rows. A name that no folder has leaves the selection as it was.
    void selectFolder(const char* name)
    {
        for (const Ref<Object>& folder : folders->displayedObjects()) {
            if (as<String>(static_cast<OVObject*>(folder.get())->valueForKey("name"_key).get())->utf8() == name)
                folders->selectObject(folder.get());
        }
        endOfEvent();
    }

    // Answers whatever folder is selected, so it is the Inbox only as long as a test has not
    // selected another one.
    OVObject* inbox() const { return as<OVObject>(folders->selectedObject()); }

    // Looks the document up by its key in the database. The context gives the object it already
    // has for that key, which is why a title changed through this result also shows up in the
    // outline's row.
    Ref<OVObject> document(int key)
    {
        auto found = fetch("Test_Document", keyEquals("id", Number::numberWithInt(key)));
        return Ref<OVObject>(as<OVObject>(found->firstObject()));
    }

    // The titles of the rows, indented by two blanks per level.
    std::vector<std::string> rows() const
    {
        std::vector<std::string> shown;
        for (long row = 0; row < outline->numberOfRows(); ++row) {
            auto* node = as<FBOutlineItem>(outline->itemAtRow(row));
            // Top rows have level 0 and get no blanks; N1 under D1 has level 1 and becomes "  N1".
            shown.push_back(std::string(2 * static_cast<size_t>(outline->levelForRow(row)), ' ') + titleOf(node->object()));
        }
        return shown;
    }

    // The folder's links in the order of their positions: "<title>@<position>".
    std::vector<std::string> links(OVObject& folder)
    {
        // Sorts the members here, because the relationship's own order need not be that of the
        // positions. The links come from the context, so moves and new links are seen before
        // anything is saved.
        auto sorted = sortedArrayUsingSortOrderings(*membersOf(folder, "links"),
            Array::withObjects({SRSortOrdering::sortOrderingWithKey(*text("position"), true)}).get());
        std::vector<std::string> listed;
        for (const Ref<Object>& link : *sorted) {
            auto* linked = as<OVObject>(nilForNull(link->valueForKey("document"_key)).get());
            listed.push_back(titleOf(linked) + "@" + std::to_string(as<Number>(link->valueForKey("position"_key).get())->longLongValue()));
        }
        return listed;
    }

    // A drag pasteboard holding the archive of the objects' identities.
    Ref<Pasteboard> draggedObjects(std::initializer_list<Ref<OVObject>> objects)
    {
        auto pasteboard = make<Pasteboard>(std::string("OutlineTestDrag"));
        Array::Elements list(objects.begin(), objects.end());
        pasteboard->declareTypes(*Array::withObjects({text(OVObjectIDPboardType)}), nullptr);
        pasteboard->setData(archivedObjectIDsOfObjects(*Array::withElements(std::move(list))).get(), *text(OVObjectIDPboardType));
        return pasteboard;
    }

    // Builds the drag for tests that call the association's drop methods directly. The outline
    // itself is the source and every operation is offered, so a refusal has to come from the
    // content or the target.
    Ref<DraggingInfo> dragOf(Pasteboard& pasteboard) { return make<DraggingInfo>(pasteboard, outline.get(), DragOperationEvery, window); }

    // Rows shift as nodes expand: D2 is at row 1 while D1 is collapsed and at row 3 once N1 and N2
    // are shown. Look a node up again after each change, or keep the pointer.
    FBOutlineItem* nodeAtRow(long row) const { return as<FBOutlineItem>(outline->itemAtRow(row)); }

    Ref<OVDisplayGroup> folders;
    Ref<FBOutlineView> outline;
    // Taken from the reference that showInWindow answers; the fixture does not own the window
    // through it.
    Window* window = nullptr;
    Ref<FBOutlineViewAssociation> association;
};

} // namespace

TEST_F(OutlineViewTest, ShowsTheLinkedDocumentsInTheOrderOfTheirPositionsAndBuildsOnlyWhatIsExpanded)
{
    EXPECT_EQ(rows(), (std::vector<std::string> {"D1", "D2", "D3"}));
    EXPECT_EQ(association->rootItem()->object(), inbox());
    EXPECT_EQ(nodeAtRow(0)->children(), nullptr) << "a node's children are built when it expands";
    EXPECT_TRUE(outline->isExpandable(nodeAtRow(0))) << "documents have a level";

    outline->expandItem(nodeAtRow(0));
    EXPECT_EQ(rows(), (std::vector<std::string> {"D1", "  N1", "  N2", "D2", "D3"}));
    EXPECT_FALSE(outline->isExpandable(nodeAtRow(1))) << "notes have no level";
    // Rows 0 to 4 are now D1, N1, N2, D2 and D3. N2 therefore answers D1 as its parent, D2 answers
    // the root item, which has no row itself, and D3 at row 4 has index 2 among the root's
    // children.
    EXPECT_EQ(association->parentForItem(nodeAtRow(2)), nodeAtRow(0));
    EXPECT_EQ(association->parentForItem(nodeAtRow(3)), association->rootItem());
    EXPECT_EQ(association->indexOfChildInItem(nodeAtRow(4), association->rootItem()), 2) << "expanded siblings before it do not count";
    EXPECT_EQ(association->itemForObject(nodeAtRow(2)->object(), association->rootItem()->children()), nodeAtRow(2));
    EXPECT_EQ(nodeAtRow(3)->children(), nullptr) << "D2 was never expanded";

    selectFolder("Empty");
    EXPECT_EQ(outline->numberOfRows(), 0);
    // An outline without rows can have two causes. Above, a folder without links was selected;
    // here nothing is selected, and then there is no root item either.
    folders->clearSelection();
    endOfEvent();
    EXPECT_EQ(association->rootItem(), nullptr);
    EXPECT_EQ(outline->numberOfRows(), 0) << "without a selected folder the outline is empty";
}

TEST_F(OutlineViewTest, AChangeOfTheDisplayGroupKeepsTheExpandedRowsAndShowsTheNewValues)
{
    // The lower row expands first. Expanding D1 first would push D3 from row 2 to row 4, and this
    // call would then hit N2.
    outline->expandItem(nodeAtRow(2));
    outline->expandItem(nodeAtRow(0));
    ASSERT_EQ(rows(), (std::vector<std::string> {"D1", "  N1", "  N2", "D2", "D3", "  N3"}));
    FBOutlineItem* d3 = nodeAtRow(4);

    document(2)->takeValueForKey(text("D2 renamed").get(), "title"_key);
    // The title changed on the document, not on the group, so the group's observers are told by
    // hand; the rows are built again when the event ends.
    OVObserverCenter::notifyObserversObjectWillChange(folders.get());
    endOfEvent();
    EXPECT_EQ(rows(), (std::vector<std::string> {"D1", "  N1", "  N2", "D2 renamed", "D3", "  N3"}));
    EXPECT_EQ(nodeAtRow(4), d3) << "a document still linked keeps its node";

    // Going to another folder and back gives up the old tree, so the expanded state of D1 and D3
    // is gone, while the unsaved title of D2 lives in the context and stays.
    selectFolder("Empty");
    selectFolder("Inbox");
    EXPECT_EQ(rows(), (std::vector<std::string> {"D1", "D2 renamed", "D3"})) << "another folder's tree starts collapsed";
}

TEST_F(OutlineViewTest, DerivesRelationshipsAndEntitiesFromTheLevels)
{
    auto* folderEntity = model->entityNamed(*text("Test_Folder")).get();
    auto* documentEntity = model->entityNamed(*text("Test_Document")).get();
    // The first level's keys are split at the dot. "links.position" gives the relationship links
    // and the property position, "document.title" gives the relationship document, and the path
    // from a folder to its values is both joined: "links.document".
    EXPECT_EQ(association->valueRelationshipKeyForEntity(folderEntity)->utf8(), "links.document");
    EXPECT_EQ(association->valueRelationshipForEntity(folderEntity)->destinationEntity(), documentEntity);
    Ref<String> property;
    EXPECT_EQ(association->sortRelationshipForEntity(folderEntity, &property)->name()->utf8(), "links");
    EXPECT_EQ(property->utf8(), "position");
    EXPECT_EQ(association->extendingRelationshipForEntity(folderEntity)->name()->utf8(), "document");
    EXPECT_EQ(association->extendingRelationshipForEntity(documentEntity), nullptr) << "notes are the children themselves";
    // A level is recorded under the entity of the parent, so folders and documents have a record
    // and notes, with nothing below them, have none.
    EXPECT_EQ(association->progressDicForEntity(model->entityNamed(*text("Test_Note")).get()), nullptr);

    struct Case {
        long level;
        const char* entity;
    };
    // Level -1 is the root folder itself. With two entries in the binding, 0 leads to documents
    // and 1 to notes, and 2 runs past the end and gives null.
    for (const Case& each : {Case {-1, "Test_Folder"}, Case {0, "Test_Document"}, Case {1, "Test_Note"}, Case {2, nullptr}}) {
        OVEntity* found = FBOutlineView::entityAtLevel(each.level, folderEntity, folderBinding().get());
        EXPECT_EQ(found ? found->name()->utf8() : std::string("none"), each.entity ? each.entity : "none") << "level " << each.level;
    }
}

TEST_F(OutlineViewTest, ALevelWithoutKeysEndsTheBindingWithALogLine)
{
    LogCapture log;
    // The levels are read on connecting, so the association is disconnected before its binding is
    // replaced. The log capture already exists by then and catches the line written while
    // connecting again.
    association->breakConnection();
    association->setBinding(Array::withObjects({level("links.position", "", "1", "1"), level("notes.rank", "text", "0", "0")}).get());
    association->establishConnection();
    EXPECT_TRUE(log.contains("sortKey and valueKey must not be nil!"));
    auto* folderEntity = model->entityNamed(*text("Test_Folder")).get();
    EXPECT_NE(association->progressDicForEntity(folderEntity), nullptr) << "the level is still recorded for its entity";
    // The second entry is complete in itself, so the missing record for documents comes from the
    // stop at the first entry.
    EXPECT_EQ(association->progressDicForEntity(model->entityNamed(*text("Test_Document")).get()), nullptr) << "reading stopped there";
    EXPECT_EQ(outline->numberOfRows(), 0);
}

TEST_F(OutlineViewTest, TwoDocumentsDroppedAtIndexOneLandAfterTheFirstLinkAndTheLinksAreNumberedAgain)
{
    ASSERT_EQ(links(*inbox()), (std::vector<std::string> {"D1@2", "D2@4", "D3@6"}));
    // The pointer just below the line between the first and the second row.
    auto pasteboard = draggedObjects({document(4), document(5)});
    // The pointer is at 19 + 2 = 21 pixels, nearest to the line above the second row, which
    // proposes index 1 of the top level.
    dragOver(*window, *pasteboard, outline.get(), 100, RowStride + 2, true);

    // After a drop every link is numbered by its place, as (index + 1) * 2. D4 at index 1 gets 4
    // and D5 gets 6, while D2 moves from 4 to 8 and D3 from 6 to 10.
    EXPECT_EQ(links(*inbox()), (std::vector<std::string> {"D1@2", "D4@4", "D5@6", "D2@8", "D3@10"}));
    EXPECT_EQ(rows(), (std::vector<std::string> {"D1", "D4", "D5", "D2", "D3"}));
    EXPECT_FALSE(association->isDragging()) << "the drop ended the no-expansion state";

    // The new links are saved with the folder.
    context->saveChanges();
    // Three links from the setup and two from the drop. The condition is on the foreign key, so
    // the count also shows that the new links carry the folder's id.
    EXPECT_EQ(fetch("Test_FolderLink", keyEquals("folderId", Number::numberWithInt(1)))->count(), 5u);
}

TEST_F(OutlineViewTest, ADroppedDocumentThatIsLinkedAlreadyMovesItsLink)
{
    struct Case {
        int document;
        long index;
        std::vector<std::string> expected;
    };
    // The cases build on each other, each starting from the order the last one left. The index
    // counts the rows as they stand before the move: in the last case D1 leaves index 0 for the
    // gap at index 2, before D3, and so ends up at index 1 behind D2. Index 3 is the gap after the
    // last row.
    for (const Case& each : {Case {3, 0, {"D3@2", "D1@4", "D2@6"}}, Case {3, 3, {"D1@2", "D2@4", "D3@6"}}, Case {1, 2, {"D2@2", "D1@4", "D3@6"}}}) {
        auto pasteboard = draggedObjects({document(each.document)});
        auto info = dragOf(*pasteboard);
        // The null item stands for the top level. Validation comes before acceptance, as in a real
        // drag.
        ASSERT_EQ(association->outlineViewValidateDropProposedItemProposedChildIndex(outline.get(), info.get(), nullptr, each.index), unsigned(DragOperationMove));
        ASSERT_TRUE(association->outlineViewAcceptDropItemChildIndex(outline.get(), info.get(), nullptr, each.index));
        EXPECT_EQ(links(*inbox()), each.expected) << "D" << each.document << " at " << each.index;
        EXPECT_EQ(membersOf(*inbox(), "links")->count(), 3u) << "no second link";
    }
}

TEST_F(OutlineViewTest, ADocumentDraggedWithinTheOutlineMovesItsLink)
{
    // The system's drag delivers the drag it is given just below the line under the first row.
    setSystemDragStep([this](QDrag& drag, Qt::DropActions supported) {
        PasteboardMimeData* data = static_cast<PasteboardMimeData*>(drag.mimeData());
        QPoint point = topLevelPosition(*window, 100, RowStride + 2).toPoint();
        QWidget* top = topLevelWidgetOfWindow(*window);
        // The actions come from the drag the outline started and are not fixed as in dragOver, so
        // a source that did not offer a move would fail here.
        QDragEnterEvent enter(point, supported, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(top, &enter);
        QDropEvent drop(point, supported, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(top, &drop);
        // The drag's starter learns the outcome from this value: the action taken, or none when
        // nobody accepted the drop.
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    });
    // The step is set outside the fixture and captures this test, so it must not outlive it. The
    // guard clears it on every way out of the function.
    ScopeGuard reset([] { setSystemDragStep({}); });

    // D3, the third row, dragged by the pointer.
    postMousePress(*window, 100, 2 * RowStride + 9);
    // Ten pixels of travel with the button held turn the press into a drag.
    postMouseMove(*window, 100, 2 * RowStride + 19, Qt::LeftButton);
    postMouseRelease(*window, 100, 2 * RowStride + 19);
    // The mouse events were only posted. They take effect here, and the drag step above runs
    // within this call.
    deliverPostedInput();

    EXPECT_EQ(links(*inbox()), (std::vector<std::string> {"D1@2", "D3@4", "D2@6"})) << "the outline's drags offer the move its drops answer";
    EXPECT_EQ(membersOf(*inbox(), "links")->count(), 3u);
}

TEST_F(OutlineViewTest, RefusesDropsOntoNodesAndOfWhatNoLevelTakes)
{
    outline->expandItem(nodeAtRow(0));
    auto note = as<OVObject>(fetch("Test_Note", keyEquals("id", Number::numberWithInt(3)))->firstObject());
    auto documents = draggedObjects({document(4)});
    auto notes = draggedObjects({Ref<OVObject>(note)});
    auto foreign = make<Pasteboard>(std::string("OutlineTestForeign"));
    // Declares the right type but holds an archived text, so only a look into the archive can
    // refuse it. The next pasteboard does not even declare the type.
    foreign->declareTypes(*Array::withObjects({text(OVObjectIDPboardType)}), nullptr);
    foreign->setData(SRSerializer::serializedObject(Array::withObjects({text("not an identity")}).get()).get(), *text(OVObjectIDPboardType));
    auto empty = make<Pasteboard>(std::string("OutlineTestEmpty"));
    empty->declareTypes(*Array::withObjects({text("Other")}), nullptr);

    struct Case {
        const char* what;
        Pasteboard* pasteboard;
        long row; // the proposed node's row, -1 for the top level
        long index;
    };
    // Index -1 proposes a drop onto the item itself and not between its children. The last three
    // cases use index 1 at the top level, where a document would be taken, so their content alone
    // decides.
    for (const Case& each : {Case {"onto a document", documents.get(), 0, -1}, Case {"onto the top level", documents.get(), -1, -1},
             Case {"a note, which no level takes", notes.get(), -1, 1}, Case {"an archive of other objects", foreign.get(), -1, 1},
             Case {"no identities at all", empty.get(), -1, 1}}) {
        auto info = dragOf(*each.pasteboard);
        Object* item = each.row < 0 ? nullptr : outline->itemAtRow(each.row);
        EXPECT_EQ(association->outlineViewValidateDropProposedItemProposedChildIndex(outline.get(), info.get(), item, each.index), unsigned(DragOperationNone))
            << each.what;
    }
    auto info = dragOf(*foreign);
    // Acceptance is asked for a drag whose validation was refused, so it has to check the content
    // itself and leave the links alone.
    EXPECT_FALSE(association->outlineViewAcceptDropItemChildIndex(outline.get(), info.get(), nullptr, 0));
    EXPECT_EQ(links(*inbox()), (std::vector<std::string> {"D1@2", "D2@4", "D3@6"})) << "nothing was linked";
}

TEST_F(OutlineViewTest, ADropAmongNotesGoesIntoTheNearestLevelThatTakesDocuments)
{
    // Works from the lower row up again, so the row numbers stay valid. D2 has no notes, and
    // expanding it adds no row.
    outline->expandItem(nodeAtRow(1)); // D2, without notes
    outline->expandItem(nodeAtRow(0)); // D1: N1, N2
    ASSERT_EQ(rows(), (std::vector<std::string> {"D1", "  N1", "  N2", "D2", "D3"}));
    auto pasteboard = draggedObjects({document(5)});
    auto info = dragOf(*pasteboard);
    FBOutlineItem* d2 = nodeAtRow(3);
    // The proposal is the first place inside D2, where notes stand and nothing is taken. The
    // search goes up one level, which takes documents, and uses D2's own index there, 1. The new
    // target is set on the outline, where the next two lines read it.
    EXPECT_EQ(association->outlineViewValidateDropProposedItemProposedChildIndex(outline.get(), info.get(), d2, 0), unsigned(DragOperationMove));
    EXPECT_EQ(outline->dropItem(), nullptr) << "into the top level";
    EXPECT_EQ(outline->dropChildIndex(), 1) << "at D2's place";

    // The same through the window: the pointer between N1 and N2.
    dragOver(*window, *pasteboard, outline.get(), 100, 2 * RowStride + 2, true);
    // At 2 * 19 + 2 = 40 pixels the pointer is inside D1's notes, so the drop goes up to D1's
    // place, index 0: D5 gets position 2 and the others move down by one step.
    EXPECT_EQ(links(*inbox()), (std::vector<std::string> {"D5@2", "D1@4", "D2@6", "D3@8"}));
}

TEST_F(OutlineViewTest, EditsTheShownValuesOfEditableLevelsOnlyAndIgnoresRichText)
{
    outline->expandItem(nodeAtRow(0));
    FBOutlineItem* d1 = nodeAtRow(0);
    FBOutlineItem* n1 = nodeAtRow(1);
    TableColumn* column = outline->tableColumns().front().get();
    // Both questions name the same column, so the answer depends on the node's level:
    // targetEditable is "1" for documents and "0" for notes.
    EXPECT_TRUE(association->outlineViewShouldEditTableColumnItem(outline.get(), column, d1));
    EXPECT_FALSE(association->outlineViewShouldEditTableColumnItem(outline.get(), column, n1));

    auto rich = make<AttributedString>(text("Rich"), nullptr);
    association->outlineViewSetObjectValueForTableColumnByItem(outline.get(), rich.get(), column, d1);
    EXPECT_EQ(titleOf(d1->object()), "D1") << "rich text changes nothing";
    association->outlineViewSetObjectValueForTableColumnByItem(outline.get(), text("Plain").get(), column, d1);
    EXPECT_EQ(titleOf(d1->object()), "Plain");

    EXPECT_EQ(as<String>(d1->valueForKey("object.title"_key).get())->utf8(), "Plain") << "a dotted key goes through the node's object";
    // Clears the title on the object, past the association, so that the next question meets a null
    // value.
    d1->object()->takeValueForKey(nullptr, "title"_key);
    EXPECT_EQ(as<String>(association->outlineViewObjectValueForTableColumnByItem(outline.get(), column, d1))->utf8(), "") << "no value shows as empty text";
    EXPECT_TRUE(as<Number>(d1->valueForKey("editable"_key).get())->boolValue());
    EXPECT_EQ(d1->valueForKey("unknown"_key), nullptr) << "a key the node has no accessor for answers nil";
}

TEST_F(OutlineViewTest, CollapsingBeepsAtTheTopLevelAndExpandingGoesOneLevelDeeperEachTime)
{
    // Later counts are compared with this reading, because the count belongs to the application
    // and may not start at zero.
    unsigned long beeps = Application::beepCount();
    outline->collapseItems(nullptr);
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "only the top level is shown";

    outline->expandItems(nullptr);
    EXPECT_EQ(rows(), (std::vector<std::string> {"D1", "  N1", "  N2", "D2", "D3", "  N3"}));
    EXPECT_EQ(outline->expandLevel(), 1);
    // The second expansion would have to open the notes, which have no level below them; it beeps
    // and changes nothing. The collapse that follows has a level to close and stays silent.
    outline->expandItems(nullptr);
    EXPECT_EQ(Application::beepCount(), beeps + 2) << "notes do not expand";

    outline->collapseItems(nullptr);
    EXPECT_EQ(rows(), (std::vector<std::string> {"D1", "D2", "D3"}));
    EXPECT_EQ(Application::beepCount(), beeps + 2);
}

TEST_F(OutlineViewTest, NodesDoNotExpandWhileADropIsValidatedUntilTheDragEndsWithoutADrop)
{
    auto documents = draggedObjects({document(4)});
    auto note = as<OVObject>(fetch("Test_Note", keyEquals("id", Number::numberWithInt(3)))->firstObject());
    auto notes = draggedObjects({Ref<OVObject>(note)});
    struct Case {
        const char* how;
        Pasteboard* pasteboard;
        bool drop;
    };
    for (const Case& each : {Case {"passing over the outline", documents.get(), false}, Case {"a refused drop", notes.get(), true}}) {
        auto info = dragOf(*each.pasteboard);
        // Validating by a direct call starts the no-expansion state, and no event follows that
        // would end it. So the outline still has three rows after the attempt to expand D1.
        association->outlineViewValidateDropProposedItemProposedChildIndex(outline.get(), info.get(), nullptr, 0);
        outline->expandItem(nodeAtRow(0));
        EXPECT_EQ(outline->numberOfRows(), 3) << "no expansion while dragging";

        // Now a drag passes through the window and ends, once by leaving and once by a drop of a
        // note that is refused. Either end must lift the state, after which D1 shows its two
        // notes: 3 + 2 = 5 rows.
        dragOver(*window, *each.pasteboard, outline.get(), 100, RowStride + 2, each.drop);
        EXPECT_FALSE(association->isDragging()) << each.how;
        outline->expandItem(nodeAtRow(0));
        EXPECT_EQ(outline->numberOfRows(), 5) << each.how;
        // Back to three rows, which the next case counts on.
        outline->collapseItem(nodeAtRow(0));
    }
    EXPECT_EQ(links(*inbox()), (std::vector<std::string> {"D1@2", "D2@4", "D3@6"}));
}

TEST_F(OutlineViewTest, DraggingSelectedNodesOutGivesTheArchiveOfTheirObjectsIdentities)
{
    outline->setAllowsMultipleSelection(true);
    // Rows 0 and 2 are D1 and D3, whose keys 1 and 3 are expected below.
    outline->selectRowIndexes({0, 2}, false);
    auto pasteboard = make<Pasteboard>(std::string("OutlineTestOut"));
    Ref<Array> items = outline->selectedItems();
    ASSERT_TRUE(association->outlineViewWriteItemsToPasteboard(outline.get(), items.get(), pasteboard.get()));
    Ref<Array> objectIDs = objectIDsOnPasteboard(*pasteboard);
    ASSERT_NE(objectIDs, nullptr);
    Ref<Array> objects = context->objectsForObjectIDs(*objectIDs);
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(keysOf(objects.get()), (std::vector<long long> {1, 3}));
    EXPECT_EQ(keysOf(outline->selectedObjects().get()), (std::vector<long long> {1, 3}));
    // With several rows selected, the single object asked for is that of the last one, D3.
    EXPECT_EQ(outline->selectedObject(), nodeAtRow(2)->object());
}

TEST_F(OutlineViewTest, DeleteUnlinksTheSelectedDocumentsAndKeepsThem)
{
    outline->expandItem(nodeAtRow(0));
    outline->setAllowsMultipleSelection(true);
    outline->selectRowIndexes({1, 3}, false); // N1 of D1, and D2
    // Keeps the document itself and not its node, because the deletion builds the tree again.
    Ref<OVObject> d1(nodeAtRow(0)->object());
    outline->deleteSelectedItems(nullptr);
    EXPECT_EQ(rows(), (std::vector<std::string> {"D1", "  N2", "D3"})) << "built again, D1 still expanded with the note left";
    // The selection spans two parents, and each is numbered again on its own: D3 moves from 6 to 4
    // among the links, N2 from 4 to 2 among the notes.
    EXPECT_EQ(links(*inbox()), (std::vector<std::string> {"D1@2", "D3@4"}));
    Ref<Array> notesLeft = membersOf(*d1, "notes");
    ASSERT_EQ(notesLeft->count(), 1u);
    EXPECT_EQ(as<Number>(notesLeft->firstObject()->valueForKey("rank"_key).get())->longLongValue(), 2) << "N2 numbered again";
    EXPECT_EQ(titleOf(document(2).get()), "D2") << "the document stays";
    context->saveChanges();
    // Counted after saving, so removing the link has not deleted D2's row from the table.
    EXPECT_EQ(fetch("Test_Document")->count(), 5u);
}

TEST_F(OutlineViewTest, ACellManagerChoosesTheShownChildrenAndTheNodeKeepsThemAll)
{
    auto manager = make<FirstChildOnly>();
    association->setOutlineCellManager(manager.get());
    // The new manager is asked when the tree is built again. Its choice limits the rows to D1,
    // while the root item keeps all three children.
    outline->reloadData();
    EXPECT_EQ(rows(), (std::vector<std::string> {"D1"}));
    EXPECT_EQ(association->rootItem()->children()->count(), 3u);
    EXPECT_EQ(manager->displayQuestions, 1) << "asked once per build, not once per child the outline asks for";

    LogCapture log;
    association->setOutlineCellManager(text("no manager").get());
    EXPECT_TRUE(log.containsText("does not adopt OutlineCellManagerProtocol"));
}
