// The mail settings form opened from Forms → Contacts, reading and writing through the mail
// service program; and whose settings a user may manage.

#include "Baserik/tests/ServiceProcess.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Mailvane/MailService/SRSimpleSMTPController.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Text/TextView.h"
#include "TessarineBundle/Contacts/Logic/ContactsMailUsers.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Contact.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <gtest/gtest.h>

// The service is declared before the port default because that default reads its port. The
// pointers to the controls belong to the window open() found last, so after closing the form a
// test must call open() again before it uses them.
class ContactsMailSettingsForm : public ContactsFormTest {
protected:
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        ASSERT_GT(service->port(), 0);
    }

    // The ASSERT lines need a function returning void, and a failure in one of them leaves open()
    // but not the calling test.
    void open()
    {
        ASSERT_TRUE(openContactsForm("Mail Settings", ContactsFormIdentifiers::mailSettings));
        auto combos = viewsIn<ComboBox>(*window);
        ASSERT_EQ(combos.size(), 2u);
        // The first of the form's two combo boxes holds the user name. A change to the order of
        // the views would break this.
        userBox = combos[0];
        // fieldsIn also returns the combo boxes, so these are passed over to find the plain text
        // field for the forward address.
        for (TextField* field : fieldsIn(*window))
            if (!as<ComboBox>(field))
                forwardField = field;
        auto texts = viewsIn<TextView>(*window);
        ASSERT_EQ(texts.size(), 1u);
        response = texts[0];
        ASSERT_TRUE(forwardField);
    }

    // Sends the text as keyboard input to the focused field, so the form notices the edit and
    // marks the window. Tests empty a filled field first.
    void typeForward(const char* typed)
    {
        window->makeFirstResponder(forwardField);
        postText(*window, QString::fromUtf8(typed));
        deliverPostedInput();
    }

    std::string shown() const
    {
        return forwardField->stringValue()->utf8() + "|" + std::to_string(buttonIn(*window, "Keep a copy")->state()) + "|"
            + std::to_string(buttonIn(*window, "Automatic response")->state()) + "|" + response->string()->utf8();
    }

    // Asks the service directly and not the form, so it tells what was really stored.
    Ref<Dictionary> settingsOf(const char* user) { return SRSimpleSMTPController::controller().forwardDicForUser(*text(user)); }

    // Held by pointer, and started before the two defaults below, which lead the program to it.
    std::unique_ptr<ServiceProcess> service = std::make_unique<ServiceProcess>(MAIL_SERVICE_PROGRAM);
    ScopedUserDefault host {"MailService_Host", "127.0.0.1"_s};
    ScopedUserDefault port {"MailService_Port", Number::numberWithInt(service->port())};
    ComboBox* userBox = nullptr;
    TextField* forwardField = nullptr;
    TextView* response = nullptr;
};

