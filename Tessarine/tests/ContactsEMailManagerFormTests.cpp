// The E-Mails form opened from Forms → Contacts on a real SQLite file and the blob service program:
// which e-mails a search lists, mail files dropped from the desktop kept as e-mails, listed and
// opened, and the viewer a Shift double click opens.

#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Platform/Gui/Application/Application.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <fstream>
#include <set>

class ContactsEMailManagerForm : public ContactsBlobServiceFormTest {
protected:
    void SetUp() override
    {
        ContactsBlobServiceFormTest::SetUp();
        if (HasFatalFailure())
            return;
        form = openContactsForm("E-Mails", ContactsFormIdentifiers::emails);
        ASSERT_TRUE(form);
        formWindow = window;
        emails = listOf("Contacts_EMail");
        categories = listOf("Contacts_FileCategory");
        ASSERT_TRUE(emails && categories);
        context = emails->dataSource()->editingContext();
    }

    // An e-mail of the current user, or of another.
    Ref<OVObject> storedMail(const char* name, OVObject* category, OVObject* owner = nullptr)
    {
        auto mail = insertObject(*context, "Contacts_EMail", {{"name", text(name)}, {"extension", text("eml")}});
        if (category)
            mail->takeValueForKey(category, *text("category"));
        if (owner)
            mail->takeValueForKey(owner, *text("owner"));
        return mail;
    }

    std::vector<std::string> listedNames() const
    {
        std::vector<std::string> names;
        for (const auto& each : emails->displayedObjects())
            names.push_back(valueText(static_cast<OVObject*>(each.get()), "name"));
        std::sort(names.begin(), names.end());
        return names;
    }

    std::set<std::string> visibleTitles() const
    {
        std::set<std::string> titles;
        for (const Ref<Window>& each : Application::sharedApplication().windows())
            if (each->isVisible())
                titles.insert(each->title()->utf8());
        return titles;
    }

    // The point of the e-mail table's first row, from the content's top left.
    std::pair<double, double> firstRowOfMails() const
    {
        for (FormTableView* table : viewsIn<FormTableView>(*formWindow))
            if (table->displayGroup() == emails) {
                const Rect inWindow = table->convertRectToView(table->bounds(), nullptr);
                const double top = formWindow->contentView()->bounds().size.height - (inWindow.origin.y + inWindow.size.height);
                return {inWindow.origin.x + 40, top + 30};
            }
        ADD_FAILURE() << "no table of e-mails";
        return {0, 0};
    }

    FBMarkupController* form = nullptr;
    Window* formWindow = nullptr;
    OVDisplayGroup* emails = nullptr;
    OVDisplayGroup* categories = nullptr;
    OVEditingContext* context = nullptr;
};

// The search narrows by the selected category, by "My e-mails only" (on when the form opens) and
// by the name, where "%" is a character like any other.
TEST_F(ContactsEMailManagerForm, TheSearchNarrowsByCategoryOwnerAndName)
{
    auto offers = insertObject(*context, "Contacts_FileCategory", {{"denotation", text("Offers")}});
    auto clerk = insertObject(*context, "_User_", {{"username", text("CLERK")}});
    storedMail("offer 50% off", offers.get());
    storedMail("offer 50 days", offers.get());
    storedMail("minutes", nullptr);
    storedMail("their offer", offers.get(), clerk.get());
    context->saveChanges();
    categories->fetch();

    struct Case {
        const char* name;
        bool category;
        bool mineOnly;
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases {
        {"", false, true, {"minutes", "offer 50 days", "offer 50% off"}},
        {"", false, false, {"minutes", "offer 50 days", "offer 50% off", "their offer"}},
        {"", true, true, {"offer 50 days", "offer 50% off"}},
        {"", true, false, {"offer 50 days", "offer 50% off", "their offer"}},
        {"50%", false, true, {"offer 50% off"}},
        {"%", false, false, {"offer 50% off"}},
        {"OFFER", true, false, {"offer 50 days", "offer 50% off", "their offer"}},
        {"nothing", false, false, {}},
    };
    Button* mine = buttonIn(*window, "My e-mails only");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->state(), OnState) << "on when the form opens";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.category ? " in Offers" : "") + (c.mineOnly ? " mine" : ""));
        fieldLabelled("Search:")->setStringValue(*text(c.name));
        mine->setState(c.mineOnly ? OnState : OffState);
        if (c.category)
            categories->selectObject(offers.get());
        else
            categories->clearSelection();
        click("Search");
        EXPECT_EQ(listedNames(), c.listed);
    }
}

// Mail files dropped on the list become e-mails: listed, each opened in its viewer, their
// addresses read from the mail and their contents in the blob service. A file that is no mail
// file is left alone. A Shift double click on a listed e-mail opens its viewer again.
TEST_F(ContactsEMailManagerForm, DroppedMailFilesAreKeptListedAndOpenedAndAShiftDoubleClickOpensTheViewer)
{
    const std::string mailText = "Message-ID: <4711@example.org>\r\nFrom: Anna Berger <anna@example.org>\r\n"
                                 "To: office@example.org\r\nSubject: Offer\r\nDate: Tue, 15 Dec 2026 10:00:00 +0000\r\n\r\nHello\r\n";
    const std::string mailPath = scratch("offer.eml");
    std::ofstream(mailPath, std::ios::binary) << mailText;
    const std::string otherPath = scratch("notes.txt");
    std::ofstream(otherPath, std::ios::binary) << "no mail";
    click("Search");
    const auto before = visibleTitles();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(mailPath)), QUrl::fromLocalFile(QString::fromStdString(otherPath))});
    const auto [x, y] = firstRowOfMails();
    deliverDrop(*formWindow, x, y, &data, Qt::CopyAction);
    endOfEvent();

    ASSERT_EQ(listedNames(), (std::vector<std::string> {"offer"}));
    auto* mail = static_cast<OVObject*>(emails->displayedObjects().objectAtIndex(0));
    EXPECT_EQ(valueText(mail, "from"), "anna@example.org");
    EXPECT_EQ(valueText(mail, "to"), "office@example.org");
    EXPECT_EQ(valueText(mail, "messageID"), "<4711@example.org>");
    auto opened = visibleTitles();
    EXPECT_EQ(opened.size(), before.size() + 1) << "the new e-mail's viewer";
    click("Save");
    Ref<Number> key = as<Number>(mail->primaryKey());
    ASSERT_TRUE(key);
    Ref<Data> contents = client->getContentsWithFileId(*key, *text("ROOT"));
    ASSERT_TRUE(contents) << "the blob service holds the mail";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(contents->bytes()), contents->length()), mailText);

    // The viewer closed, a Shift double click on the row opens it again.
    for (const Ref<Window>& each : Application::sharedApplication().windows())
        if (each->isVisible() && !before.contains(each->title()->utf8()))
            each->close();
    endOfEvent();
    ASSERT_EQ(visibleTitles(), before);
    window = formWindow;
    postMousePress(*formWindow, 5, 5);
    postMouseRelease(*formWindow, 5, 5);
    for (int i = 0; i < 2; ++i) {
        postMousePress(*formWindow, x, y, Qt::LeftButton, Qt::ShiftModifier);
        postMouseRelease(*formWindow, x, y, Qt::LeftButton, Qt::ShiftModifier);
    }
    deliverPostedInput();
    endOfEvent();
    EXPECT_EQ(visibleTitles(), opened);
}
