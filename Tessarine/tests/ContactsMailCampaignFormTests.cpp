// The E-Mail Campaigns form opened from Forms → Contacts: a campaign made, its recipients found
// and added, files dropped as attachments, sent through the mail service program to the mail sink,
// refused a second time, made sendable again and deleted.

#include "Baserik/tests/MailSink.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Text/TextView.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Contact.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

#include <fstream>

// Drives the form as a user would, through typed text, clicks and dropped files, and checks the
// lists, the messages, the mails received and the database file. The members are built before
// SetUp runs, so the mail service and the defaults are in place when the form opens. SetUp then
// sorts the form's four tables by position and saves three persons with addresses. The helpers and
// the test reach the tables by index, so they depend on that order. The test is one sequence in
// which each step works on the campaign the earlier ones left.
class ContactsMailCampaignForm : public ContactsFormTest {
protected:
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        ASSERT_GT(sink.port(), 0);
        ASSERT_GT(service.port(), 0);
        form = openContactsForm("E-Mail Campaigns", ContactsFormIdentifiers::emailCampaigns);
        ASSERT_TRUE(form);
        tables = viewsIn<FormTableView>(*window);
        ASSERT_EQ(tables.size(), 4u);
        // Top to bottom, left to right: campaigns, attachments, contacts found, recipients.
        std::sort(tables.begin(), tables.end(), [&](FormTableView* one, FormTableView* other) {
            // Both frames are converted to window coordinates, because bounds of different tables
            // can't be compared. There y grows upwards, so the larger y comes first; x decides
            // only when both y values are exactly equal.
            Rect a = one->convertRectToView(one->bounds(), nullptr);
            Rect b = other->convertRectToView(other->bounds(), nullptr);
            return a.origin.y != b.origin.y ? a.origin.y > b.origin.y : a.origin.x < b.origin.x;
        });
        // Index 0 means the campaigns only once the tables are sorted. One context takes all the
        // inserts, and the single save below writes them.
        OVEditingContext& context = *tables[0]->displayGroup()->dataSource()->editingContext();
        // The kind number 2 is the same one each address is filed under below.
        insertObject(context, "Contacts_TelecommunicationKind", {{"name", text("E-Mail")}, {"kind", Number::numberWithInt(2)}});
        for (auto [name, address] : {std::pair {"Berger, Anna", "anna@example.org"}, {"Bauer, Ben", "ben@example.org"}, {"Cordes, Clara", "clara@example.org"}}) {
            auto person = insertObject(context, "Contacts_Person", {{"name", text(name)}});
            Contacts_Contact::setAddressKindInContact(text(address).get(), 2, *person);
        }
        context.saveChanges();
    }

    OVDisplayGroup& group(int table) { return *tables[table]->displayGroup(); }

    // Leaves the text in the field without pressing Return; callers do that themselves. The posted
    // input has to be delivered before the next step can count on it. A missing field ends only
    // this helper, not the test calling it.
    void type(const char* label, const char* typed)
    {
        TextField* field = fieldLabelled(label);
        ASSERT_TRUE(field) << label;
        window->makeFirstResponder(field);
        postText(*window, QString::fromUtf8(typed));
        deliverPostedInput();
    }

    void dropFiles(const std::vector<std::string>& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
        data.setUrls(urls);
        FormTableView& table = *tables[1];
        const Rect inWindow = table.convertRectToView(table.bounds(), nullptr);
        // The window measures y from the bottom, the drop from the top. With a content height of
        // 600 and a table at y 300, 100 high, top is 600 - 400 = 200, and the drop lands at 230,
        // inside the table.
        const double top = window->contentView()->bounds().size.height - (inWindow.origin.y + inWindow.size.height);
        deliverDrop(*window, inWindow.origin.x + 40, top + 30, &data, Qt::CopyAction);
        endOfEvent();
    }

    std::string written(const char* name, size_t length)
    {
        std::string path = scratch(name);
        // The temporary stream closes at the end of the statement, so the file has its full length
        // before its path is returned.
        std::ofstream(path, std::ios::binary) << std::string(length, 'x');
        return path;
    }

    // Declaration order matters here: the service needs the sink's address, and the port default
    // needs the service's port.
    MailSink sink;
    ServiceProcess service {MAIL_SERVICE_PROGRAM, {"--smtp", sink.address()}};
    ScopedUserDefault host {"MailService_Host", "127.0.0.1"_s};
    ScopedUserDefault port {"MailService_Port", Number::numberWithInt(service.port())};
    ScopedUserDefault sender {"EmailCampaign_From", "office@example.org"_s};
    // The test's 1001 byte file is one byte over this limit.
    ScopedUserDefault limit {"EmailCampaign_AttachmentLimit", Number::numberWithInt(1000)};
    FBMarkupController* form = nullptr;
    std::vector<FormTableView*> tables;
};

