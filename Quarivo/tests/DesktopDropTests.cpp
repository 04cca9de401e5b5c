// What puts new items on the desktop or links objects through it: objects, files and promised
// mails dropped on the desktop view, the link gesture's relation panel, the class panel and the
// desktop's "PlugIn" menu.

#include "Quarivo/tests/DesktopTestSupport.h"

#include "Quarivo/ObjectTools/FetchSpecification.h"
#include "Quarivo/tests/FormTableViewTestSupport.h"
#include "Quarivo/tests/PromisedFilesTestSupport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Platform/Gui/tests/WorkspaceTestSupport.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Appterra/Desktop/Tables/FBTableView.h"
#include "Quarivo/Desktop/EnterpriseObject.h"
#include "Quarivo/Desktop/FileItem.h"
#include "Quarivo/Desktop/IconImageView.h"
#include "Quarivo/ObjectTools/CreateRelationController.h"

#include <QDrag>
#include <QGuiApplication>
#include <QStyleHints>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Reads the file in binary mode, so the bytes compared are the bytes on disk. A file that cannot
// be opened gives an empty string, not an exception, so a lost file shows up as a failed
// comparison of contents.
std::string contentsOf(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The base of the fixtures below. It shows the desktop's window, counts the change notifications
// of its view and offers drops that call the view's dragging methods directly, without a real drag
// session.
class DesktopDropTest : public DesktopTest {
protected:
    void SetUp() override
    {
        // The base comes first: the window, the view and the observer below all need the desktop
        // to exist.
        DesktopTest::SetUp();
        desktop->showMainWin();
        // The observer is bound to this desktop's view as sender, so changes posted by another
        // view do not count. Its closure holds this fixture by plain pointer, which is why the
        // token is a member that TearDown releases.
        changes = std::make_unique<ObserverToken>(NotificationCenter::defaultCenter().observe(
            &ObjectBrowserViewDidChangeNotification, desktop->objectBrowserView(), [this](Notification&) { ++changeCount; }));
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse order: the token goes first, while the view it was registered
        // with has not yet been through the base's teardown.
        changes = nullptr;
        DesktopTest::TearDown();
    }

    ObjectBrowserView& view() const { return *desktop->objectBrowserView(); }

    // Makes a pasteboard with one declared type and its property list. The type is declared before
    // the list is set for it.
    static Ref<Pasteboard> pasteboardOf(const char* type, Ref<Object> propertyList)
    {
        // The counter gives each pasteboard a name of its own: "DesktopDropTest1", then
        // "DesktopDropTest2". A test may fill several before it drops the first, as the table of
        // cases below does, and a shared name would let the last one overwrite the others.
        static int counter = 0;
        auto pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8("DesktopDropTest" + std::to_string(++counter)));
        pasteboard->declareTypes(*Array::withObjects({String::withUTF8(type)}), nullptr);
        pasteboard->setPropertyList(propertyList.get(), *String::withUTF8(type));
        return pasteboard;
    }

    // Gives the identities as text, which is what these drops carry in place of the objects. The
    // order of the arguments is kept, and the first test relies on it when it looks for carl at
    // index 2.
    static Ref<Array> idTextsOf(std::initializer_list<OVObject*> objects)
    {
        Array::Elements texts;
        for (OVObject* object : objects)
            texts.push_back(object->objectID()->stringRepresentation());
        return Array::withElements(std::move(texts));
    }

    // Drops the pasteboard on the desktop view at the point of the view, as the window layer
    // does; a source marks a drag of this process.
    bool dropAt(Pasteboard& pasteboard, Point point, Object* source)
    {
        auto info = make<DraggingInfo>(pasteboard, source, DragOperationCopy, desktop->mainWin());
        // A null target view stands for the window, so the point arrives in window coordinates.
        // The same point serves as both locations of the drag.
        const Point inWindow = view().convertPointToView(point, nullptr);
        info->setLocations(inWindow, inWindow);
        // The view is asked in two steps, and a refusal in the first skips the second. After
        // either refusal the closing calls are left out and the caller gets false; a drop that is
        // taken but adds no item still gives true.
        if (!view().prepareForDragOperation(info.get()) || !view().performDragOperation(info.get()))
            return false;
        view().concludeDragOperation(info.get());
        view().draggingEnded(info.get());
        return true;
    }

    // Double-clicks the first row of the class panel's table, as a person does.
    void doubleClickFirstClass(Qt::KeyboardModifiers modifiers)
    {
        // The assertions here leave just this helper, not the calling test, so a missing table or
        // an empty one shows up again in the caller's own checks on the panel and the items.
        FBTableView* table = desktop->classesTableView();
        ASSERT_TRUE(table);
        // The bound table is filled on the next pass of the run loop.
        ASSERT_TRUE(runUntil([table] { return table->numberOfRows() > 0; }));
        Window& window = *desktop->mainWin();
        // The row's rectangle is taken after the table has filled, since before that there is no
        // row 0 to click on.
        const Rect row = table->convertRectToView(table->rectOfRow(0), nullptr);
        const double x = row.midX();
        // Window coordinates count y from the bottom, posted mouse events from the top. With a
        // content height of 600, a row whose middle is at 580 is clicked at 20.
        const double y = window.contentView()->bounds().size.height - row.midY();
        // Both clicks are queued at the same spot and delivered together below, so no run of the
        // event loop comes between them that could let the double-click interval pass.
        for (int click = 0; click < 2; ++click) {
            postMousePress(window, x, y, Qt::LeftButton, modifiers);
            postMouseRelease(window, x, y, Qt::LeftButton, modifiers);
        }
        deliverPostedInput();
    }

    // Half the size is rounded down before it is added: a 72 by 52 item has its centre 36 and 26
    // from its origin, and a width of 73 also gives 36. Whole drop points can thus be compared
    // exactly, for odd sizes too.
    static Point centreOf(const ObjectBrowserItem& item)
    {
        const Rect anchor = item.anchorRect();
        return makePoint(anchor.origin.x + std::floor(anchor.size.width / 2), anchor.origin.y + std::floor(anchor.size.height / 2));
    }

    // Stands for a drag source within this process. What it is does not matter to these tests,
    // just that it is not null; a null source plays the drag from elsewhere.
    Ref<Object> source = make<Object>();
    // Runs on through a whole test and is not reset between drops, so later checks expect running
    // totals.
    int changeCount = 0;
    std::unique_ptr<ObserverToken> changes;
};

