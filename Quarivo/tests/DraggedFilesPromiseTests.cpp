/*
 * Takes promised files from a drop to the notification that carries their names and contents.
 * MailSource is the dragging source that promises the names and writes the files into the folder
 * the manager gave it, either at once or later. After performDragOperation, draggingEnded makes
 * the manager look into that folder, and looks that find nothing are repeated from the main loop
 * up to a limit. ReceivedFiles records the postings, and PromisedDrop clears the folder away
 * afterwards. The last test follows the same path through a form table to its drag and drop
 * handler.
 */
#include "Quarivo/tests/FormTableViewTestSupport.h"
#include "Quarivo/tests/PromisedFilesTestSupport.h"

#include "Quarivo/FormViews/DraggedFilesPromiseManager.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Pasteboard/Dragging.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

// File name to content of each posting of the manager.
class ReceivedFiles {
public:
    // Listens to this one manager, not to others. The callback holds `this`, so the object must
    // stay in place while it listens; `token_` is declared after `posted` and therefore goes first
    // when the object is destroyed.
    explicit ReceivedFiles(Object* manager)
        : token_(NotificationCenter::defaultCenter().observe(&DraggedFilesPromiseManagerReceivedSendDicNotificationName, manager,
            [this](Notification& notification) {
                std::map<std::string, std::string> files;
                // Keeps just the last part of each path, since the folder differs from drop to
                // drop, and copies the bytes with their length, as file contents need not end with
                // a null.
                for (const auto& [path, data] : *as<Dictionary>(notification.userInfo()))
                    files[std::filesystem::path(textOfValue(path.get())).filename().string()]
                        = std::string(reinterpret_cast<const char*>(static_cast<Data*>(data.get())->bytes()), static_cast<Data*>(data.get())->length());
                posted.push_back(files);
            }))
    {
    }
    std::vector<std::map<std::string, std::string>> posted;

private:
    ObserverToken token_;
};

// Holds one source and one manager for a single drop. The manager leaves the files where they are
// after posting, so the destructor has to remove the folder.
struct PromisedDrop {
    Ref<MailSource> source = make<MailSource>();
    Ref<DraggedFilesPromiseManager> manager = make<DraggedFilesPromiseManager>();

    void drop()
    {
        auto info = make<DraggingInfo>(*promisePasteboard(false), source.get(), 15u, nullptr);
        // A failed ASSERT leaves drop() but not the calling test, so the tests go on to check the
        // folder or the postings themselves.
        ASSERT_TRUE(manager->performDragOperation(info.get()));
    }
    ~PromisedDrop()
    {
        // The folder is null if the drop never got as far as asking the source for its files.
        if (source->folder)
            std::filesystem::remove_all(source->folder->utf8());
    }
};

} // namespace

DEFINE_CLASS(MailSource, Object, c.adopts<DraggingSource>(););

// Fills the shared drag pasteboard, so a new call replaces what the last one declared. The types
// are declared before their values are set. A promise carries the file types, here "eml", and not
// the names; with `mail` a content type is added that marks the promise as coming from a mail
// program.
Ref<Pasteboard> promisePasteboard(bool mail)
{
    auto pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::Drag));
    Array::Elements types {String::withUTF8(PasteboardType::FilesPromise)};
    if (mail)
        types.push_back(String::withUTF8("com.apple.pasteboard.promised-file-content-type"));
    pasteboard->declareTypes(*Array::withElements(types), nullptr);
    pasteboard->setPropertyList(Array::withObjects({String::withUTF8("eml")}).get(), *String::withUTF8(PasteboardType::FilesPromise));
    if (mail)
        pasteboard->setString(*String::withUTF8("com.apple.mail.email"), *String::withUTF8("com.apple.pasteboard.promised-file-content-type"));
    return pasteboard;
}


TEST(DraggedFilesPromise, TheFilesArePostedFromAPrivateFolderByNameOrAllWhenOneIsMissing)
{
    ensureQuarivo();
    struct Case {
        const char* name;
        std::vector<std::string> promised;
        std::map<std::string, std::string> written;
        std::map<std::string, std::string> posted;
    };
    // In the first case both promised names exist, so "other.txt" is left out. In the second
    // "a.eml" never appears, so the names cannot be relied on and the whole folder is posted,
    // including "c.eml", which nobody promised.
    const std::vector<Case> cases {
        {"the promised names only", {"a.eml", "b.eml"}, {{"a.eml", "A"}, {"b.eml", "B"}, {"other.txt", "O"}},
            {{"a.eml", "A"}, {"b.eml", "B"}}},
        {"a name missing: every file of the folder", {"a.eml", "b.eml"}, {{"b.eml", "B"}, {"c.eml", "C"}},
            {{"b.eml", "B"}, {"c.eml", "C"}}},
    };
    for (const auto& c : cases) {
        PromisedDrop drop;
        drop.source->promised = c.promised;
        drop.source->writtenAtOnce = c.written;
        ReceivedFiles received(drop.manager.get());
        drop.drop();
        ASSERT_TRUE(drop.source->folder) << c.name;
        EXPECT_EQ(drop.manager->dropDirectory(), drop.source->folder.get()) << c.name;
        struct stat info {};
        ASSERT_EQ(stat(drop.source->folder->utf8().c_str(), &info), 0) << c.name;
        // Masks off the file type bits and compares the permissions: 0700 lets the owner alone
        // read, write and enter the folder.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << c.name;

        drop.manager->draggingEnded();
        // No main loop runs between draggingEnded and this check, so the first look must happen
        // within that call.
        EXPECT_EQ(received.posted, (std::vector<std::map<std::string, std::string>> {c.posted})) << c.name;
        EXPECT_EQ(drop.manager->dropDirectory(), nullptr) << c.name << ": the folder is forgotten once posted";
        EXPECT_TRUE(std::filesystem::exists(drop.source->folder->utf8())) << c.name << ": the files stay";
    }
}

