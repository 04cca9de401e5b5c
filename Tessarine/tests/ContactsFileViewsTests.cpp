// The two views of a folder's files, on a real SQLite file and the blob service program: the icon
// view of the folder viewer (opened from Forms → Files → Files) and the table of the depot form
// (Forms → Files → File Depot). Files dropped from the desktop and mail files become stored files of
// the folder, each opened in its viewer, in the order dropped; stored files dragged from other
// forms join the folder (leaving their former one), other objects do not; mails a mail program
// delivers become e-mails of the folder; a Shift double click on the table opens the file's viewer.

#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Quarivo/FormViews/FormContainerView.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <fstream>

class ContactsFileViews : public ContactsBlobServiceFormTest {
protected:
    void SetUp() override
    {
        ContactsBlobServiceFormTest::SetUp();
        if (HasFatalFailure())
            return;
        files = openContactsForm("Files", ContactsFormIdentifiers::files, "Files");
        ASSERT_TRUE(files);
        filesWindow = window;
        context = listOf("Contacts_File")->dataSource()->editingContext();
        board = insertObject(*context, "Contacts_FileFolder", {{"name", text("Board")}});
        archive = insertObject(*context, "Contacts_FileFolder", {{"name", text("Archive")}});
        old = insertObject(*context, "Contacts_File", {{"name", text("old")}, {"extension", text("txt")}});
        moved = insertObject(*context, "Contacts_File", {{"name", text("moved")}, {"extension", text("txt")}});
        company = insertObject(*context, "Contacts_Company", {{"name", text("Oberhausen GmbH")}});
        board->addObjectToBothSidesOfRelationshipWithKey(old.get(), *text("files"));
        archive->addObjectToBothSidesOfRelationshipWithKey(moved.get(), *text("files"));
        context->saveChanges();
    }

    // The folder's viewer, opened by the Files form, and its icon view.
    void openFolderViewer(OVObject& folder)
    {
        auto* viewer = as<FBMarkupController>(files->openViewerForObject(&folder, nullptr, false));
        endOfEvent();
        ASSERT_TRUE(viewer && viewer->mainWin());
        window = viewer->mainWin();
        auto containers = viewsIn<FormContainerView>(*window);
        ASSERT_EQ(containers.size(), 1u) << "the folder's files as icons";
        container = containers.front();
        ASSERT_TRUE(container->dragAndDropHandler() && std::string(container->dragAndDropHandler()->className()) == "Contacts_FilesIconController");
    }

    // The names of the folder's files as the database answers, sorted.
    std::vector<std::string> storedFilesOf(OVObject& folder)
    {
        auto stored = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*text("Contacts_File"),
            OVKeyValueQualifier::qualifierWithKey(*text("backToFileFolderfilesId"), Selector("isEqualTo:"), folder.primaryKey()), nullptr));
        std::vector<std::string> names = stored ? filenamesOf(*stored) : std::vector<std::string> {"(refused)"};
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::vector<std::string> filenamesOf(const Array& objects)
    {
        std::vector<std::string> names;
        for (const Ref<Object>& each : objects)
            names.push_back(textOfValue(each->valueForKey(*text("filename")).get()));
        return names;
    }

    std::vector<std::string> newWindowTitles(const std::vector<Window*>& before) const
    {
        std::vector<std::string> titles;
        for (Window* each : visibleWindowsNow())
            if (std::find(before.begin(), before.end(), each) == before.end())
                titles.push_back(each->title()->utf8());
        return titles;
    }

    void dropOn(View& view, const QMimeData& data)
    {
        Window& target = *view.window();
        const Rect inWindow = view.convertRectToView(view.visibleRect(), nullptr);
        const double top = target.contentView()->bounds().size.height - (inWindow.origin.y + inWindow.size.height);
        deliverDrop(target, inWindow.origin.x + 30, top + 30, &data, Qt::CopyAction);
        endOfEvent();
    }

    static void setPaths(QMimeData& data, const std::vector<std::string>& paths)
    {
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls.append(QUrl::fromLocalFile(QString::fromStdString(path)));
        data.setUrls(urls);
    }

    FBMarkupController* files = nullptr;
    Window* filesWindow = nullptr;
    OVEditingContext* context = nullptr;
    Ref<OVObject> board;
    Ref<OVObject> archive;
    Ref<OVObject> old;
    Ref<OVObject> moved;
    Ref<OVObject> company;
    FormContainerView* container = nullptr;
};

// Three files and two mail files dropped on the folder's icons: the three files and the mail with a
// message identifier join the folder in the order dropped, each opened in its viewer; the mail
// without one is nothing. The save stores them in the folder and their contents in the blob service.
TEST_F(ContactsFileViews, FilesDroppedOnTheIconsJoinTheFolderInOrderAndOpen)
{
    openFolderViewer(*board);
    OVDisplayGroup* shown = container->displayGroup();
    ASSERT_TRUE(shown);
    EXPECT_EQ(filenamesOf(shown->allObjects()), (std::vector<std::string> {"old.txt"}));
    const auto before = visibleWindowsNow();
    QMimeData data;
    setPaths(data, {scratchFileWith("offer.pdf", "offer"), scratchFileWith("agenda.txt", "agenda"), scratchFileWith("budget.ods", "budget"),
                       scratchFileWith("hello.eml", mailFileText("hello@example.org", "Offer")), scratchFileWith("nameless.eml", mailFileText(nullptr, "Offer"))});
    dropOn(*container, data);

    EXPECT_EQ(filenamesOf(shown->allObjects()), (std::vector<std::string> {"old.txt", "offer.pdf", "agenda.txt", "budget.ods", "hello.eml"}));
    EXPECT_EQ(newWindowTitles(before).size(), 4u) << "a viewer for each new file and e-mail";
    click("Save");
    EXPECT_EQ(storedFilesOf(*board), (std::vector<std::string> {"agenda.txt", "budget.ods", "hello.eml", "offer.pdf", "old.txt"}));
    auto* offer = as<OVObject>(shown->allObjects().objectAtIndex(1));
    EXPECT_EQ(storedContents(*offer), "offer");
    auto* mail = as<OVObject>(shown->allObjects().objectAtIndex(4));
    ASSERT_TRUE(mail->isKindOfEntityNamed(*text("Contacts_EMail")));
    EXPECT_EQ(textOfValue(mail->valueForKey(*text("messageID")).get()), "<hello@example.org>");
}