TEST_F(DesktopDropTest, ObjectsOfThisProcessBecomeItemsCentredOnTheDropPoint)
{
    // Three identities in one drop make three items, in the order given. They all land on the same
    // point, since nothing spreads them out.
    ASSERT_TRUE(dropAt(*pasteboardOf("OVObjectsPboardType", idTextsOf({acme.get(), partner.get(), carl.get()})), makePoint(300, 200), source.get()));
    ASSERT_EQ(desktop->items().size(), 3u);
    for (const auto& item : desktop->items())
        EXPECT_EQ(centreOf(*item), makePoint(300, 200)) << "every item centred on the drop point";
    EXPECT_EQ(as<EnterpriseObject>(desktop->items()[2].get())->object().get(), carl.get());
    EXPECT_EQ(changeCount, 3) << "one change per item";
    // The desktop keeps the place of the drop in window coordinates, hence the conversion of the
    // view's point before the comparison.
    EXPECT_EQ(desktop->dragLocation(), view().convertPointToView(makePoint(300, 200), nullptr));

    // A generic link row stands for the object it links to.
    ASSERT_TRUE(acme->linkObject(*carl));
    // The link is saved before its row is looked up, and the next drop then names that row by its
    // identity text.
    save();
    Ref<Array> links = metaRows(applicationContext(), "TXRelation", nullptr);
    ASSERT_EQ(links->count(), 1u);
    ASSERT_TRUE(dropAt(*pasteboardOf("OVObjectsPboardType", idTextsOf({as<OVObject>(links->objectAtIndex(0))})), makePoint(100, 100), source.get()));
    ASSERT_EQ(desktop->items().size(), 4u);
    EXPECT_EQ(as<EnterpriseObject>(desktop->items()[3].get())->object().get(), carl.get()) << "the linked object, not the row";

    struct Case {
        const char* what;
        Ref<Pasteboard> pasteboard;
        Object* source;
    };
    // Each case differs from a working drop in one respect: the source, the type or the object
    // named. The view takes all four drops, so the proof that nothing happened is the unchanged
    // number of items, not the return value.
    const Case nothingChanges[] = {
        {"objects of another process", pasteboardOf("OVObjectsPboardType", idTextsOf({acme.get()})), nullptr},
        {"a colour alone", pasteboardOf(PasteboardType::Color, "1 0 0 1"_s), source.get()},
        {"object identities alone", pasteboardOf("OVObjectIDPboardType", idTextsOf({acme.get()})), source.get()},
        {"an object that is gone", pasteboardOf("OVObjectsPboardType", Array::withObjects({"Contacts_Firm_999999"_s})), source.get()},
    };
    for (const Case& each : nothingChanges) {
        SCOPED_TRACE(each.what);
        EXPECT_TRUE(dropAt(*each.pasteboard, makePoint(50, 50), each.source)) << "the view takes the drop";
        EXPECT_EQ(desktop->items().size(), 4u);
    }
    // Three changes from the first drop and one from the link row. The four cases above added
    // none.
    EXPECT_EQ(changeCount, 4);
}

// A store mapped into a local folder, so that dropped files are stored without a service.
class DesktopFileDropTest : public DesktopDropTest {
protected:
    void SetUp() override
    {
        DesktopDropTest::SetUp();
        // The streams are temporaries that close at the end of their statement, so both files are
        // complete on disk before a test drops them.
        std::ofstream(dropped.path->utf8() + "/minutes.txt") << "the minutes";
        std::ofstream(dropped.path->utf8() + "/plan.txt") << "the plan";
    }

    // The stored items, by name, with their contents.
    std::map<std::string, std::string> storedItems() const
    {
        // The map sorts by file name, which makes the comparison independent of the order in which
        // the directory is listed.
        std::map<std::string, std::string> items;
        for (const auto& entry : std::filesystem::directory_iterator(store.path->utf8()))
            items[entry.path().filename().string()] = contentsOf(entry.path());
        return items;
    }

