// The container of a company's viewer, opened from Forms → Contacts → Companies on a real SQLite
// file and the blob service program: files and mail files dropped from the desktop, objects and
// links dropped from other forms and mails a mail program delivered later become links of the
// company, new files and e-mails open in their viewers, and a double click opens what a link leads
// to (a stored file through the blob manager, anything else in its viewer).

#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Quarivo/FormViews/FormContainerView.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"
#include "Tessarine/tests/HookedControllersSupport.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

#include <fstream>

namespace {

std::string mailWithIdentifier(const char* identifier, const char* subject)
{
    std::string headers = identifier ? std::string("Message-ID: <") + identifier + ">\r\n" : std::string();
    return headers + "From: Anna Berger <anna@example.org>\r\nTo: office@example.org\r\nSubject: " + subject + "\r\n\r\nHello\r\n";
}

} // namespace

class ContactsContainer : public ContactsBlobServiceFormTest {
protected:
    void SetUp() override
    {
        ContactsBlobServiceFormTest::SetUp();
        if (HasFatalFailure())
            return;
        companies = openContactsForm("Companies", ContactsFormIdentifiers::companies);
        ASSERT_TRUE(companies);
        companiesWindow = window;
        context = listOf("Contacts_Company")->dataSource()->editingContext();
        company = insertObject(*context, "Contacts_Company", {{"name", text("Oberhausen GmbH")}});
        other = insertObject(*context, "Contacts_Company", {{"name", text("Zweite AG")}});
        person = insertObject(*context, "Contacts_Person", {{"name", text("Berger")}});
        context->saveChanges();
        viewer = as<FBMarkupController>(companies->openViewerForObject(company.get(), nullptr, false));
        endOfEvent();
        ASSERT_TRUE(viewer && viewer->mainWin());
        viewerWindow = viewer->mainWin();
        // The container is the viewer's third page, "Files".
        for (TabView* tabs : viewsIn<TabView>(*viewerWindow))
            tabs->selectTabViewItemAtIndex(2);
        endOfEvent();
        std::vector<FormContainerView*> containers;
        for (FormContainerView* shown : viewsIn<FormContainerView>(*viewerWindow))
            if (!shown->isHiddenOrHasHiddenAncestor())
                containers.push_back(shown);
        ASSERT_EQ(containers.size(), 1u) << "the viewer's container of links on the page shown";
        container = containers.front();
        links = container->displayGroup();
        ASSERT_TRUE(links);
        handler = container->dragAndDropHandler();
        ASSERT_TRUE(handler && std::string(handler->className()) == "Contacts_ContainerController") << "the form's controller takes the drops";
        viewerContext = links->dataSource()->editingContext();
    }

    // What the company's links lead to, by their string representation, in the list's order.
    std::vector<std::string> linked() const
    {
        std::vector<std::string> names;
        for (const Ref<Object>& link : links->allObjects())
            names.push_back(textOfValue(link->valueForKeyPath(*text("backTo_TXObject_destinations.stringRepresentation")).get()));
        return names;
    }

    // The titles of the visible windows that were not there before, in the order they came.
    std::vector<std::string> newWindows(const std::vector<Window*>& before) const
    {
        std::vector<std::string> titles;
        for (const Ref<Window>& each : Application::sharedApplication().windows())
            if (each->isVisible() && std::find(before.begin(), before.end(), each.get()) == before.end())
                titles.push_back(each->title()->utf8());
        return titles;
    }

    std::vector<Window*> visibleWindows() const
    {
        std::vector<Window*> windows;
        for (const Ref<Window>& each : Application::sharedApplication().windows())
            if (each->isVisible())
                windows.push_back(each.get());
        return windows;
    }

    void dropOnContainer(const QMimeData& data)
    {
        const Rect inWindow = container->convertRectToView(container->visibleRect(), nullptr);
        const double top = viewerWindow->contentView()->bounds().size.height - (inWindow.origin.y + inWindow.size.height);
        deliverDrop(*viewerWindow, inWindow.origin.x + inWindow.size.width - 10, top + inWindow.size.height - 10, &data, Qt::CopyAction);
        endOfEvent();
    }

    void dropPaths(const std::vector<std::string>& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls.append(QUrl::fromLocalFile(QString::fromStdString(path)));
        data.setUrls(urls);
        dropOnContainer(data);
    }

    // Objects as another form of this program drags them.
    void dropObjects(std::initializer_list<OVObject*> objects) { dropOnContainer(*objectsDraggedFrom(*viewerWindow->contentView(), objects)); }

