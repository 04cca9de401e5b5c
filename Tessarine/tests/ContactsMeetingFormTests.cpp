// Meetings in the program: the meeting viewer's Guests page with Invite, a person dropped from the
// persons form, Send Invitation and Cancel Meeting (its mail through the mail service program to
// the mail sink); the Invitations form of Forms → Calendar, whose Confirm has the
// open calendar make the guest's appointment; one invitation declined through the input panel.

#include "Baserik/tests/MailSink.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/Identities/OVObjectID.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Contact.h"
#include "Quarivo/Panels/GetObjectNameController.h"
#include "Quarivo/tests/PanelsTestSupport.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "Tessarine/tests/ContactsCalendarFormFixture.h"

class ContactsMeetingForms : public ContactsCalendarForm {
protected:
    void SetUp() override
    {
        ContactsCalendarForm::SetUp();
        if (HasFatalFailure())
            return;
        calendarWindow = window;
        meeting = insertEntry("Contacts_Meeting", "Planung", *bert, calendarDay(2025, 3, 20));
        meeting->takeValueForKey(calendarDay(2025, 3, 20, 10).get(), *text("time"));
        context->saveChanges();
    }

    Ref<OVObject> personOf(OVObject& employee) { return Ref<OVObject>(static_cast<OVObject*>(employee.valueForKey(*text("person")).get())); }

    // An invitation of Anna's to Bert's meeting, saved.
    Ref<OVObject> annasInvitation()
    {
        auto invitation = insertObject(*context, "Contacts_Invitation", {{"contact", personOf(*anna)}});
        meeting->addObjectToBothSidesOfRelationshipWithKey(invitation.get(), *text("meeting_guests"));
        context->saveChanges();
        return invitation;
    }

    std::vector<std::string> listed(OVDisplayGroup& group, const char* key)
    {
        std::vector<std::string> texts;
        for (const auto& object : group.displayedObjects().elements())
            texts.push_back(valueText(static_cast<OVObject*>(object.get()), key));
        return texts;
    }

    // A click on the row of the table in the window on screen, as a person makes it.
    void clickRow(FormTableView& table, size_t index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Rect row = table.convertRectToView(table.rectOfRow(static_cast<long>(index)), nullptr);
        const double x = row.midX(), y = window->contentView()->bounds().size.height - row.midY();
        postMousePress(*window, x, y, Qt::LeftButton, modifiers);
        postMouseRelease(*window, x, y, Qt::LeftButton, modifiers);
        deliverPostedInput();
        endOfEvent();
    }

    std::string reportedBy(const char* button)
    {
        return textOfValue(SRErrorManager::messagesReportedDuring([&] { click(button); }).get());
    }

    Window* calendarWindow = nullptr;
    Ref<OVObject> meeting;
};