    ScratchFolder dropped;
    // Must stay above the default that reads its path: members are built in the order they are
    // declared. They are destroyed in reverse, so the defaults go before the folder they point to.
    ScratchFolder store;
    ScopedUserDefault root {"BlobService_ROOT", store.path};
    ScopedUserDefault storage {"BlobService_STORAGE", "NFS"_s};
    // Opening a file asks the service, which does not run here.
    ScopedUserDefault port {"BlobService_PORT", Number::numberWithInt(1)};
};

TEST_F(DesktopFileDropTest, DroppedFilesBecomeStoredFilesEachWithAnItemAndItsViewerOpened)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped.path->utf8() + "/minutes.txt")),
        QUrl::fromLocalFile(QString::fromStdString(dropped.path->utf8() + "/plan.txt"))});
    const Rect inWindow = view().convertRectToView(view().bounds(), nullptr);
    // The distance from the top of the window's content to the top edge of the view. With a
    // content height of 600 and a view from 0 to 560 it is 40, and the drop 250 below that edge is
    // delivered at 290.
    const double top = desktop->mainWin()->contentView()->bounds().size.height - (inWindow.origin.y + inWindow.size.height);
    AlertAnswers answers;
    // The name asked for each file ("New File") is taken as offered.
    answers.answer({"OK", "OK"});
    // The count belongs to the application and carries over from earlier tests, so the check at
    // the end compares with this starting value.
    const unsigned long beeps = Application::beepCount();
    ASSERT_NE(deliverDrop(*desktop->mainWin(), inWindow.origin.x + 400, top + 250, &data, Qt::CopyAction), Qt::IgnoreAction);
    EXPECT_TRUE(desktop->items().empty()) << "the files are stored on the next pass of the event loop";
    ASSERT_TRUE(runUntil([&] { return desktop->items().size() == 2; }));
    EXPECT_EQ(answers.shown, 2);

    // Filled from the items on the desktop, then compared as a whole with the folder. A file
    // stored without an item, an item without a file or two contents swapped would each make the
    // maps differ.
    std::map<std::string, std::string> expected;
    for (const auto& item : desktop->items()) {
        auto* fileItem = as<FileItem>(item.get());
        ASSERT_TRUE(fileItem);
        EXPECT_EQ(centreOf(*item), makePoint(400, 250));
        Ref<OVObject> file = fileItem->object();
        EXPECT_TRUE(file->isInsertedObject()) << "stored, not yet saved";
        expected[textOfValue(file->valueForKey("externalName"_key).get())]
            = textOfValue(file->valueForKey("name"_key).get()) == "minutes" ? "the minutes" : "the plan";
    }
    EXPECT_EQ(storedItems(), expected);
    // Stored files are readable and writable by their owner and by nobody else. The mask leaves
    // just the nine permission bits for the comparison. One file is looked at, the first by name.
    EXPECT_EQ(std::filesystem::status(store.path->utf8() + "/" + expected.begin()->first).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Unlike dropped objects, which post a change for each item, files dropped together post a
    // single one.
    EXPECT_EQ(changeCount, 1) << "one change for all dropped files";
    // Files have no viewer form: each opens its file, which without the service fails with a beep.
    EXPECT_EQ(Application::beepCount(), beeps + 2);
}

TEST_F(DesktopFileDropTest, PromisedMailsBecomeStoredMailsOnceTheyArrived)
{
    auto mailSource = make<MailSource>();
    // The source first promises a name without a file behind it; the contents are written further
    // down, after the drop was taken.
    mailSource->promised = {"offer.eml"};
    auto info = make<DraggingInfo>(*promisePasteboard(true), mailSource.get(), DragOperationCopy, desktop->mainWin());
    const Point inWindow = view().convertPointToView(makePoint(200, 150), nullptr);
    info->setLocations(inWindow, inWindow);
    ASSERT_TRUE(view().performDragOperation(info.get()));
    // The manager exists for as long as promised files are awaited. Its disappearance is what the
    // test waits for below, as the sign that the mail has been taken in.
    ASSERT_TRUE(desktop->promiseManager());
    view().concludeDragOperation(info.get());
    EXPECT_TRUE(desktop->items().empty()) << "nothing before the mail arrived";
    // The mail arrives between the drop and the end of the drag, so the items cannot have been
    // made from anything present when the drop was performed.
    mailSource->write("offer.eml", "From: Ann <ann@example.org>\nMessage-ID: <77@example.org>\nSubject: Offer\n\nHello\n");
    view().draggingEnded(info.get());
    // Arrival is noticed in the run loop, so the test lets it run, for up to ten seconds, until
    // the manager is gone.
    ASSERT_TRUE(runUntil([&] { return desktop->promiseManager() == nullptr; }, 10));
    ASSERT_EQ(desktop->items().size(), 1u);
    Ref<OVObject> mail = as<EnterpriseObject>(desktop->items()[0].get())->object();
    EXPECT_EQ(textOfValue(mail->valueForKey("messageID"_key).get()), "<77@example.org>");
    EXPECT_EQ(textOfValue(mail->valueForKey("from"_key).get()), "ann@example.org");
    EXPECT_EQ(centreOf(*desktop->items()[0]), makePoint(200, 150));
    std::filesystem::remove_all(mailSource->folder->utf8());
}

} // namespace

