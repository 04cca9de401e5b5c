// What puts new items on the desktop or links objects through it: objects, files and promised
// mails dropped on the desktop view, the link gesture's relation panel, the class panel and the
// desktop's "PlugIn" menu.

#include "Quarivo/tests/DesktopTestSupport.h"
#include "Quarivo/tests/PromisedFilesTestSupport.h"

#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Appterra/Desktop/Tables/FBTableView.h"
#include "Quarivo/Desktop/EnterpriseObject.h"
#include "Quarivo/Desktop/FileItem.h"
#include "Quarivo/ObjectTools/CreateRelationController.h"

#include <QMimeData>
#include <QUrl>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string contentsOf(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

class DesktopDropTest : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        desktop->showMainWin();
        changes = std::make_unique<ObserverToken>(NotificationCenter::defaultCenter().observe(
            &ObjectBrowserViewDidChangeNotification, desktop->objectBrowserView(), [this](Notification&) { ++changeCount; }));
    }

    void TearDown() override
    {
        changes = nullptr;
        DesktopTest::TearDown();
    }

    ObjectBrowserView& view() const { return *desktop->objectBrowserView(); }

    static Ref<Pasteboard> pasteboardOf(const char* type, Ref<Object> propertyList)
    {
        static int counter = 0;
        auto pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8("DesktopDropTest" + std::to_string(++counter)));
        pasteboard->declareTypes(*Array::withObjects({String::withUTF8(type)}), nullptr);
        pasteboard->setPropertyList(propertyList.get(), *String::withUTF8(type));
        return pasteboard;
    }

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
        const Point inWindow = view().convertPointToView(point, nullptr);
        info->setLocations(inWindow, inWindow);
        if (!view().prepareForDragOperation(info.get()) || !view().performDragOperation(info.get()))
            return false;
        view().concludeDragOperation(info.get());
        view().draggingEnded(info.get());
        return true;
    }

    static Point centreOf(const ObjectBrowserItem& item)
    {
        const Rect anchor = item.anchorRect();
        return makePoint(anchor.origin.x + std::floor(anchor.size.width / 2), anchor.origin.y + std::floor(anchor.size.height / 2));
    }

    Ref<Object> source = make<Object>();
    int changeCount = 0;
    std::unique_ptr<ObserverToken> changes;
};

TEST_F(DesktopDropTest, ObjectsOfThisProcessBecomeItemsCentredOnTheDropPoint)
{
    ASSERT_TRUE(dropAt(*pasteboardOf("OVObjectsPboardType", idTextsOf({acme.get(), partner.get(), carl.get()})), makePoint(300, 200), source.get()));
    ASSERT_EQ(desktop->items().size(), 3u);
    for (const auto& item : desktop->items())
        EXPECT_EQ(centreOf(*item), makePoint(300, 200)) << "every item centred on the drop point";
    EXPECT_EQ(as<EnterpriseObject>(desktop->items()[2].get())->object().get(), carl.get());
    EXPECT_EQ(changeCount, 3) << "one change per item";
    EXPECT_EQ(desktop->dragLocation(), view().convertPointToView(makePoint(300, 200), nullptr));

    // A generic link row stands for the object it links to.
    ASSERT_TRUE(acme->linkObject(*carl));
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
    EXPECT_EQ(changeCount, 4);
}

// A store mapped into a local folder, so that dropped files are stored without a service.
class DesktopFileDropTest : public DesktopDropTest {
protected:
    void SetUp() override
    {
        DesktopDropTest::SetUp();
        std::ofstream(dropped.path->utf8() + "/minutes.txt") << "the minutes";
        std::ofstream(dropped.path->utf8() + "/plan.txt") << "the plan";
    }

    // The stored items, by name, with their contents.
    std::map<std::string, std::string> storedItems() const
    {
        std::map<std::string, std::string> items;
        for (const auto& entry : std::filesystem::directory_iterator(store.path->utf8()))
            items[entry.path().filename().string()] = contentsOf(entry.path());
        return items;
    }

    ScratchFolder dropped;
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
    const double top = desktop->mainWin()->contentView()->bounds().size.height - (inWindow.origin.y + inWindow.size.height);
    AlertAnswers answers;
    // The name asked for each file ("New File") is taken as offered.
    answers.answer({"OK", "OK"});
    const unsigned long beeps = Application::beepCount();
    ASSERT_NE(deliverDrop(*desktop->mainWin(), inWindow.origin.x + 400, top + 250, &data, Qt::CopyAction), Qt::IgnoreAction);
    EXPECT_TRUE(desktop->items().empty()) << "the files are stored on the next pass of the event loop";
    ASSERT_TRUE(runUntil([&] { return desktop->items().size() == 2; }));
    EXPECT_EQ(answers.shown, 2);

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
    EXPECT_EQ(std::filesystem::status(store.path->utf8() + "/" + expected.begin()->first).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(changeCount, 1) << "one change for all dropped files";
    // Files have no viewer form: each opens its file, which without the service fails with a beep.
    EXPECT_EQ(Application::beepCount(), beeps + 2);
}

TEST_F(DesktopFileDropTest, PromisedMailsBecomeStoredMailsOnceTheyArrived)
{
    auto mailSource = make<MailSource>();
    mailSource->promised = {"offer.eml"};
    auto info = make<DraggingInfo>(*promisePasteboard(true), mailSource.get(), DragOperationCopy, desktop->mainWin());
    const Point inWindow = view().convertPointToView(makePoint(200, 150), nullptr);
    info->setLocations(inWindow, inWindow);
    ASSERT_TRUE(view().performDragOperation(info.get()));
    ASSERT_TRUE(desktop->promiseManager());
    view().concludeDragOperation(info.get());
    EXPECT_TRUE(desktop->items().empty()) << "nothing before the mail arrived";
    mailSource->write("offer.eml", "From: Ann <ann@example.org>\nMessage-ID: <77@example.org>\nSubject: Offer\n\nHello\n");
    view().draggingEnded(info.get());
    ASSERT_TRUE(runUntil([&] { return desktop->promiseManager() == nullptr; }, 10));
    ASSERT_EQ(desktop->items().size(), 1u);
    Ref<OVObject> mail = as<EnterpriseObject>(desktop->items()[0].get())->object();
    EXPECT_EQ(textOfValue(mail->valueForKey("messageID"_key).get()), "<77@example.org>");
    EXPECT_EQ(textOfValue(mail->valueForKey("from"_key).get()), "ann@example.org");
    EXPECT_EQ(centreOf(*desktop->items()[0]), makePoint(200, 150));
    std::filesystem::remove_all(mailSource->folder->utf8());
}

} // namespace
