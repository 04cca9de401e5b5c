/*
 * Runs drags inside one process by replacing the system's drag step with a function that sends
 * Qt's enter, move and drop events straight to a test window. A test installs that step with a
 * drop point first, then starts a drag, either by posted mouse input on a table or by calling
 * dragImage. The data sources, the promised-file source and the destination record what they are
 * asked, and the step records what Qt was offered. The expectations compare these records after
 * the drag has returned. The step refers to the test's own window, so it is taken out when the
 * test ends.
 */
#include "GuiTestSupport.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Lists/OutlineViewDataSource.h"
#include "Platform/Gui/Lists/TableHeaderView.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Private/QtDragging.h"
#include "Platform/Gui/Private/QtGui.h"
#include "Platform/Gui/Windows/Window.h"

#include <QDrag>
#include <QDropEvent>
#include <QPixmap>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The type both ends agree on: the table's rows are declared as it and the outline is registered
// for it.
const char* const rowsType = "TestRowsPboardType";

// Rows "row <n>" that write themselves to a drag lazily, counting the questions for the data.
class DraggedRows : public Object, public TableViewDataSource, public PasteboardOwner {
    OBJECT_CLASS(DraggedRows)
public:
    int dataQuestions = 0;
    // Grows with each row written and is not cleared between drags, so front() is the first row of
    // the first drag.
    std::vector<long> written;

    long numberOfRowsInTableView(TableView*) override { return 10; }
    // Hands out a raw pointer, so the string is kept in value_ until the next call replaces it.
    Object* tableViewObjectValueForTableColumnRow(TableView*, TableColumn*, long row) override
    {
        value_ = String::withUTF8("row " + std::to_string(row));
        return value_.get();
    }
    bool tableViewWriteRowsToPasteboard(TableView*, Array* rows, Pasteboard* pasteboard) override
    {
        // The rows arrive boxed as Number objects; row 1 is stored as the long 1.
        for (const Ref<Object>& row : *rows)
            written.push_back(static_cast<long>(as<Number>(row.get())->longLongValue()));
        // Just the type is announced, with this object as owner. The text is made in
        // pasteboardProvideDataForType when a reader asks for it, which is what dataQuestions
        // counts.
        pasteboard->declareTypes(*Array::withObjects({String::withUTF8(rowsType)}), this);
        return true;
    }
    void pasteboardProvideDataForType(Pasteboard* pasteboard, String* type) override
    {
        ++dataQuestions;
        // Needs at least one written row, as front() on an empty vector is undefined. A drag of
        // row 1 gives "rows 1".
        pasteboard->setString(*String::withUTF8("rows " + std::to_string(written.front())), *type);
    }

private:
    Ref<Object> value_;
};

// Items "A" (expandable, empty) and "B"; every drop is retargeted into A at index 0.
class RetargetingItems : public Object, public OutlineViewDataSource {
    OBJECT_CLASS(RetargetingItems)
public:
    Ref<Object> a = "A"_s;
    Ref<Object> b = "B"_s;
    // Each proposal as "<item> <index>", noted before the retargeting, so a drop on B itself reads
    // "B -1".
    std::vector<std::string> proposals;
    unsigned sourceMask = 0;
    Object* source = nullptr;
    Point imageLocation {};
    Size imageSize {};
    Point location {};
    Object* acceptedItem = nullptr;
    // Starts at -2 because -1 already stands for a drop on the item itself and 0 is the index the
    // retargeting gives.
    long acceptedIndex = -2;
    std::string droppedData;
    std::vector<Object*> draggingItemsUpdatedFrom;