namespace {

// Answers the relation panel: notes the relationships it shows, selects the one named (when given)
// and clicks the button.
class RelationPanelAnswer {
public:
    // The panel runs modally, so the code that opens it does not return until someone answers. The
    // repeating timer does that from inside the modal run: while the panel or its button is not
    // yet visible it returns and tries again 0.02 seconds later. Make the object before calling
    // link and keep it alive until link returns, since the timer's closure points to it.
    RelationPanelAnswer(std::string pick, const char* button)
        : timer(make<Timer>(0.02, true, [this, pick = std::move(pick), button](Timer&) {
            CreateRelationController& panel = CreateRelationController::controller();
            QPushButton* pressed = visibleButtonTitled(button);
            if (!panel.mainWin() || !panel.mainWin()->isVisible() || !pressed)
                return;
            // The timer repeats, so the list is started afresh on each pass and holds one reading
            // of the panel, not several joined together.
            shown.clear();
            for (const Ref<Object>& each : panel.displayGroup()->allObjects()) {
                shown.push_back(as<OVRelationship>(each.get())->name()->utf8());
                if (shown.back() == pick)
                    panel.displayGroup()->selectObject(each.get());
            }
            // The click comes last: it answers the panel with whatever is selected by then. A name
            // that is not in the list selects nothing here, but the button is pressed all the
            // same.
            pressed->click();
        }))
    {
        // Registered for the modal mode, the timer fires while a panel is up and not during
        // ordinary passes of the run loop.
        RunLoop::main().addTimer(*timer, ModalPanelRunLoopMode);
    }
    // Stops the timer, whose closure points to this object. Each use below sits in its own block,
    // so one answer is gone before the next panel with another choice opens.
    ~RelationPanelAnswer() { timer->invalidate(); }

    // Stays empty when no panel came up, which the test of refused links uses as its proof.
    std::vector<std::string> shown;

private:
    Ref<Timer> timer;
};

class DesktopLinkTest : public DesktopDropTest {
protected:
    // Makes the item and places it, as a link needs both its ends on the desktop. The item is
    // returned so that the test keeps hold of it.
    Ref<EnterpriseObject> itemOf(OVObject& object, Point at)
    {
        Ref<EnterpriseObject> item = EnterpriseObject::createEnterpriseObjectForObject(object, desktop.get());
        EXPECT_TRUE(item);
        desktop->placeItem(*item, at);
        return item;
    }

    // Posts the notification that stands for a finished link gesture, with the view as sender, so
    // no mouse has to be moved. Posting runs the observers at once: when a panel is offered, this
    // returns after it was answered.
    void link(ObjectBrowserItem& origin, ObjectBrowserItem& target)
    {
        auto userInfo = Dictionary::withEntries({{"origin"_s, Ref<Object>(&origin)}, {"target"_s, Ref<Object>(&target)}});
        NotificationCenter::defaultCenter().postNotificationName(ObjectBrowserViewDidTrackItemNotification, &view(), userInfo.get());
    }

    // Reads a to-many relationship. A value that is not a list, such as none at all, gives an
    // empty result, so the checks for "nothing linked" need no special case.
    static std::vector<OVObject*> objectsOf(OVObject& object, const char* key)
    {
        std::vector<OVObject*> found;
        Ref<Object> value = object.valueForKey(*String::withUTF8(key));
        if (auto* list = as<Array>(value.get()))
            for (const Ref<Object>& each : *list)
                found.push_back(as<OVObject>(each.get()));
        return found;
    }