    // The link selected and double-clicked, as the container's item views send it.
    void doubleClickLink(size_t index)
    {
        links->selectObject(links->allObjects().objectAtIndex(index));
        auto* target = dynamic_cast<FBContainerViewDoubleClickTarget*>(container->target());
        ASSERT_TRUE(target) << "the container's double click target";
        target->performDoubleActionsWithFlags(Number::numberWithUnsignedLongLong(0).get());
        endOfEvent();
    }

    std::string writeScratch(const char* name, const std::string& contents)
    {
        const std::string path = scratch(name);
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    FBMarkupController* companies = nullptr;
    FBMarkupController* viewer = nullptr;
    Window* companiesWindow = nullptr;
    Window* viewerWindow = nullptr;
    OVEditingContext* context = nullptr;
    OVEditingContext* viewerContext = nullptr;
    Ref<OVObject> company;
    Ref<OVObject> other;
    Ref<OVObject> person;
    FormContainerView* container = nullptr;
    OVDisplayGroup* links = nullptr;
    Object* handler = nullptr;
};

// Three files dropped from the desktop become three files, three links and three viewers, in the
// order of the dropped names; a mail file among them becomes an e-mail, one without a message
// identifier nothing. The save keeps the links and the contents lie in the blob service.
TEST_F(ContactsContainer, DroppedFilesAndMailFilesBecomeLinkedFilesOpenedInOrder)
{
    const auto before = visibleWindows();
    dropPaths({writeScratch("offer.pdf", "offer"), writeScratch("agenda.txt", "agenda"), writeScratch("budget.ods", "budget"),
        writeScratch("hello.eml", mailWithIdentifier("hello@example.org", "Hello")), writeScratch("nameless.eml", mailWithIdentifier(nullptr, "None"))});

    EXPECT_EQ(linked(), (std::vector<std::string> {"offer.pdf", "agenda.txt", "budget.ods", "hello.eml"}));
    EXPECT_EQ(newWindows(before).size(), 4u) << "a viewer for each new file and e-mail";
    click("Save");
    window = viewerWindow;
    click("Save");
    EXPECT_FALSE(viewerContext->hasChanges());
    // The stored links lead from the company: the database asked from another form's context.
    auto fromCompany = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*text("TXRelation"),
        OVKeyValueQualifier::qualifierWithKey(*text("backToTXObjectsourcesId"), Selector("isEqualTo:"), company->primaryKey()), nullptr));
    ASSERT_TRUE(fromCompany);
    EXPECT_EQ(fromCompany->count(), 4u);
    auto* offer = as<OVObject>(nilForNull(links->allObjects().objectAtIndex(0)->valueForKey(*text("backTo_TXObject_destinations"))).get());
    ASSERT_TRUE(offer);
    EXPECT_EQ(storedContents(*offer), "offer");
    auto* mail = as<OVObject>(nilForNull(links->allObjects().objectAtIndex(3)->valueForKey(*text("backTo_TXObject_destinations"))).get());
    ASSERT_TRUE(mail && mail->isKindOfEntityNamed(*text("Contacts_EMail")));
    EXPECT_EQ(textOfValue(mail->valueForKey(*text("messageID")).get()), "<hello@example.org>");
}

// A person dropped from another form is linked; a link dropped from another container links what
// it leads to, not the link; what is linked already is not linked twice.
TEST_F(ContactsContainer, DroppedObjectsAreLinkedAndADroppedLinkLinksItsDestination)
{
    auto file = insertObject(*viewerContext, "Contacts_File", {{"name", text("contract")}, {"extension", text("pdf")}});
    auto* otherInViewer = as<OVObject>(viewerContext->objectForObjectID(*other->objectID()).get());
    ASSERT_TRUE(otherInViewer);
    ASSERT_TRUE(otherInViewer->linkObject(*file, nullptr));
    viewerContext->saveChanges();
    auto* otherLink = as<OVObject>(as<Array>(otherInViewer->relations().get())->objectAtIndex(0));

    dropObjects({person.get(), otherLink});
    EXPECT_EQ(linked(), (std::vector<std::string> {"Berger", "contract.pdf"}));
    dropObjects({person.get()});
    EXPECT_EQ(linked(), (std::vector<std::string> {"Berger", "contract.pdf"})) << "linked already";
    window = viewerWindow;
    click("Save");
    EXPECT_FALSE(viewerContext->hasChanges());
}