// On the Guests page the chosen employee becomes a guest by Invite, a person dropped from the
// persons form by the drop; Send Invitation to both, chosen in the list, gives the employee with a
// user a resubmission and names everybody without an address (the organiser first: Bert has none).
TEST_F(ContactsMeetingForms, TheGuestsPageInvitesAChosenEmployeeAndADroppedPerson)
{
    auto clerk = insertObject(*context, "_User_", {{"username", text("CLERK")}});
    anna->takeValueForKey(nullptr, *text("user"));
    bert->takeValueForKey(context->currentUser().get(), *text("user"));
    auto carl = insertEmployee("Carl", "Clerk", clerk.get());
    auto dora = insertObject(*context, "Contacts_Person", {{"firstname", text("Dora")}, {"lastname", text("Dorn")}});
    context->saveChanges();
    ASSERT_TRUE(openViewerFrom(*form, *meeting));
    showPage("Guests");
    FormTableView* employees = tableOf("Contacts_Employee");
    FormTableView* guests = tableOf("Contacts_Invitation");
    ASSERT_TRUE(employees && guests);
    employees->displayGroup()->selectObject(carl.get());
    click("Invite");
    dropObjects(*guests, {static_cast<OVObject*>(dora.get())});
    EXPECT_EQ(listed(*guests->displayGroup(), "contact.name"), (std::vector<std::string> {valueText(personOf(*carl).get(), "name"), valueText(static_cast<OVObject*>(dora.get()), "name")}));
    click("Save");
    ASSERT_FALSE(context->hasChanges());
    // Both stored as the meeting's guests (the column of the meeting's guests holds its key).
    const std::string storedGuests = "SELECT COUNT(*) FROM C" + textInFile("SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'Invitation'") + " WHERE A"
        + textInFile("SELECT TXPROPERTYID FROM TXPROPERTY WHERE NAME = 'meeting_guests'") + " = " + valueText(meeting.get(), "txobjectId");
    EXPECT_EQ(textInFile(storedGuests), "2");

    // Both guests chosen with a click and a Shift-click.
    clickRow(*guests, 0);
    clickRow(*guests, 1, Qt::ShiftModifier);
    ASSERT_EQ(guests->displayGroup()->selectedObjects()->count(), 2u);
    const std::string reported = reportedBy("Send Invitation");
    const std::string carlsName = valueText(personOf(*carl).get(), "documentName");
    EXPECT_EQ(reported, contactsMessage("Contacts_8", {text(carlsName.c_str()).get(), text("Planung").get()})->utf8() + "\n"
                            + contactsMessage("Contacts_10", {text((valueText(personOf(*bert).get(), "documentName") + " has no e-mail address.  " + carlsName + " has no e-mail address.  Dora Dorn has no e-mail address").c_str()).get()})->utf8());
    EXPECT_FALSE(context->hasChanges()) << "saved";
    EXPECT_EQ(countInFile("SELECT COUNT(*) FROM TXSUBMISSION"), 1);
    EXPECT_EQ(listed(*guests->displayGroup(), "invited"), (std::vector<std::string> {textOfValue(ContactsClock::now().get()), "(nil)"}));
}

// The Invitations form lists Anna's unanswered invitations; Confirm has the open calendar make her
// appointment for the meeting and marks the invitation, saving nothing. A day typed lists the
// invitations to meetings from that day on, answered or not.
TEST_F(ContactsMeetingForms, ConfirmingOnTheInvitationsListMakesTheAppointment)
{
    auto invitation = annasInvitation();
    auto* list = openMenuForm("Calendar", "Invitations", "CONTACTS-INVITATIONS");
    ASSERT_TRUE(list);
    window = list->mainWin();
    OVDisplayGroup* invitations = listOf("Contacts_Invitation");
    ASSERT_TRUE(invitations);
    EXPECT_EQ(listed(*invitations, "shortDescription"), std::vector<std::string> {"20.03.2025, Planung"});
    invitations->selectObject(invitations->displayedObjects().objectAtIndex(0));
    click("Confirm");
    OVEditingContext* listContext = list->editingContext();
    EXPECT_TRUE(listContext->hasChanges()) << "nothing saved";
    EXPECT_NE(valueText(static_cast<OVObject*>(invitations->selectedObject()), "confirmed"), "(nil)");
    auto held = context->objectsInContextWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Appointment").get(), nullptr, nullptr));
    ASSERT_EQ(held->count(), 1u) << "the calendar's new appointment";
    auto* appointment = static_cast<OVObject*>(held->objectAtIndex(0));
    EXPECT_EQ(valueText(appointment, "guestOfMeeting.subject"), "Planung");
    EXPECT_EQ(valueText(appointment, "employee.name"), valueText(anna.get(), "name"));
    EXPECT_EQ(valueText(appointment, "subject"), "Planung");

    listContext->saveChanges();
    window = list->mainWin();
    TextField* day = seekFieldOfForm();
    ASSERT_TRUE(day);
    for (auto [typed, shown] : {std::pair {"", 0u}, {"21.03.2025", 0u}, {"20.03.2025", 1u}}) {
        SCOPED_TRACE(typed);
        day->setStringValue(*text(typed));
        day->sendAction(day->action(), day->target());
        EXPECT_EQ(invitations->displayedObjects().count(), shown);
    }
}