    // The objects the object links to generically.
    static std::vector<OVObject*> linkedTo(OVObject& object)
    {
        // Two steps lead to the far object: the link rows under "sources", then the other end of
        // each row. A generic link has a direction, so the target does not list the origin here;
        // the tests check this with carl, whose list stays empty.
        std::vector<OVObject*> found;
        for (OVObject* row : objectsOf(object, "sources"))
            found.push_back(as<OVObject>(nilForNull(row->valueForKey("backTo_TXObject_destinations"_key)).get()));
        return found;
    }
};

TEST_F(DesktopLinkTest, TwoObjectsAreLinkedByThePickedRelationshipOrGenerically)
{
    Ref<EnterpriseObject> company = itemOf(*acme, makePoint(100, 100));
    Ref<EnterpriseObject> person = itemOf(*carl, makePoint(300, 100));
    {
        RelationPanelAnswer answer("members", "Cancel");
        link(*company, *person);
        EXPECT_EQ(answer.shown, std::vector<std::string> {"members"}) << "the relationships that lead to persons";
    }
    EXPECT_TRUE(objectsOf(*acme, "members").empty()) << "cancelled: nothing linked";
    EXPECT_TRUE(linkedTo(*acme).empty());
    {
        RelationPanelAnswer answer("members", "Link");
        link(*company, *person);
    }
    EXPECT_EQ(objectsOf(*acme, "members"), std::vector<OVObject*> {carl.get()}) << "a to-many relationship, both sides";
    EXPECT_EQ(objectsOf(*carl, "backTo_Firm_members"), std::vector<OVObject*> {acme.get()});

    auto file = insertObject("Contacts_File", "agenda");
    Ref<EnterpriseObject> fileItem = itemOf(*file, makePoint(100, 300));
    {
        // The file has no relationship that leads to persons, so the panel offers all of them.
        // "class" is picked on purpose as one that cannot take carl, which makes the link fall
        // back to a generic one.
        RelationPanelAnswer answer("class", "Link");
        link(*fileItem, *person);
        EXPECT_EQ(answer.shown.size(), 7u) << "no relationship leads to persons: all of the file's";
    }
    EXPECT_EQ(linkedTo(*file), std::vector<OVObject*> {carl.get()}) << "a relationship that does not fit links generically";

    Ref<OVObject> user = applicationContext().currentUser();
    Ref<EnterpriseObject> userItem = itemOf(*user, makePoint(300, 300));
    {
        // The same file, but now the picked relationship fits the target, so its value is set
        // directly and no generic link is made for the user.
        RelationPanelAnswer answer("owner", "Link");
        link(*fileItem, *userItem);
    }
    EXPECT_EQ(as<OVObject>(nilForNull(file->valueForKey("owner"_key)).get()), user.get()) << "a to-one relationship";

    const unsigned long beeps = Application::beepCount();
    // An item without an object behind it. No panel answer is set up for this link, because the
    // beep comes instead of the panel.
    auto plain = testItemAt(makeRect(500, 500, 72, 52));
    link(*plain, *person);
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "only object items link";
    EXPECT_EQ(linkedTo(*carl).size(), 0u);
    EXPECT_TRUE(applicationContext().hasChanges()) << "nothing is saved here";
}

// Links the objects refuse are told with their reason and change nothing: the pair is linked
// generically already, or the source's class has no relationship at all (a meta row), so no panel
// is offered and a generic link has nowhere to hang.
TEST_F(DesktopLinkTest, ALinkTheObjectsRefuseIsToldWithItsReason)
{
    auto file = insertObject("Contacts_File", "agenda");
    auto language = TXBase::insertRow(applicationContext(), "TXLanguage");
    // Saving the new rows now means that the final check for unsaved changes speaks about the
    // links alone.
    save();
    Ref<EnterpriseObject> fileItem = itemOf(*file, makePoint(100, 300));
    Ref<EnterpriseObject> languageItem = itemOf(*language, makePoint(300, 300));
    Ref<EnterpriseObject> person = itemOf(*carl, makePoint(300, 100));
    std::vector<std::string> told;
    // The step writes into a local list by reference, so it has to be taken out again before the
    // test ends. Until then the messages are collected instead of shown.
    SRErrorManager::setOutputStep([&told](const String& message) { told.push_back(message.utf8()); });
    // The first pass makes the link and the second is refused, which accounts for the first of the
    // two messages expected below.
    for (int attempt = 0; attempt < 2; ++attempt) {
        RelationPanelAnswer answer("class", "Link");
        link(*fileItem, *person);
    }
    ASSERT_EQ(linkedTo(*file), std::vector<OVObject*> {carl.get()}) << "linked once";
    // The one valid link is saved, so anything unsaved at the end could come just from the refused
    // link of the language.
    save();
    {
        RelationPanelAnswer answer("class", "Link");
        link(*languageItem, *person);
        EXPECT_TRUE(answer.shown.empty()) << "no relationship to offer";
    }
    SRErrorManager::setOutputStep(nullptr);
    // The message names the target first and the origin second, the reverse of the order in which
    // they were given to link.
    const std::string twice = "The object " + textOfValue(carl->valueForKey("txobjectId"_key).get()) + " is already linked with the object "
        + textOfValue(file->valueForKey("txobjectId"_key).get()) + ".";
    EXPECT_EQ(told, (std::vector<std::string> {twice, "Objects of TXLanguage cannot be linked with other objects."}));
    EXPECT_FALSE(applicationContext().hasChanges()) << "no link row left behind";
    EXPECT_EQ(linkedTo(*carl).size(), 0u);
    EXPECT_FALSE(view().rubberPath());
}

TEST_F(DesktopDropTest, TheClassPanelListsTheClassesAndMakesNewObjects)
{
    Window& window = *desktop->mainWin();
    // This call is a toggle: the first opens the panel, another closes it. The tests below
    // therefore watch whether the panel is open before they call it again.
    desktop->showEntities(nullptr);
    ASSERT_TRUE(desktop->entitiesView());
    EXPECT_EQ(desktop->entitiesView()->frame(), makeRect(0, 0, 350, 300)) << "at the top left, at most 300 high";
    auto names = [&] {
        std::vector<std::string> shown;
        for (const Ref<Object>& each : desktop->classesDisplayGroup()->displayedObjects())
            shown.push_back(textOfValue(each->valueForKey("nameWithModuleInParenthesis"_key).get()));
        return shown;
    };
    EXPECT_EQ(names(), (std::vector<std::string> {"EMail (Contacts)", "File (Contacts)", "Firm (Contacts)", "Partner (Contacts)", "Person (Contacts)"}));
    // The field needs the keyboard focus first, because posted text goes to the window's first
    // responder. Typing "pe" keeps "Person" and drops "Partner", so case is ignored and the
    // beginning of the name counts.
    ASSERT_TRUE(window.makeFirstResponder(desktop->pickupTextField()));
    postText(window, "pe");
    deliverPostedInput();
    EXPECT_EQ(names(), std::vector<std::string> {"Person (Contacts)"}) << "the classes whose text begins with the letters";

    // With Control and Shift the double click makes a new object of the class; without modifiers,
    // further down, it makes a saved query instead. The filter has left one row, so the first row
    // is Person.
    doubleClickFirstClass(Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_FALSE(desktop->entitiesView()) << "the panel closes";
    ASSERT_EQ(desktop->items().size(), 1u);
    Ref<OVObject> made = as<EnterpriseObject>(desktop->items()[0].get())->object();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isKindOfEntityNamed(*"Contacts_Person"_s));
    EXPECT_TRUE(made->isInsertedObject()) << "unsaved";
    const Rect bounds = view().bounds();
    // A new object goes to the middle of the view, rounded down to whole points, as there is no
    // drop point to follow.
    EXPECT_EQ(centreOf(*desktop->items()[0]), makePoint(std::floor(bounds.midX()), std::floor(bounds.midY())));
    desktop->revert(nullptr);
    EXPECT_TRUE(desktop->items().empty()) << "reverted, the new object and its item are gone";

    desktop->showEntities(nullptr);
    doubleClickFirstClass(Qt::NoModifier);
    EXPECT_FALSE(desktop->entitiesView()) << "the panel closes";
    ASSERT_EQ(desktop->items().size(), 1u);
    auto* query = as<FetchSpecification>(desktop->items()[0].get());
    ASSERT_TRUE(query) << "a saved query of the class";
    EXPECT_EQ(query->name()->utf8(), "EMail") << "the first class, the filter gone with the panel";
    EXPECT_EQ(query->anchorRect().origin, makePoint(250, 100));
    EXPECT_EQ(query->nameField()->stringValue()->utf8(), "EMail");
    // Takes the query off the desktop and its view out of the desktop view before the size of the
    // panel is tested.
    desktop->removeItem(*query);
    query->removeFromSuperview();

    // The view is now lower than the panel's usual 300, so the panel has to shrink to the 200
    // available.
    view().setFrameSize(makeSize(600, 200));
    // Makes sure the panel is closed, so that the next call opens it anew and measures the smaller
    // view. Calling the toggle without this check could close it instead.
    if (desktop->entitiesView())
        desktop->showEntities(nullptr);
    desktop->showEntities(nullptr);
    ASSERT_TRUE(desktop->entitiesView());
    EXPECT_EQ(desktop->entitiesView()->frame().size.height, 200);
    // The table sits somewhere inside its scroll view, so the test climbs from view to view until
    // it meets one. If there is none the climb ends with null, which the assertion catches.
    View* scrollView = desktop->classesTableView();
    while (scrollView && !as<ScrollView>(scrollView))
        scrollView = scrollView->superview();
    ASSERT_TRUE(scrollView);
    // Of the 200 points, the list takes 182 and leaves 18 for the filter above it.
    EXPECT_EQ(scrollView->frame().size.height, 182) << "below the filter field";
    desktop->showEntities(nullptr);
    EXPECT_FALSE(desktop->entitiesView()) << "a toggle";
}

TEST_F(DesktopDropTest, ThePlugInMenuOffersTheDocumentCommandsWhileTheDesktopIsKey)
{
    auto mainMenu = make<Menu>(*"Main"_s);
    auto plugIn = make<MenuItem>(*"PlugIn"_s, std::nullopt, *""_s);
    mainMenu->addItem(*plugIn);
    Application::sharedApplication().setMainMenu(mainMenu.get());
    // Called directly, so the test does not depend on the window system really making the window
    // key. The item had no submenu before; this call fills it.
    desktop->windowDidBecomeKey(nullptr);
    ASSERT_TRUE(plugIn->submenu());
    std::vector<std::string> entries;
    // Each entry becomes title, action and key in one string, with "-" for a separator. A command
    // without a key therefore ends in a space, as "Export to File .. saveToFile: " does.
    for (const Ref<MenuItem>& item : plugIn->submenu()->itemArray())
        entries.push_back(item->isSeparatorItem() ? "-" : item->title()->utf8() + " " + item->action()->name() + " " + item->keyEquivalent()->utf8());
    EXPECT_EQ(entries, (std::vector<std::string> {"Create Document createDocument: n", "Create Book createBook: N", "Open Document openDocument: o",
                           "Export to File .. saveToFile: ", "Save Link ... saveLink: ", "-", "Emphasize emphasize: E", "Pure LaTeX puretex: ",
                           "Formula createFormula: y", "FunctionGraph2D createFunctionGraph2D: ", "Simulation createDifferentialSimulation: ",
                           "Remove Property removeProperty: r", "Section Up upSection: U", "Section Down downSection: D", "-", "Mark Source markSource: M",
                           "Create Link createLink: L", "-", "Show TOC showTOC: G", "Show Abstract showAbstract: A", "Show Context showContext: C",
                           "Show Clone showClone: O", "HTML generateHTML ", "Print printLaTeX p"}));
    // Nothing in this program answers the document commands yet: they are disabled, not beeps.
    plugIn->submenu()->update();
    EXPECT_FALSE(plugIn->submenu()->itemWithTitle(*"Create Document"_s)->isEnabled());
    // The menu belongs to this test, so the application is told to let go of it before later tests
    // run.
    Application::sharedApplication().setMainMenu(nullptr);
}

} // namespace