    // A null item means the root, which has the two items; A and B themselves have no children.
    long outlineViewNumberOfChildrenOfItem(OutlineView*, Object* item) override { return item ? 0 : 2; }
    Object* outlineViewChildOfItem(OutlineView*, long index, Object*) override { return index == 0 ? a.get() : b.get(); }
    // Items are told apart by pointer and not by text, so a must stay the same object while the
    // outline shows it.
    bool outlineViewIsItemExpandable(OutlineView*, Object* item) override { return item == a.get(); }
    Object* outlineViewObjectValueForTableColumnByItem(OutlineView*, TableColumn*, Object* item) override { return item; }
    unsigned outlineViewValidateDropProposedItemProposedChildIndex(OutlineView* outline, DraggingInfo* info, Object* item, long index) override
    {
        proposals.push_back((item ? as<String>(item)->utf8() : "nil") + " " + std::to_string(index));
        sourceMask = info->draggingSourceOperationMask();
        source = info->draggingSource();
        location = info->draggingLocation();
        imageLocation = info->draggedImageLocation();
        imageSize = info->draggedImageSize();
        // Replaces the proposed target, so the accept call gets A and 0 in place of what was
        // proposed.
        outline->setDropItemDropChildIndex(a.get(), 0);
        return DragOperationGeneric;
    }
    bool outlineViewAcceptDropItemChildIndex(OutlineView*, DraggingInfo* info, Object* item, long index) override
    {
        acceptedItem = item;
        acceptedIndex = index;
        // Reading the type here makes the pasteboard ask DraggedRows for the text. If the type is
        // absent, droppedData stays empty.
        if (Ref<String> data = info->draggingPasteboard()->stringForType(*String::withUTF8(rowsType)))
            droppedData = data->utf8();
        return true;
    }
    void outlineViewUpdateDraggingItemsForDrag(OutlineView*, DraggingInfo* info) override
    {
        draggingItemsUpdatedFrom.push_back(info->draggingSource());
    }
};

// What the replaced system step saw, and the Qt drag events it delivered to a window point.
struct DeliveredDrag {
    Qt::DropActions supported;
    QPoint hotSpot;
    QSize pixmapSize;
    // Stays IgnoreAction if the step is never run, so a test can tell that no drop was taken.
    Qt::DropAction result = Qt::IgnoreAction;
};

// Must be called before the drag starts. The step runs in the middle of the drag and hands its
// result back to whoever started it, as the system would. With a replacement, the window receives
// that data in place of the drag's own, which lets a test pose as another process. The window and
// seen are held by reference, so both must outlive the last drag.
void deliverDragsTo(Window& window, double x, double y, DeliveredDrag& seen, const QMimeData* replacement = nullptr)
{
    setSystemDragStep([&window, x, y, &seen, replacement](QDrag& drag, Qt::DropActions supported) {
        seen.supported = supported;
        seen.hotSpot = drag.hotSpot();
        seen.pixmapSize = drag.pixmap().size();
        seen.result = deliverDrop(window, x, y, replacement ? replacement : drag.mimeData(), supported);
        return seen.result;
    });
}

// Puts an empty function in place of the test's step at the end of the scope, even when an ASSERT
// leaves the test early, so that a later drag does not call into dead locals.
struct SystemDragReset {
    ~SystemDragReset() { setSystemDragStep({}); }
};

// The table covers x 0 to 250 and the outline x 260 to 510 of one window, so a window x of 360 is
// 100 into the outline.
struct TableAndOutline {
    Ref<Window> window = makeShownWindow(makeRect(100, 100, 520, 300));
    Ref<ScrollView> tableScroll = make<ScrollView>(makeRect(0, 0, 250, 300));
    Ref<ScrollView> outlineScroll = make<ScrollView>(makeRect(260, 0, 250, 300));
    Ref<TableView> table = make<TableView>(makeRect(0, 0, 250, 100));
    Ref<OutlineView> outline = make<OutlineView>(makeRect(0, 0, 250, 100));
    Ref<DraggedRows> rows = make<DraggedRows>();
    Ref<RetargetingItems> items = make<RetargetingItems>();
    // Declared last, so it is the first member destroyed, while the window the step refers to
    // still exists.
    SystemDragReset reset;

    TableAndOutline()
    {
        // The cast gives both entries one type, without which the loop's braced list has no
        // element type to deduce.
        for (TableView* list : {table.get(), static_cast<TableView*>(outline.get())}) {
            auto column = make<TableColumn>("name"_s.get());
            column->setWidth(250);
            list->addTableColumn(*column);
        }
        tableScroll->setDocumentView(table.get());
        outlineScroll->setDocumentView(outline.get());
        window->contentView()->addSubview(*tableScroll);
        window->contentView()->addSubview(*outlineScroll);
        table->setDataSource(rows.get());
        outline->setDataSource(items.get());
        outline->registerForDraggedTypes(*Array::withObjects({String::withUTF8(rowsType)}));
        table->reloadData();
        outline->reloadData();
    }
    ~TableAndOutline() { window->close(); }
};

// A view that takes promised files into a new folder of its own.
class PromiseDestination : public View, public DraggingDestination {
    OBJECT_CLASS(PromiseDestination)
public:
    using View::View;
    Ref<String> folder;
    std::vector<std::string> names;

