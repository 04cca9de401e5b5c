// The company viewer's pages on a real SQLite file and the blob service program: objects, files
// and mails dropped on its Links page become links of the company (read back with sqlite3), and
// contacts and localities dropped on its Localities page become places of its own.

#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Quarivo/tests/PanelsTestSupport.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"
#include "Tessarine/tests/HookedControllersSupport.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

#include <fstream>
#include <set>

class ContactsObjectLinks : public ContactsBlobServiceFormTest {
protected:
    void SetUp() override
    {
        ContactsBlobServiceFormTest::SetUp();
        if (HasFatalFailure())
            return;
        FBMarkupController* list = openContactsForm("Companies", "CONTACTS-COMPANIES");
        ASSERT_TRUE(list);
        OVDisplayGroup* companies = listOf("Contacts_Company");
        ASSERT_TRUE(companies);
        context = companies->dataSource()->editingContext();
        company = insertObject(*context, "Contacts_Company", {{"name", text("Holzhof")}});
        other = insertObject(*context, "Contacts_Company", {{"name", text("Sägewerk")}});
        context->saveChanges();
        viewer = as<FBMarkupController>(list->openViewerForObject(company.get(), nullptr, false));
        ASSERT_TRUE(viewer && viewer->mainWin());
        window = viewer->mainWin();
    }

    // Files dropped from the desktop on the middle of the table, each stored under the name the
    // name question offers.
    void dropFiles(FormTableView& table, const std::vector<std::string>& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
        data.setUrls(urls);
        const Rect inWindow = table.convertRectToView(table.bounds(), nullptr);
        const double top = window->contentView()->bounds().size.height - (inWindow.origin.y + inWindow.size.height);
        std::vector<std::unique_ptr<ModalAnswer>> answers;
        for (size_t each = 0; each < paths.size(); ++each)
            answers.push_back(std::make_unique<ModalAnswer>([] { GetObjectNameController::controller().stopModal(); }));
        deliverDrop(*window, inWindow.origin.x + 40, top + 30, &data, Qt::CopyAction);
        endOfEvent();
    }