namespace {

// Items under the mouse and the keyboard, as a person uses them on the shown desktop.
class DesktopItemGestureTest : public DesktopDropTest {
protected:
    void SetUp() override
    {
        DesktopDropTest::SetUp();
        // From here on, requests to open files are recorded and start no program. The launcher is
        // a member of the fixture, so TearDown takes it out before the fixture goes.
        Workspace::setLauncher(&launcher);
    }

    void TearDown() override
    {
        Workspace::setLauncher(nullptr);
        DesktopDropTest::TearDown();
    }

    // A point of the desktop view as pixels from the window content's top left.
    QPointF pixelOf(View& view, Point point) const
    {
        // Converts to window coordinates, then turns y around, since pixels count from the top.
        // The view may be nested at any depth, such as an icon within its item.
        const Point inWindow = view.convertPointToView(point, nullptr);
        return QPointF(inWindow.x, desktop->mainWin()->contentView()->bounds().size.height - inWindow.y);
    }

    void doubleClickIcon(EnterpriseObject& item, Qt::KeyboardModifiers modifiers)
    {
        IconImageView& icon = *item.imageView();
        const QPointF at = pixelOf(icon, makePoint(icon.bounds().midX(), icon.bounds().midY()));
        Window& window = *desktop->mainWin();
        for (int click = 0; click < 2; ++click) {
            postMousePress(window, at.x(), at.y(), Qt::LeftButton, modifiers);
            postMouseRelease(window, at.x(), at.y(), Qt::LeftButton, modifiers);
        }
        deliverPostedInput();
    }