// A double click on a row of the Invitations list opens the viewer of the invitation's meeting.
TEST_F(ContactsMeetingForms, DoubleClickingAnInvitationOpensItsMeeting)
{
    annasInvitation();
    auto* list = openMenuForm("Calendar", "Invitations", "CONTACTS-INVITATIONS");
    ASSERT_TRUE(list);
    window = list->mainWin();
    FormTableView* table = tableOf("Contacts_Invitation");
    ASSERT_TRUE(table);
    ASSERT_EQ(table->displayGroup()->displayedObjects().count(), 1u);
    const std::vector<Window*> before = visibleWindowsNow();
    const Rect row = table->convertRectToView(table->rectOfRow(0), nullptr);
    const double x = row.midX(), y = window->contentView()->bounds().size.height - row.midY();
    for (int press = 0; press < 2; ++press) {
        postMousePress(*window, x, y);
        postMouseRelease(*window, x, y);
    }
    deliverPostedInput();
    endOfEvent();
    std::vector<Window*> opened;
    for (Window* each : visibleWindowsNow())
        if (std::find(before.begin(), before.end(), each) == before.end())
            opened.push_back(each);
    ASSERT_EQ(opened.size(), 1u) << "the meeting's viewer";
    EXPECT_EQ(opened[0]->title()->utf8(), "Meeting");
    auto* viewer = as<FBMarkupController>(opened[0]->delegate());
    ASSERT_TRUE(viewer);
    OVObject* shown = viewer->anchorDisplayGroup() ? static_cast<OVObject*>(viewer->anchorDisplayGroup()->selectedObject()) : nullptr;
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isKindOfEntityNamed(*text("Contacts_Meeting")));
    EXPECT_EQ(valueText(shown, "subject"), "Planung");
}

// Declining one invitation asks for the reason in the input panel, which starts empty, and keeps
// it with the moment; Cancel there leaves the invitation as it was.
TEST_F(ContactsMeetingForms, DecliningAnInvitationAsksForTheReason)
{
    auto invitation = annasInvitation();
    ASSERT_TRUE(openViewerFrom(*form, *invitation));
    EXPECT_EQ(window->title()->utf8(), "20.03.2025, Planung");
    windowAnswers.push_back([](Window&) { buttonTitled(*GetObjectNameController::controller().mainWin()->contentView(), "Cancel")->performClick(nullptr); });
    EXPECT_EQ(reportedBy("Decline Invitation"), "(nil)");
    EXPECT_EQ(valueText(invitation.get(), "declined"), "(nil)");

    // What an earlier question left in the shared panel is not offered as the reason.
    GetObjectNameController::controller().setObjectValue(text("Raum 3").get());
    windowAnswers.push_back([](Window&) {
        GetObjectNameController& panel = GetObjectNameController::controller();
        EXPECT_EQ(panel.mainWin()->title()->utf8(), "Decline Invitation");
        EXPECT_EQ(panel.nameField()->stringValue()->utf8(), "");
        typeIntoNameField(panel, "Urlaub");
        pressKey(*panel.mainWin(), Qt::Key_Return);
    });
    EXPECT_EQ(reportedBy("Decline Invitation"), contactsMessage("Contacts_37")->utf8());
    EXPECT_TRUE(windowAnswers.empty()) << "the input panel ran";
    EXPECT_EQ(valueText(invitation.get(), "reason"), "Urlaub");
    EXPECT_EQ(valueText(invitation.get(), "declined"), textOfValue(ContactsClock::now().get()));
    EXPECT_TRUE(context->hasChanges()) << "nothing saved";
}

// On one invitation, Check calendar shows the meeting's day in the calendar, and Confirm has the
// calendar make the appointment and saves the confirmation, the form having had no other changes.
TEST_F(ContactsMeetingForms, ConfirmingOneInvitationSavesTheConfirmation)
{
    auto invitation = annasInvitation();
    ASSERT_TRUE(openViewerFrom(*form, *invitation));
    click("Check calendar");
    EXPECT_EQ(textOfValue(source->currentDate().get()), textOfValue(calendarDay(2025, 3, 20).get()));
    click("Confirm");
    EXPECT_EQ(textInFile("SELECT COUNT(*) FROM C" + textInFile("SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'Invitation'") + " WHERE A"
                  + textInFile("SELECT TXPROPERTYID FROM TXPROPERTY WHERE NAME = 'confirmed'") + " IS NOT NULL"),
        "1");
    auto held = context->objectsInContextWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Appointment").get(), nullptr, nullptr));
    ASSERT_EQ(held->count(), 1u);
    EXPECT_EQ(valueText(static_cast<OVObject*>(held->objectAtIndex(0)), "guestOfMeeting.subject"), "Planung");
}