// The logged-on user's settings are shown, edited, saved and shown again in the form opened anew.
TEST_F(ContactsMailSettingsForm, SavedSettingsAreShownWhenTheFormOpensAgain)
{
    // Stored under "root" and found by a form that shows "ROOT", so the case of the user name
    // makes no difference.
    SRSimpleSMTPController::controller().setForward("old@example.org"_s.get(), false, false, *"root"_s);
    open();
    EXPECT_EQ(userBox->stringValue()->utf8(), "ROOT");
    EXPECT_EQ(shown(), "old@example.org|0|0|");
    EXPECT_FALSE(window->isDocumentEdited());

    forwardField->setStringValue(*text(""));
    typeForward("anna.berger@example.org");
    EXPECT_TRUE(window->isDocumentEdited());
    click("Automatic response");
    // Nobody clicked this button; it follows the click on the automatic response.
    EXPECT_EQ(buttonIn(*window, "Keep a copy")->state(), OnState) << "the response switches keeping a copy on";
    window->makeFirstResponder(response);
    response->insertText(*text("Bis 3. Januar im Urlaub."));
    click("Save");
    EXPECT_FALSE(window->isDocumentEdited());
    auto stored = settingsOf("root");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(::isEqual(stored->objectForKey("forwardAddress"), text("anna.berger@example.org").get()));
    EXPECT_TRUE(::isEqual(stored->objectForKey("autoresponseMessage"), text("Bis 3. Januar im Urlaub.").get()));

    // Closing and opening anew makes the form read from the service again, so the next check
    // cannot pass on what the old controls still held.
    window->performClose(nullptr);
    endOfEvent();
    open();
    // The first 1 is the copy that was switched on along with the response, the second the
    // response itself.
    EXPECT_EQ(shown(), "anna.berger@example.org|1|1|Bis 3. Januar im Urlaub.");

    // Switched off again, keeping a copy goes off too, and with the address emptied it cannot be
    // switched on; an empty response is stored as none.
    click("Automatic response");
    EXPECT_EQ(buttonIn(*window, "Keep a copy")->state(), OffState);
    // One character is set and then deleted with a key, so the field becomes empty through typed
    // input, to which the form reacts by disabling the button.
    forwardField->setStringValue(*text("x"));
    window->makeFirstResponder(forwardField);
    pressKey(*window, Qt::Key_Backspace);
    EXPECT_FALSE(buttonIn(*window, "Keep a copy")->isEnabled());
    response->setString(*text(""));
    click("Save");
    // With no address, no copy and no response there is nothing left to keep: the service answers
    // with an empty dictionary, not with nil.
    EXPECT_EQ(settingsOf("root")->count(), 0u);
}

// With the mail service away the form beeps and says so, keeps what it showed, and a save leaves
// the window marked as edited; a name typed that the user may not manage is neither read nor saved.
TEST_F(ContactsMailSettingsForm, AnUnreachableServiceOrAForeignUserChangesNothing)
{
    // Ben has settings at the service, so a wrong read would show up in the field and a wrong save
    // would replace his address.
    SRSimpleSMTPController::controller().setForward("ben.private@example.org"_s.get(), false, false, *"ben"_s);
    open();
    collectMessages();
    typeForward("root@example.org");

    // The count runs on through the whole program, so only the difference from this value means
    // anything.
    unsigned long beeps = Application::beepCount();
    userBox->setStringValue(*text(""));
    window->makeFirstResponder(userBox);
    postText(*window, "BEN");
    deliverPostedInput();
    // Return confirms the typed name, and the form beeps instead of reading.
    pressKey(*window, Qt::Key_Return);
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_EQ(forwardField->stringValue()->utf8(), "root@example.org") << "nothing of ben's is read";
    click("Save");
    EXPECT_EQ(Application::beepCount(), beeps + 2);
    EXPECT_TRUE(::isEqual(settingsOf("ben")->objectForKey("forwardAddress"), text("ben.private@example.org").get())) << "nor written";
    EXPECT_TRUE(window->isDocumentEdited());

    // Back to a name that is allowed, so that from here on only the stopped service can be the
    // cause of a failure.
    userBox->setStringValue(*text("ROOT"));
    service->stop();
    beeps = Application::beepCount();
    click("Save");
    EXPECT_TRUE(window->isDocumentEdited()) << "a refused save keeps the mark";
    // Choosing the first name makes the form read that user's settings, which now fails.
    userBox->nativeChose(0);
    endOfEvent();
    // The save and the choice together beep once, and the one message collected is about showing
    // the settings.
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_EQ(messages, (std::vector<std::string> {"The mail service cannot be reached: the mail settings cannot be shown."}));
    // The failed read leaves the typed address in place and does not empty the field.
    EXPECT_EQ(forwardField->stringValue()->utf8(), "root@example.org");
}