    // Declared before the scoped home, which reads its path while the members are being built.
    ScratchFolder homeFolder;
    ScopedHome home {*homeFolder.path};
    RecordingLauncher launcher;
};

// The icon's double clicks by modifier keys (the window layer's Super is Control, its Ctrl is
// Command), for an object item and a file item.
TEST_F(DesktopItemGestureTest, DoubleClicksOnTheIconChooseByModifierKeys)
{
    Ref<EnterpriseObject> company = EnterpriseObject::createEnterpriseObjectForObject(*acme, desktop.get());
    desktop->placeItem(*company, makePoint(100, 100));
    auto note = insertObject("Contacts_File", "note");
    // The file carries its extension and its bytes itself, so it can be opened without the service
    // that stores dropped files.
    note->takeValueForKey(text("txt").get(), &"extension"_key);
    note->takeValueForKey(Data::withBytes("remember", 8).get(), &"data"_key);
    save();
    Ref<EnterpriseObject> file = EnterpriseObject::createEnterpriseObjectForObject(*note, desktop.get());
    desktop->placeItem(*file, makePoint(300, 100));

    std::vector<std::string> posted;
    // Builds an observer that notes the kind of notification and the name of the item's object,
    // for example "viewer Acme". The label is captured by value because the inner closure outlives
    // the call that made it.
    auto noting = [&posted](const char* what) {
        return [&posted, what](Notification& notification) {
            auto* item = as<EnterpriseObject>(notification.object().get());
            posted.push_back(std::string(what) + " " + (item ? textOfValue(item->object()->valueForKey("name"_key).get()) : "?"));
        };
    };
    ObserverToken viewers = NotificationCenter::defaultCenter().observe(&ObjectBrowserViewOpenViewerNotification, nullptr, noting("viewer"));
    ObserverToken resubmissions = NotificationCenter::defaultCenter().observe(&ObjectBrowserViewOpenResubmitNotification, nullptr, noting("resubmit"));
    struct Case {
        const char* gesture;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> objectItem;
        std::vector<std::string> fileItem;
        // Opening a file shows it in the file viewer and opens it: two calls of the workspace.
        size_t workspaceCalls;
    };
    // Control alone does nothing; adding Shift asks for the viewer and adding Command for the
    // resubmission. Command alone opens a file but leaves an object item untouched.
    const Case cases[] = {
        {"plain", Qt::NoModifier, {"viewer Acme"}, {}, 2},
        {"control", Qt::MetaModifier, {}, {}, 0},
        // Files have no viewer form: the desktop opens the file.
        {"control and shift", Qt::MetaModifier | Qt::ShiftModifier, {}, {"viewer note"}, 2},
        {"control and command", Qt::MetaModifier | Qt::ControlModifier, {"resubmit Acme"}, {"resubmit note"}, 0},
        {"command", Qt::ControlModifier, {}, {}, 2},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.gesture);
        posted.clear();
        doubleClickIcon(*company, each.modifiers);
        EXPECT_EQ(posted, each.objectItem) << "object item";
        posted.clear();
        // Taken after the double click on the object item, so the difference below counts the
        // calls for the file alone. The launcher keeps its calls across all cases.
        const size_t opened = launcher.calls.size();
        doubleClickIcon(*file, each.modifiers);
        EXPECT_EQ(posted, each.fileItem) << "file item";
        EXPECT_EQ(launcher.calls.size() - opened, each.workspaceCalls) << "the file opened";
    }
}