// Cancel Meeting on the Guests page mails the chosen guest the cancellation, asks once whether the
// meeting goes too, and "Yes" deletes it with its invitation on Save; the sink holds that mail alone.
TEST_F(ContactsMeetingForms, CancelMeetingMailsTheGuestAndDeletesTheMeetingWithYes)
{
    MailSink sink;
    ServiceProcess service {MAIL_SERVICE_PROGRAM, {"--smtp", sink.address()}};
    ASSERT_GT(service.port(), 0);
    ScopedUserDefault host {"MailService_Host", "127.0.0.1"_s};
    ScopedUserDefault port {"MailService_Port", Number::numberWithInt(service.port())};
    insertObject(*context, "Contacts_TelecommunicationKind", {{"name", text("E-Mail")}, {"kind", Number::numberWithInt(2)}});
    auto dora = insertObject(*context, "Contacts_Person", {{"firstname", text("Dora")}, {"lastname", text("Dorn")}});
    Contacts_Contact::setAddressKindInContact(text("anna@example.org").get(), 2, *personOf(*anna));
    Contacts_Contact::setAddressKindInContact(text("dora@example.org").get(), 2, *dora);
    auto invitation = insertObject(*context, "Contacts_Invitation", {{"contact", dora}});
    meeting->addObjectToBothSidesOfRelationshipWithKey(invitation.get(), *text("meeting_guests"));
    context->saveChanges();
    const std::string meetings = "SELECT COUNT(*) FROM C" + textInFile("SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'Event'") + " WHERE TXCLASSID = "
        + textInFile("SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'Meeting'");
    const std::string invitations = "SELECT COUNT(*) FROM C" + textInFile("SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'Invitation'");
    ASSERT_EQ(textInFile(meetings), "1");
    ASSERT_EQ(textInFile(invitations), "1");

    ASSERT_TRUE(openViewerFrom(*form, *meeting));
    showPage("Guests");
    FormTableView* guests = tableOf("Contacts_Invitation");
    ASSERT_TRUE(guests);
    guests->displayGroup()->selectObject(guests->displayGroup()->displayedObjects().objectAtIndex(0));
    std::vector<std::string> questions;
    SRAlertPanel::setAskStep([&](const String&, const String& message, const String& defaultButton, const String& alternateButton) {
        questions.push_back(message.utf8() + "|" + defaultButton.utf8() + "|" + alternateButton.utf8());
        return SRAlertPanel::Answer::AlternateButton;
    });
    const std::string reported = reportedBy("Cancel Meeting");
    SRAlertPanel::setAskStep(nullptr);
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions.front(), contactsMessage("Contacts_36")->utf8() + "|No|Yes");
    EXPECT_EQ(reported, "Sent\n" + contactsMessage("Contacts_35", {text(valueText(dora.get(), "documentName").c_str()).get(), text("Planung").get()})->utf8());

    auto mails = sink.waitForMails(1);
    ASSERT_EQ(mails.size(), 1u);
    const std::string mail = mailAsParsed(mails[0]);
    EXPECT_NE(mail.find("To: dora@example.org"), std::string::npos) << mail;
    EXPECT_NE(mail.find("From: anna@example.org"), std::string::npos) << mail;
    EXPECT_NE(mail.find(contactsMessage("Contacts_5", {text("20.03.2025 10:00").get()})->utf8()), std::string::npos) << mail;

    EXPECT_EQ(textInFile(meetings), "1") << "the deletion waits for Save";
    click("Save");
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(textInFile(meetings), "0") << "the meeting is deleted";
    EXPECT_EQ(textInFile(invitations), "0") << "and its invitation with it";
    EXPECT_EQ(sink.waitForMails(2, 2).size(), 1u) << "nothing but the cancellation";
    EXPECT_EQ(questions.size(), 1u);
}