TEST(DraggedFilesPromise, AFileFoundAtTheThirdLookIsPostedAndNoneInFiveLooksPostsNothing)
{
    ensureQuarivo();
    {
        PromisedDrop drop;
        drop.source->promised = {"mail.eml"};
        ReceivedFiles received(drop.manager.get());
        drop.drop();
        drop.manager->draggingEnded();
        // The counter holds the looks that found nothing. At 2 the file is written, and as the
        // main loop stands still meanwhile, the third look is the first that can see it. It posts
        // without counting, so the counter remains 2.
        ASSERT_TRUE(runUntil([&] { return drop.manager->checkReceptionCounter() == 2; }, 5));
        EXPECT_TRUE(received.posted.empty());
        drop.source->write("mail.eml", "Subject: late");
        ASSERT_TRUE(runUntil([&] { return !received.posted.empty(); }, 5));
        EXPECT_EQ(received.posted, (std::vector<std::map<std::string, std::string>> {{{"mail.eml", "Subject: late"}}}));
        EXPECT_EQ(drop.manager->checkReceptionCounter(), 2) << "posted at the third look";
        EXPECT_FALSE(drop.manager->isLookingForFiles());
    }
    {
        PromisedDrop drop;
        drop.source->promised = {"mail.eml"};
        ReceivedFiles received(drop.manager.get());
        drop.drop();
        drop.manager->draggingEnded();
        // Here the file never comes. The counter reaches the limit and the manager gives up
        // silently, without posting an empty set.
        ASSERT_TRUE(runUntil([&] { return drop.manager->checkReceptionCounter() == DraggedFilesPromiseManager::MaximumChecks; }, 10));
        EXPECT_FALSE(drop.manager->isLookingForFiles()) << "no sixth look";
        EXPECT_TRUE(received.posted.empty());
    }
}

TEST(DraggedFilesPromise, ALetGoManagerStopsLooking)
{
    ensureQuarivo();
    PromisedDrop drop;
    drop.source->promised = {"mail.eml"};
    drop.drop();
    drop.manager->draggingEnded();
    // `drop.manager` is the one strong reference the test holds. If the pending look held another,
    // the weak reference would survive the reset and the manager would go on looking for a table
    // that is gone.
    WeakRef<DraggedFilesPromiseManager> weak(drop.manager);
    ASSERT_TRUE(drop.manager->isLookingForFiles());
    drop.manager = nullptr;
    EXPECT_FALSE(weak) << "the pending look does not keep the manager";
}

TEST_F(FormTableTest, MailsDroppedOnAFormTableReachTheHandlerOnceTheyArrived)
{
    auto group = fetchedGroup("Test_Person");
    FormTableView& table = tableInWindow(*group);
    auto handler = make<RecordingTableHandler>();
    table.setDragAndDropHandler(handler.get());
    auto source = make<MailSource>();
    source->promised = {"mail.eml"};
    source->writtenAtOnce = {{"mail.eml", "Subject: hello"}};
    auto [x, y] = rowPoint(1);
    // Has to be in place before dragImage starts the drag, which it answers by delivering the drop
    // to the table. `x` and `y` are captured by name because C++17 does not let a lambda capture
    // structured bindings directly.
    SystemDragSteps steps([&, x = x, y = y](QDrag& drag, Qt::DropActions offered) {
        return deliverDrop(windowOf(table), x, y, drag.mimeData(), offered);
    });
    Ref<Pasteboard> pasteboard = promisePasteboard(true);
    windowOf(table).contentView()->dragImage(*Image::imageWithSize(Size {32, 32}), Point {10, 10}, Size {}, nullptr, *pasteboard, source.get(), true);
    ASSERT_TRUE(source->folder);
    // The table keeps its manager while the files are awaited and lets go of it afterwards, so the
    // null pointer serves as the sign that the drop is done.
    EXPECT_TRUE(runUntil([&] { return table.promiseManager() == nullptr; }, 5));
    // The order matters: the handler hears that the drag has finished first, and then of the one
    // mail.
    EXPECT_EQ(handler->calls, (std::vector<std::string> {"finished", "mails 1"}));
    EXPECT_EQ(shownKeys(*group), (std::vector<long long> {1, 2, 3, 4, 5, 6})) << "nothing is inserted";
    std::filesystem::remove_all(source->folder->utf8());
}