// The pop-up offers the names the combo box offers; choosing one there puts it into the combo box
// and reads that user's settings.
TEST_F(ContactsMailSettingsForm, ThePopUpOffersTheSameUsersAndReadsTheChosenOnesSettings)
{
    SRSimpleSMTPController::controller().setForward("root.home@example.org"_s.get(), true, false, *"root"_s);
    open();
    auto popUps = viewsIn<PopUpButton>(*window);
    ASSERT_EQ(popUps.size(), 1u);
    PopUpButton& popUp = *popUps[0];
    std::vector<std::string> offered;
    for (const Ref<String>& title : popUp.itemTitles())
        offered.push_back(title->utf8());
    // Only the logged-on user is offered here.
    EXPECT_EQ(offered, (std::vector<std::string> {"ROOT"}));
    EXPECT_EQ(popUp.titleOfSelectedItem()->utf8(), "ROOT");

    // Both fields are emptied first, so the texts expected below can only come from the choice in
    // the pop-up.
    userBox->setStringValue(*text(""));
    forwardField->setStringValue(*text(""));
    popUp.nativeChose(0);
    endOfEvent();
    EXPECT_EQ(userBox->stringValue()->utf8(), "ROOT");
    // The values are those stored at the start of the test: keeping a copy on, the automatic
    // response off, no text.
    EXPECT_EQ(shown(), "root.home@example.org|1|0|");
}

// Whose settings a user may manage: his own, those of the employees trusting him, and as a member
// of "MailAdmin" every employee's listed.
class ContactsMailUsersTest : public ContactsLoggedOnTest {};

TEST_F(ContactsMailUsersTest, OwnTrustingAndForAdministratorsEveryListedEmployee)
{
    auto user = [&](const char* name) {
        auto row = insertRow(*context, "_User_", {{"username", text(name)}});
        return row;
    };
    // Builds the person, the employee tied to the given account and, if there is one, the mail
    // address. A null email leaves the employee without any.
    auto employee = [&](const char* name, Ref<OVObject> account, const char* email) {
        auto person = insertRow(*context, "Contacts_Person", {{"name", text(name)}});
        auto made = insertRow(*context, "Contacts_Employee", {{"person", person}, {"user", account}});
        insertRow(*context, "Contacts_TelecommunicationKind", {{"name", text("E-Mail")}, {"kind", Number::numberWithInt(2)}});
        if (email)
            Contacts_Contact::setAddressKindInContact(text(email).get(), 2, *person);
        return made;
    };
    // Tied to the current user, so this employee stands for the one whose rights are asked.
    auto me = employee("Root", context->currentUser(), "root@example.org");
    auto anna = employee("Anna", user("ANNA"), "anna@example.org");
    auto ben = employee("Ben", user("BEN"), nullptr);
    auto all = Array::withObjects({me, anna, ben});
    context->saveChanges();
    // The other two are listed as employees, but neither trusts him yet.
    EXPECT_EQ(ContactsMailUsers::manageableUserNames(*context, *all), (std::vector<std::string> {"ROOT"}));

    // The direction matters: Anna's list of intimates takes in Root, which lets Root manage her
    // settings. Ben has made no such entry and stays out.
    anna->addObjectToBothSidesOfRelationshipWithKey(me.get(), *text("intimateEmployees"));
    // The names come sorted, not in the order of the array, where Root stands before Anna.
    EXPECT_EQ(ContactsMailUsers::manageableUserNames(*context, *all), (std::vector<std::string> {"ANNA", "ROOT"}));

    auto admins = context->objectForEntityName(*text("TXGroup"), *text("name"), text("MailAdmin").get());
    ASSERT_TRUE(admins) << "the import made the group";
    // Group and user are joined through a row of their own, which names the user here and is added
    // to the group in the next line.
    auto membership = insertRow(*context, "TXGroup_users", {{"_user_", context->currentUser()}});
    admins->addObjectToBothSidesOfRelationshipWithKey(membership.get(), *text("txgroup_users"));
    // Ben appears through the group alone, as he still trusts nobody.
    EXPECT_EQ(ContactsMailUsers::manageableUserNames(*context, *all), (std::vector<std::string> {"ANNA", "BEN", "ROOT"}));

    // The account is called "ANNA", so the lookup ignores case, as contains() does below.
    EXPECT_EQ(ContactsMailUsers::emailOfUser(*all, *text("anna")), "anna@example.org");
    EXPECT_EQ(ContactsMailUsers::emailOfUser(*all, *text("ben")), "") << "a colleague without address leaves the typed one";
    EXPECT_TRUE(ContactsMailUsers::contains({"ANNA", "ROOT"}, *text("root")));
    EXPECT_FALSE(ContactsMailUsers::contains({"ANNA", "ROOT"}, *text("ben")));
}