// An object the company is linked with already, say on its Links page and not saved yet, dropped
// on the container is not linked a second time (the link table takes each pair once).
TEST_F(ContactsContainer, AnObjectLinkedOnAnotherPageIsNotLinkedAgain)
{
    auto* companyInViewer = as<OVObject>(viewerContext->objectForObjectID(*company->objectID()).get());
    auto* personInViewer = as<OVObject>(viewerContext->objectForObjectID(*person->objectID()).get());
    ASSERT_TRUE(companyInViewer && personInViewer);
    ASSERT_TRUE(companyInViewer->linkObject(*personInViewer, nullptr));

    dropObjects({person.get()});
    window = viewerWindow;
    click("Save");
    EXPECT_FALSE(viewerContext->hasChanges()) << "the save went through";
    EXPECT_EQ(as<Array>(companyInViewer->relations().get())->count(), 1u);
}

// A business module's container (the tests' plug-in, loaded after the contacts plug-in) gives the
// files dropped on it the rights of its hook and leaves their folder alone, as its base does.
TEST_F(ContactsContainer, FilesDroppedOnAModulesContainerGetTheRightsOfItsHook)
{
    insertObject(*viewerContext, "Contacts_FileFolder", {{"name", text(hookedFolderName)}});
    Ref<Object> hooked = hookedController("Hooked_ContainerController", *viewer,
        {{"relationDisplayGroup", links}, {"ownerDisplayGroup", viewer->anchorDisplayGroup()}, {"view", container}});
    ASSERT_TRUE(hooked);
    ASSERT_EQ(container->dragAndDropHandler(), hooked.get());

    dropPaths({writeScratch("offer.pdf", "offer"), writeScratch("agenda.txt", "agenda")});
    EXPECT_EQ(linked(), (std::vector<std::string> {"offer.pdf", "agenda.txt"}));
    window = viewerWindow;
    click("Save");
    EXPECT_FALSE(viewerContext->hasChanges());
    const auto fileTable = rowsInFile(*databaseFile(), "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'File'").at(0).at(0);
    const auto folderColumn = rowsInFile(*databaseFile(), "SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = 'Contacts.FileFolder.files'").at(0).at(0);
    const std::string expected = std::to_string(hookedContainerPrivileges) + "|none";
    EXPECT_EQ(rowsInFile(*databaseFile(), ("SELECT O.PRIVILEGES || '|' || IFNULL(F." + folderColumn + ", 'none') FROM " + fileTable
                                               + " F JOIN TXOBJECT O ON O.TXOBJECTID = F.TXOBJECTID").c_str()),
        (std::vector<std::vector<std::string>> {{expected}, {expected}}));
}

// Mails a mail program delivers after the drop reach the container's own view only; one without a
// message identifier is neither stored nor linked.
TEST_F(ContactsContainer, DeliveredMailsAreLinkedOnlyForTheOwnView)
{
    auto mails = MutableDictionary::dictionary();
    mails->setObjectForKey(Data::withString(mailWithIdentifier(nullptr, "None")).get(), *String::withUTF8(scratch("nameless.eml")));
    mails->setObjectForKey(Data::withString(mailWithIdentifier("offer@example.org", "Offer")).get(), *String::withUTF8(scratch("offer.eml")));

    const Selector receive("containerView:receiveDroppedMails:");
    auto elsewhere = make<FormContainerView>(makeRect(0, 0, 100, 100));
    handler->perform(receive, {Ref<Object>(elsewhere.get()), Ref<Object>(mails.get())});
    EXPECT_TRUE(linked().empty()) << "not this controller's view";
    handler->perform(receive, {Ref<Object>(container), Ref<Object>(mails.get())});
    EXPECT_EQ(linked(), (std::vector<std::string> {"offer.eml"}));
}

// A double click on a link to a file opens the file through the blob manager (a local copy handed
// to the desktop); on a link to a person, the person's viewer.
TEST_F(ContactsContainer, ADoubleClickOpensALinkedFileOrTheLinkedObjectsViewer)
{
    RecordingDesktop desktop;
    dropPaths({writeScratch("minutes.txt", "minutes")});
    dropObjects({person.get()});
    window = viewerWindow;
    click("Save");
    ASSERT_EQ(linked(), (std::vector<std::string> {"minutes.txt", "Berger"}));
    for (Window* each : visibleWindows())
        if (each != viewerWindow && each != companiesWindow)
            each->close();
    endOfEvent();

    const auto before = visibleWindows();
    doubleClickLink(0);
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_TRUE(desktop.opened.front().ends_with("/minutes.txt"));
    std::ifstream copy(desktop.opened.front());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "minutes");
    EXPECT_TRUE(newWindows(before).empty());

    doubleClickLink(1);
    EXPECT_EQ(newWindows(before).size(), 1u) << "the person's viewer";
    EXPECT_EQ(desktop.opened.size(), 1u);
}