    unsigned draggingEntered(DraggingInfo*) override { return DragOperationCopy; }
    // Runs at the drop. The names come back at once while the files may still be unwritten, so a
    // test has to wait for the files themselves. Without a folder the drop is refused.
    bool performDragOperation(DraggingInfo* info) override
    {
        folder = makePromisedFilesFolder();
        if (!folder)
            return false;
        Ref<Array> promised = info->namesOfPromisedFilesDroppedAtDestination(*folder);
        for (const Ref<Object>& name : *promised)
            names.push_back(as<String>(name.get())->utf8());
        return true;
    }
};

// Promises "mail.eml" and "../x.eml" and writes them, each by its last component, 1.5 s later.
class MailPromiser : public Object, public DraggingSource {
    OBJECT_CLASS(MailPromiser)
public:
    Ref<Timer> writing;

    Array* namesOfPromisedFilesDroppedAtDestination(String* folderPath) override
    {
        std::string folder = folderPath->utf8();
        // The folder's path is captured by value because the block runs after this call has
        // returned. Nothing is written until the main run loop is run for long enough.
        writing = after(1.5, DefaultRunLoopMode, [folder] {
            for (const char* name : {"mail.eml", "x.eml"})
                std::ofstream(folder + "/" + name) << "Subject: " << name << "\n";
        });
        // The second name points outside the folder, to check that just its last component comes
        // through. The member keeps the array alive behind the raw pointer returned.
        names_ = Array::withObjects({"mail.eml"_s, "../x.eml"_s});
        return names_.get();
    }

private:
    Ref<Array> names_;
};

} // namespace

// The interfaces are inherited in C++ above and are named here to the runtime class as well.
DEFINE_CLASS(DraggedRows, Object, c.adopts<TableViewDataSource>(); c.adopts<PasteboardOwner>(););
DEFINE_CLASS(RetargetingItems, Object, c.adopts<OutlineViewDataSource>(););
DEFINE_CLASS(PromiseDestination, View, c.adopts<DraggingDestination>(););
DEFINE_CLASS(MailPromiser, Object, c.adopts<DraggingSource>(););

// Takes the whole path from posted mouse input: the press and move make the table write row 1 and
// start the drag, the step drops it on the outline, and the outline reads the text from the
// pasteboard.
TEST(DragAndDrop, ARowDraggedToAnOutlineIsDroppedWhereTheOutlineRetargetsIt)
{
    TableAndOutline lists;
    DeliveredDrag seen;
    // Onto the outline's second row ("B"), which the data source retargets into A at index 0.
    double dropX = 260 + 100;
    // With rows 19 apart, 19 + 9 = 28 below the header is 9 into the second row.
    double dropY = TableHeaderView::Height + 19 + 9;
    deliverDragsTo(*lists.window, dropX, dropY, seen);

    // Press on row 1, then drag to (120, 40) of the flipped table.
    postMousePress(*lists.window, 120, TableHeaderView::Height + 30);
    // Moving by 10 with the button held is what turns the press into a drag.
    postMouseMove(*lists.window, 120, TableHeaderView::Height + 40, Qt::LeftButton);
    postMouseRelease(*lists.window, 120, TableHeaderView::Height + 40);
    deliverPostedInput();

    EXPECT_EQ(lists.rows->written, (std::vector<long> {1}));
    EXPECT_EQ(seen.supported, Qt::DropActions(Qt::CopyAction)) << "the mask for other processes (copy) is what the desktop is offered";
    // The pointer holds the middle of the 32 by 32 image: 32 / 2 = 16.
    EXPECT_EQ(seen.hotSpot, QPoint(16, 16));
    EXPECT_EQ(seen.pixmapSize, QSize(32, 32));

    // One proposal comes from the enter event and one from the move; the drop adds no third.
    EXPECT_EQ(lists.items->proposals, (std::vector<std::string> {"B -1", "B -1"}));
    EXPECT_EQ(lists.items->draggingItemsUpdatedFrom, (std::vector<Object*> {lists.table.get()})) << "told once, when the drag entered";
    EXPECT_EQ(lists.items->sourceMask, 15u) << "the mask for this process reaches the outline";
    EXPECT_EQ(lists.items->source, lists.table.get());
    EXPECT_EQ(lists.items->imageLocation.x, lists.items->location.x - 16);
    EXPECT_EQ(lists.items->imageLocation.y, lists.items->location.y - 16) << "the image's bottom-left corner";
    EXPECT_EQ(lists.items->imageSize, makeSize(32, 32)) << "the image's size, for the place the image covers";
    EXPECT_EQ(lists.items->acceptedItem, lists.items->a.get());
    EXPECT_EQ(lists.items->acceptedIndex, 0);
    EXPECT_EQ(lists.items->droppedData, "rows 1") << "the drop read the lazily provided data";
    EXPECT_EQ(lists.rows->dataQuestions, 1);
    EXPECT_NE(seen.result, Qt::IgnoreAction);
}