// A Control drag carries the object; the drag, dropped on the desktop, puts a second item there.
TEST_F(DesktopItemGestureTest, AControlDragCarriesTheObjectOntoTheDesktop)
{
    Ref<EnterpriseObject> company = EnterpriseObject::createEnterpriseObjectForObject(*acme, desktop.get());
    desktop->placeItem(*company, makePoint(100, 100));
    Window& window = *desktop->mainWin();
    IconImageView& icon = *company->imageView();
    const QPointF start = pixelOf(icon, makePoint(icon.bounds().midX(), icon.bounds().midY()));
    std::vector<std::string> types;
    Qt::DropAction dropped = Qt::IgnoreAction;
    int drags = 0;
    // Takes the place of the system's drag, which would wait for a real mouse. The step reads the
    // pasteboard while the drag is on, then performs the drop itself at (400, 300) and hands the
    // result back as the outcome of the drag.
    SystemDragSteps steps([&](QDrag& drag, Qt::DropActions offered) {
        ++drags;
        const Ref<Array> declared = Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::Drag))->types();
        for (const Ref<Object>& type : *declared)
            types.push_back(textOfValue(type.get()));
        const QPointF target = pixelOf(view(), makePoint(400, 300));
        dropped = deliverDrop(window, target.x(), target.y(), drag.mimeData(), offered);
        return dropped;
    });
    postMousePress(window, start.x(), start.y(), Qt::LeftButton, Qt::MetaModifier);
    postMouseRelease(window, start.x(), start.y(), Qt::LeftButton, Qt::MetaModifier);
    deliverPostedInput();
    EXPECT_EQ(drags, 0) << "a Control click without moving drags nothing";
    // The drag's press is a click of its own, not the second of a double click on the icon.
    runUntil([] { return false; }, QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0 + 0.05);

    postMousePress(window, start.x(), start.y(), Qt::LeftButton, Qt::MetaModifier);
    // The move of 20 and 10 pixels between press and release is what turns the click into a drag.
    // Without it the same press gave no drag above.
    postMouseMove(window, start.x() + 20, start.y() + 10, Qt::LeftButton);
    postMouseRelease(window, start.x() + 20, start.y() + 10, Qt::LeftButton);
    deliverPostedInput();
    ASSERT_EQ(drags, 1);
    EXPECT_EQ(types, (std::vector<std::string> {"OVObjectsPboardType", "ObjektoContacts_FirmPboardType"}));
    EXPECT_NE(dropped, Qt::IgnoreAction);
    ASSERT_EQ(desktop->items().size(), 2u);
    // The second item stands for the same object as the first: the drop refers to acme and does
    // not copy it.
    EXPECT_EQ(as<EnterpriseObject>(desktop->items()[1].get())->object().get(), acme.get());
    EXPECT_EQ(centreOf(*desktop->items()[1]), makePoint(400, 300));
}

// "d", "R" and "C" by key, whatever the modifiers.
TEST_F(DesktopItemGestureTest, KeysArrangeAndDeleteTheSelection)
{
    auto first = testItemAt(makeRect(40, 40, 72, 52));
    auto second = testItemAt(makeRect(130, 200, 72, 52));
    auto third = testItemAt(makeRect(400, 90, 72, 52));
    // The second argument adds to the selection, so after the loop all three items are selected,
    // with the first one leading. The arrangements keep that one in place.
    for (auto* item : {first.get(), second.get(), third.get()})
        view().selectObject(item, true);
    Window& window = *desktop->mainWin();
    // The arrangements themselves are the desktop view's (tested with it): here the keys reach them.
    pressCommandKey(window, 'R');
    EXPECT_EQ(first->anchorRect().origin, makePoint(40, 40));
    // All three are 52 high, so a common centre line means the same y, that of the first item.
    for (auto* item : {second.get(), third.get()})
        EXPECT_EQ(item->anchorRect().origin.y, 40) << "in a row on the first one's centre line";
    // At least 20 points lie between neighbours: the first ends at 40 + 72 = 112, so the second
    // has to start above 131. The added 1 leaves a point for rounding.
    EXPECT_LT(first->anchorRect().origin.x + 72 + 20, second->anchorRect().origin.x + 1);
    EXPECT_LT(second->anchorRect().origin.x + 72 + 20, third->anchorRect().origin.x + 1);
    pressCommandKey(window, 'C');
    for (auto* item : {second.get(), third.get()})
        EXPECT_EQ(item->anchorRect().origin.x, 40) << "in a column below the first one";
    // The same test downwards with a gap of 4: the first ends at 40 + 52 = 92, so the second has
    // to start above 95.
    EXPECT_LT(first->anchorRect().origin.y + 52 + 4, second->anchorRect().origin.y + 1);
    EXPECT_LT(second->anchorRect().origin.y + 52 + 4, third->anchorRect().origin.y + 1);
    // Reduces the selection to the second item, so that the deletion takes one item and leaves the
    // other two.
    view().deselectAllObjects();
    view().selectObject(second.get());
    pressCommandKey(window, 'd');
    EXPECT_EQ(desktop->items().size(), 2u);
    EXPECT_FALSE(second->superview()) << "off the desktop";
}

} // namespace