TEST_F(ContactsMailCampaignForm, ACampaignIsMadeSentOnceMadeSendableAgainAndDeleted)
{
    collectMessages();
    EXPECT_EQ(fieldLabelled("Sender:")->stringValue()->utf8(), "office@example.org");
    click("New");
    type("Subject:", "Hi");
    pressKey(*window, Qt::Key_Return);
    auto texts = viewsIn<TextView>(*window);
    ASSERT_EQ(texts.size(), 1u);
    window->makeFirstResponder(texts[0]);
    texts[0]->insertText(*text("Dear <name>"));

    // Files dropped on the attachments: the empty and the too large one are not added.
    dropFiles({written("offer.pdf", 200), written("empty.txt", 0), written("huge.bin", 1001)});
    EXPECT_EQ(namesOf(group(1).allObjects()), (std::vector<std::string> {"offer.pdf"}));
    // Comparing the whole list also shows that the empty file is left out without a message.
    EXPECT_EQ(messages, (std::vector<std::string> {"The file huge.bin is larger than attachments may be and was not added."}));
    messages.clear();

    type("Find:", "Be");
    pressKey(*window, Qt::Key_Return);
    auto found = namesOf(group(2).allObjects());
    // Sorted because the order of the hits is not part of what is checked.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string> {"Bauer, Ben", "Berger, Anna"}));
    group(2).setSelectionIndexes(*Array::withObjects({Number::numberWithInt(0), Number::numberWithInt(1)}));
    click("Add");
    auto chosen = namesOf(group(3).allObjects());
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(chosen, (std::vector<std::string> {"Bauer, Ben", "Berger, Anna"}));
    click("Save");

    // Two characters of subject are refused; three go.
    const unsigned long beeps = Application::beepCount();
    click("Send");
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_EQ(messages, (std::vector<std::string> {"Please specify a sender!"}));
    type("Subject:", "Hi!");
    pressKey(*window, Qt::Key_Return);
    click("Send");
    auto mails = sink.waitForMails(2);
    OVObject* made = as<OVObject>(group(0).selectedObject());
    ASSERT_EQ(mails.size(), 2u) << valueText(made, "subject");
    EXPECT_NE(valueText(made, "sendDate"), "(nil)");
    // Joined so that the mails may arrive in either order. Each body carries its own recipient's
    // name in place of <name>.
    std::string both = mailAsParsed(mails[0]) + mailAsParsed(mails[1]);
    EXPECT_NE(both.find("Body: 'Dear Berger, Anna'"), std::string::npos) << both;
    EXPECT_NE(both.find("Body: 'Dear Bauer, Ben'"), std::string::npos) << both;
    std::string offer;
    // The attachment is listed in hexadecimal: 200 times the letter x, which is 78.
    for (int byte = 0; byte < 200; ++byte)
        offer += "78";
    EXPECT_NE(both.find("Attachment: offer.pdf " + offer + "\n"), std::string::npos) << both;

    messages.clear();
    click("Send");
    EXPECT_EQ(messages, (std::vector<std::string> {"This campaign has been sent already. Reset its send date to send it again."}));
    click("Reset Send Date");
    click("Save");
    // The inner query yields the class number rather than a count, and the number names the table:
    // class 57 would be stored in C57.
    const std::string campaigns = "SELECT COUNT(*) FROM C" + std::to_string(countInFile("SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'EmailCampaign'"));
    EXPECT_EQ(countInFile(campaigns.c_str()), 1);
    EXPECT_EQ(deleteAnsweringYes().empty(), false);
    // The row is counted again only after this save, which carries the deletion to the database
    // file.
    click("Save");
    EXPECT_EQ(countInFile(campaigns.c_str()), 0);
}