TEST(DragAndDrop, ADragFromElsewhereHasNoSourceAndOnlyFileURLsAsFileNames)
{
    TableAndOutline lists;
    lists.outline->registerForDraggedTypes(*Array::withObjects({String::withUTF8(PasteboardType::Filenames)}));
    QMimeData foreign;
    // A local path, a web address and a file address in text form. The first and the third come
    // out as plain paths, in this order, and the second is left out.
    foreign.setUrls({QUrl::fromLocalFile("/tmp/report.pdf"), QUrl("https://example.org/etc/passwd"), QUrl("file:///tmp/other.txt")});
    DeliveredDrag seen;
    deliverDragsTo(*lists.window, 360, TableHeaderView::Height + 9, seen, &foreign);
    auto pasteboard = make<Pasteboard>(std::string("PasteBoardForeignTest"));
    // The outline is not registered for this type, so a proposal can come from the foreign data
    // alone.
    pasteboard->declareTypes(*Array::withObjects({"Unused"_s}), nullptr);
    // This local drag serves just to reach the step, which then delivers the foreign data instead.
    lists.window->contentView()->dragImage(*Image::imageWithSize(Size {8, 8}), Point {10, 10}, Size {}, nullptr, *pasteboard, nullptr, true);

    ASSERT_FALSE(lists.items->proposals.empty()) << "the foreign drag reached the outline";
    EXPECT_EQ(lists.items->source, nullptr) << "only drags from this process have a source";
    EXPECT_EQ(lists.items->sourceMask, unsigned(DragOperationCopy));
    Ref<Pasteboard> dropped = pasteboardFromMimeData(foreign);
    Ref<Object> names = dropped->propertyListForType(*String::withUTF8(PasteboardType::Filenames));
    EXPECT_TRUE(names->isEqual(Array::withObjects({"/tmp/report.pdf"_s, "/tmp/other.txt"_s}).get()));
}

TEST(DragAndDrop, PromisedFilesArriveByTheirLastPathComponentInAPrivateFolder)
{
    auto window = makeShownWindow(makeRect(100, 100, 300, 200));
    // Declared after the window, so the step is removed before the window is released.
    SystemDragReset reset;
    auto destination = make<PromiseDestination>(makeRect(150, 0, 150, 200));
    window->contentView()->addSubview(*destination);
    destination->registerForDraggedTypes(*Array::withObjects({String::withUTF8(PasteboardType::FilesPromise)}));
    auto promiser = make<MailPromiser>();
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::Drag));
    pasteboard->declareTypes(*Array::withObjects({String::withUTF8(PasteboardType::FilesPromise)}), nullptr);
    // The promise carries a file extension and no path; the names are asked of the source at the
    // drop.
    pasteboard->setPropertyList(Array::withObjects({"eml"_s}).get(), *String::withUTF8(PasteboardType::FilesPromise));

    DeliveredDrag seen;
    // x 220 lies in the destination, which covers 150 to 300.
    deliverDragsTo(*window, 220, 100, seen);
    window->contentView()->dragImage(*Image::imageWithSize(Size {32, 32}), Point {10, 10}, Size {}, nullptr, *pasteboard, promiser.get(), true);
    ASSERT_NE(destination->folder, nullptr);
    EXPECT_EQ(destination->names, (std::vector<std::string> {"mail.eml", "x.eml"}));
    std::string folder = destination->folder->utf8();
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // Masks off the file type bits and leaves the permissions, which must be read, write and
    // search for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Running the loop here is what lets the writer's timer fire; its 1.5 s fit well within the
    // limit of 10 s.
    EXPECT_TRUE(runUntil([&] { return std::filesystem::exists(folder + "/mail.eml") && std::filesystem::exists(folder + "/x.eml"); }, 10));
    std::filesystem::remove_all(folder);
    window->close();
}