// A stored file dragged from another form leaves its folder for this one; a company dropped with it
// is left out, and a file listed already is not listed twice. Nothing opens.
TEST_F(ContactsFileViews, StoredFilesDraggedOnTheIconsMoveIntoTheFolderOtherObjectsDoNot)
{
    openFolderViewer(*board);
    OVDisplayGroup* shown = container->displayGroup();
    const auto before = visibleWindowsNow();
    dropOn(*container, *objectsDraggedFrom(*filesWindow->contentView(), {moved.get(), company.get(), old.get()}));

    EXPECT_EQ(filenamesOf(shown->allObjects()), (std::vector<std::string> {"old.txt", "moved.txt"}));
    EXPECT_TRUE(newWindowTitles(before).empty());
    click("Save");
    EXPECT_EQ(storedFilesOf(*board), (std::vector<std::string> {"moved.txt", "old.txt"}));
    EXPECT_TRUE(storedFilesOf(*archive).empty());
}

// Mails a mail program delivers after the drop become e-mails of the folder, opened; one without a
// message identifier is nothing.
TEST_F(ContactsFileViews, DeliveredMailsBecomeEMailsOfTheFolder)
{
    openFolderViewer(*board);
    auto mails = MutableDictionary::dictionary();
    mails->setObjectForKey(Data::withString(mailFileText(nullptr, "Offer")).get(), *String::withUTF8(scratch("nameless.eml")));
    mails->setObjectForKey(Data::withString(mailFileText("offer@example.org", "Offer")).get(), *String::withUTF8(scratch("offer.eml")));
    const auto before = visibleWindowsNow();
    container->dragAndDropHandler()->perform(Selector("containerView:receiveDroppedMails:"), {Ref<Object>(container), Ref<Object>(mails.get())});
    endOfEvent();

    EXPECT_EQ(filenamesOf(container->displayGroup()->allObjects()), (std::vector<std::string> {"old.txt", "offer.eml"}));
    EXPECT_EQ(newWindowTitles(before).size(), 1u);
    click("Save");
    EXPECT_EQ(storedFilesOf(*board), (std::vector<std::string> {"offer.eml", "old.txt"}));
}

// The depot form's table of the selected folder's files takes dropped files into that folder and
// opens them; a Shift double click on a row opens the file's viewer.
TEST_F(ContactsFileViews, TheDepotTableTakesFilesIntoTheSelectedFolderAndOpensOnShiftDoubleClick)
{
    openContactsForm("File Depot", ContactsFormIdentifiers::fileDepot, "Files");
    Window* depotWindow = window;
    auto browsers = viewsIn<Browser>(*depotWindow);
    ASSERT_EQ(browsers.size(), 1u);
    Browser* browser = browsers.front();
    // The top folders by name: Archive, Board.
    browser->selectRowInColumn(1, 0);
    browser->sendAction(browser->action(), browser->target());
    endOfEvent();
    OVDisplayGroup* listed = listOf("Contacts_File");
    ASSERT_TRUE(listed);
    EXPECT_EQ(filenamesOf(listed->displayedObjects()), (std::vector<std::string> {"old.txt"}));
    FormTableView* table = nullptr;
    for (FormTableView* each : viewsIn<FormTableView>(*depotWindow))
        if (each->displayGroup() == listed)
            table = each;
    ASSERT_TRUE(table);

    const auto before = visibleWindowsNow();
    QMimeData data;
    setPaths(data, {scratchFileWith("minutes.txt", "minutes")});
    dropOn(*table, data);
    EXPECT_EQ(filenamesOf(listed->displayedObjects()), (std::vector<std::string> {"old.txt", "minutes.txt"}));
    EXPECT_EQ(newWindowTitles(before).size(), 1u) << "the new file's viewer";
    window = depotWindow;
    click("Save");
    EXPECT_EQ(storedFilesOf(*board), (std::vector<std::string> {"minutes.txt", "old.txt"}));

    for (Window* each : visibleWindowsNow())
        if (std::find(before.begin(), before.end(), each) == before.end())
            each->close();
    endOfEvent();
    ASSERT_TRUE(listed->selectObject(listed->displayedObjects().objectAtIndex(0)));
    const Rect inWindow = table->convertRectToView(table->bounds(), nullptr);
    const double top = depotWindow->contentView()->bounds().size.height - (inWindow.origin.y + inWindow.size.height);
    const double x = inWindow.origin.x + 40;
    const double y = top + 30;
    for (int i = 0; i < 2; ++i) {
        postMousePress(*depotWindow, x, y, Qt::LeftButton, Qt::ShiftModifier);
        postMouseRelease(*depotWindow, x, y, Qt::LeftButton, Qt::ShiftModifier);
    }
    deliverPostedInput();
    endOfEvent();
    EXPECT_EQ(newWindowTitles(before).size(), 1u) << "the viewer of the file in the first row";
}