    // The names of the objects the company's links lead to, as the table lists them.
    std::vector<std::string> linkedNames()
    {
        std::vector<std::string> names;
        for (const auto& link : tableOf("TXRelation")->displayGroup()->displayedObjects().elements())
            names.push_back(valueText(static_cast<OVObject*>(link.get()), "backTo_TXObject_destinations.stringRepresentation"));
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> linkedMailIDs()
    {
        std::vector<std::string> identifiers;
        for (const auto& link : tableOf("Contacts_ContactEmail")->displayGroup()->displayedObjects().elements())
            identifiers.push_back(valueText(static_cast<OVObject*>(link.get()), "email.messageID"));
        std::sort(identifiers.begin(), identifiers.end());
        return identifiers;
    }

    std::string mailFile(const char* name, const char* messageID)
    {
        const std::string path = scratch(name);
        std::ofstream(path, std::ios::binary) << "Message-ID: <" << messageID << ">\r\nFrom: Anna Berger <anna@example.org>\r\n"
                                              << "To: office@example.org\r\nSubject: Offer\r\n\r\nHello\r\n";
        return path;
    }

    // The links of the company as the file holds them: pairs of source and destination object ids.
    long long storedLinksOfCompany() const
    {
        return countInFile(("SELECT COUNT(*) FROM TXRELATION WHERE BACKTOTXOBJECTSOURCESID = " + valueText(company.get(), "txobjectId")).c_str());
    }

    size_t visibleWindows() const
    {
        size_t count = 0;
        for (const Ref<Window>& each : Application::sharedApplication().windows())
            count += each->isVisible() ? 1 : 0;
        return count;
    }

    OVEditingContext* context = nullptr;
    FBMarkupController* viewer = nullptr;
    Ref<OVObject> company;
    Ref<OVObject> other;
};

// An object dropped on the links is linked once; a dropped link stands for the object it leads
// to. The links are the company's in the file.
TEST_F(ContactsObjectLinks, DroppedObjectsAreLinkedOnceAndALinkStandsForItsDestination)
{
    showPage("Links");
    FormTableView* links = tableOf("TXRelation");
    ASSERT_TRUE(links);
    auto third = insertObject(*context, "Contacts_Company", {{"name", text("Forstamt")}});
    ASSERT_TRUE(other->linkObject(*third));
    context->saveChanges();
    auto* otherLink = as<OVObject>(as<Array>(other->relations())->lastObject());
    ASSERT_TRUE(otherLink);

    dropObjects(*links, {other.get()});
    dropObjects(*links, {otherLink, other.get()});
    EXPECT_EQ(linkedNames(), (std::vector<std::string> {"Forstamt", "Sägewerk"})) << "the link dropped links Forstamt, Sägewerk once";
    click("Save");
    EXPECT_EQ(storedLinksOfCompany(), 2);
}

// Mail files dropped on the e-mail table become mails linked to the company, a mail once; with a
// file of another kind among them no mail is made and the links take the files instead.
TEST_F(ContactsObjectLinks, MailFilesBecomeLinkedMailsOnlyWhenAllAreMailFiles)
{
    showPage("Links");
    FormTableView* mails = tableOf("Contacts_ContactEmail");
    ASSERT_TRUE(mails);
    const std::string offer = mailFile("offer.eml", "4711@example.org");
    const std::string upper = mailFile("ORDER.EML", "4712@example.org");
    const std::string notes = scratch("notes.txt");
    std::ofstream(notes, std::ios::binary) << "no mail";
    const size_t before = visibleWindows();

    dropFiles(*mails, {offer, upper});
    EXPECT_EQ(linkedMailIDs(), (std::vector<std::string> {"<4711@example.org>", "<4712@example.org>"}));
    EXPECT_EQ(visibleWindows(), before + 2) << "each new mail's viewer";
    EXPECT_TRUE(linkedNames().empty());

    // A mail object already linked makes no second link and reaches no other table.
    window = viewer->mainWin();
    auto* linked = as<OVObject>(mails->displayGroup()->displayedObjects().objectAtIndex(0));
    Ref<OVObject> mail(as<OVObject>(linked->valueForKey(*text("email")).get()));
    dropObjects(*mails, {mail.get()});
    EXPECT_EQ(linkedMailIDs().size(), 2u);
    EXPECT_TRUE(linkedNames().empty());

    const std::string third = mailFile("third.eml", "4713@example.org");
    dropFiles(*mails, {third, notes});
    EXPECT_EQ(linkedMailIDs().size(), 2u) << "no mail of a drop holding another file";
    EXPECT_EQ(linkedNames(), (std::vector<std::string> {"notes.txt", "third.eml"})) << "the links took both files";
    click("Save");
    // Mails are stored files: their rows are in the files' table.
    const auto files = rowsInFile(*databaseFile(), "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'File'").at(0).at(0);
    const auto messageID = rowsInFile(*databaseFile(), "SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = 'Contacts.EMail.messageID'").at(0).at(0);
    EXPECT_EQ(rowsInFile(*databaseFile(), ("SELECT " + messageID + " FROM " + files + " WHERE " + messageID + " IS NOT NULL ORDER BY 1").c_str()),
        (std::vector<std::vector<std::string>> {{"<4711@example.org>"}, {"<4712@example.org>"}, {"<4713@example.org>"}}));
    EXPECT_EQ(storedLinksOfCompany(), 2);
}

// A mail file above the size the setting allows is not read: the drop goes to the links.
TEST_F(ContactsObjectLinks, AMailFileAboveTheSettingsSizeIsNotRead)
{
    ScopedUserDefault limit {"MaximumLinkedMailSize", Number::numberWithInt(64)};
    showPage("Links");
    FormTableView* mails = tableOf("Contacts_ContactEmail");
    ASSERT_TRUE(mails);
    dropFiles(*mails, {mailFile("large.eml", "4714@example.org")});
    EXPECT_TRUE(linkedMailIDs().empty());
}

// A business module's links table (the tests' plug-in, loaded after the contacts plug-in) gives a
// file dropped on it alone its rights, folder and name; the file holds them once saved. Files
// dropped together keep their own names.
TEST_F(ContactsObjectLinks, AFileDroppedOnAModulesLinksGetsTheRightsFolderAndNameOfItsHooks)
{
    auto folder = insertObject(*context, "Contacts_FileFolder", {{"name", text(hookedFolderName)}});
    context->saveChanges();
    showPage("Links");
    FormTableView* links = tableOf("TXRelation");
    ASSERT_TRUE(links);
    Ref<Object> hooked = hookedController("Hooked_LinksController", *viewer,
        {{"relationDisplayGroup", links->displayGroup()}, {"ownerDisplayGroup", viewer->anchorDisplayGroup()}, {"view", links}});
    ASSERT_TRUE(hooked);
    ASSERT_EQ(links->dragAndDropHandler(), hooked.get());

    std::ofstream(scratch("offer.txt"), std::ios::binary) << "offer";
    std::ofstream(scratch("a.txt"), std::ios::binary) << "a";
    std::ofstream(scratch("b.txt"), std::ios::binary) << "b";
    dropFiles(*links, {scratch("offer.txt")});
    window = viewer->mainWin();
    dropFiles(*links, {scratch("a.txt"), scratch("b.txt")});
    window = viewer->mainWin();
    EXPECT_EQ(linkedNames(), (std::vector<std::string> {"a.txt", "b.txt", std::string(hookedFileName) + ".txt"}));
    click("Save");

    const auto fileTable = rowsInFile(*databaseFile(), "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'File'").at(0).at(0);
    const auto folderColumn = rowsInFile(*databaseFile(), "SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = 'Contacts.FileFolder.files'").at(0).at(0);
    const std::string expected = std::to_string(hookedLinksPrivileges) + "|" + valueText(folder.get(), "txobjectId");
    EXPECT_EQ(rowsInFile(*databaseFile(), ("SELECT IFNULL(O.PRIVILEGES, 'none') || '|' || IFNULL(F." + folderColumn + ", 'none') FROM " + fileTable + " F JOIN TXOBJECT O ON O.TXOBJECTID = F.TXOBJECTID")
                                               .c_str()),
        (std::vector<std::vector<std::string>> {{expected}, {expected}, {expected}}));
    EXPECT_EQ(storedLinksOfCompany(), 3);
}

// A contact or locality dropped on the Localities page becomes a place of the company with its
// name, address and position; anything else is ignored.
TEST_F(ContactsObjectLinks, DroppedContactsAndLocalitiesBecomePlacesOfTheCompany)
{
    auto yard = insertObject(*context, "Contacts_Locality", {{"name", text("Holzplatz")}});
    for (auto [owner, zip, city, street, x, y] : {std::tuple {other.get(), "79100", "Freiburg", "Am Wald 1", 7.85, 47.99},
             {yard.get(), "79200", "Breisach", "Rheinufer 3", 7.58, 48.03}}) {
        Ref<OVObject> location(as<OVObject>(owner->valueForKey(*text("location")).get()));
        if (!location) {
            location = insertObject(*context, "Contacts_Location");
            owner->takeValueForKey(location.get(), *text("location"));
        }
        location->takeValueForKey(text(zip).get(), *text("zip"));
        location->takeValueForKey(text(city).get(), *text("city"));
        location->takeValueForKey(text(street).get(), *text("street"));
        location->takeValueForKey(Number::numberWithDouble(x).get(), *text("x"));
        location->takeValueForKey(Number::numberWithDouble(y).get(), *text("y"));
    }
    auto country = insertObject(*context, "Contacts_Country", {{"name", text("Nirgendland")}});
    context->saveChanges();
    showPage("Localities");
    FormTableView* places = tableOf("Contacts_Locality");
    ASSERT_TRUE(places);

    dropObjects(*places, {other.get(), yard.get(), country.get()});
    click("Save");
    const auto table = rowsInFile(*databaseFile(), "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'Locality'").at(0).at(0);
    EXPECT_EQ(countInFile(("SELECT COUNT(*) FROM " + table).c_str()), 3) << "the yard and the two new places";
    std::vector<std::string> placed;
    for (const auto& each : places->displayGroup()->displayedObjects().elements()) {
        auto* locality = static_cast<OVObject*>(each.get());
        placed.push_back(valueText(locality, "name") + "|" + valueText(locality, "location.zip") + "|" + valueText(locality, "location.city") + "|"
            + valueText(locality, "location.street") + "|" + valueText(locality, "location.x") + "|" + valueText(locality, "location.y"));
    }
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, (std::vector<std::string> {"Holzplatz|79200|Breisach|Rheinufer 3|7.58|48.03", "Sägewerk|79100|Freiburg|Am Wald 1|7.85|47.99"}));
    context->invalidateAllObjects();
    auto* owned = as<Array>(company->valueForKey(*text("localities")).get());
    EXPECT_EQ(owned ? owned->count() : 0u, 2u) << "the new places are the company's, as stored";
}
