// A person's viewer opened from Forms → Contacts → Persons on a real SQLite file: the Remarks page
// handing an entry on to a colleague (by the mail service program to a python3 mail sink, with
// files from the blob service program attached, or as a resubmission), asking for a resubmission
// and moving entries of the earlier relationship; the Telecommunications page's Dial with a
// recording desktop and its phone panel posting Control-T; the Info page's birthday switch and "NAK Member".

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Strings/KeyCodes.h"
#include "Baserik/tests/MailSink.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Events/KeyEventPosting.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Contact.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "Tessarine/tests/ContactsBlobServiceSupport.h"
#include "Tessarine/tests/ContactsCalendarTestSupport.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <tuple>

class ContactsContactPages : public ContactsFormTest {
protected:
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        if (HasFatalFailure())
            return;
        // Thursday, 12 June 2025, 10:00.
        clock.emplace(*calendarDay(2025, 6, 12, 10));
        list = openContactsForm("Persons", ContactsFormIdentifiers::persons);
        ASSERT_TRUE(list);
        context = list->editingContext();
        auto clerk = insertObject(*context, "_User_", {{"username", text("CLERK")}});
        anna = insertEmployee("Anna", "Adler", context->currentUser().get());
        bert = insertEmployee("Bert", "Brandt", clerk.get());
        for (auto [name, kind] : {std::pair {"Phone", 0}, {"Fax", 1}, {"E-Mail", 2}, {"Web", 3}, {"Cell phone", 4}})
            insertObject(*context, "Contacts_TelecommunicationKind", {{"name", text(name)}, {"kind", Number::numberWithInt(kind)}});
        karl = insertObject(*context, "Contacts_Person", {{"firstname", text("Karl")}, {"lastname", text("Kunde")}});
        entry = insertObject(*context, "Contacts_ProceedingEntry", {{"remark", text("Angebot nachfassen")}});
        karl->addObjectToBothSidesOfRelationshipWithKey(entry.get(), *text("proceedingEntries"));
        context->saveChanges();
        ASSERT_FALSE(context->hasChanges());
    }

    void TearDown() override
    {
        clock.reset();
        ContactsFormTest::TearDown();
    }

    Ref<OVObject> insertEmployee(const char* firstname, const char* lastname, OVObject* user)
    {
        auto person = insertObject(*context, "Contacts_Person", {{"firstname", text(firstname)}, {"lastname", text(lastname)}});
        auto employee = insertObject(*context, "Contacts_Employee", {{"person", person}});
        employee->takeValueForKey(user, *text("user"));
        return employee;
    }

    static OVObject* personOf(OVObject& employee) { return as<OVObject>(employee.valueForKey(*text("person")).get()); }
    static void giveAddress(OVObject& employee, const char* address) { Contacts_Contact::setAddressKindInContact(text(address).get(), 2, *personOf(employee)); }

    // Karl's viewer on the page; its context becomes the one looked into.
    void openKarl(const char* page)
    {
        viewer = openViewerFrom(*list, *karl);
        ASSERT_TRUE(viewer);
        showPage(page);
        viewerContext = viewer->editingContext();
        viewerEntry = viewerContext->objectWithPrimaryKey(entry->primaryKey().get(), *text("Contacts_ProceedingEntry"));
    }

    // Bert chosen on the Remarks page, Karl's entry selected; the kind pop-up at the item.
    void chooseBert(size_t kind = 0)
    {
        FormTableView* entries = tableOf("Contacts_ProceedingEntry");
        FormTableView* employees = tableOf("Contacts_Employee");
        ASSERT_TRUE(entries && employees);
        entries->displayGroup()->selectObject(viewerEntry.get());
        auto colleague = viewerContext->objectWithPrimaryKey(bert->primaryKey().get(), *text("Contacts_Employee"));
        employees->displayGroup()->selectObject(colleague.get());
        auto popUps = shownPopUps();
        ASSERT_EQ(popUps.size(), 1u);
        popUps.front()->selectItemAtIndex(kind);
    }

    // Dial on the page; the phone panel it opened (the newest "Dial" shown) and its fields that
    // can be selected; no panel: nil.
    Window* dialToPanel(std::vector<TextField*>& selectable)
    {
        click("Dial");
        Window* panel = nullptr;
        for (Window* each : visibleWindowsNow())
            if (each->title()->utf8() == "Dial")
                panel = each;
        for (TextField* field : panel ? viewsIn<TextField>(*panel) : std::vector<TextField*> {})
            if (field->isSelectable())
                selectable.push_back(field);
        return panel;
    }

    // The pop-ups of the page shown (the others have theirs too).
    std::vector<PopUpButton*> shownPopUps() const
    {
        std::vector<PopUpButton*> shown;
        for (PopUpButton* each : viewsIn<PopUpButton>(*window))
            if (!each->isHiddenOrHasHiddenAncestor())
                shown.push_back(each);
        return shown;
    }

    std::string reportedBy(const char* button)
    {
        return textOfValue(SRErrorManager::messagesReportedDuring([&] { click(button); }).get());
    }

    static std::string message(const char* ident, std::initializer_list<std::string> arguments = {})
    {
        std::vector<Ref<String>> texts;
        std::vector<const String*> pointers;
        for (const std::string& argument : arguments)
            texts.push_back(String::withUTF8(argument));
        for (const auto& each : texts)
            pointers.push_back(each.get());
        if (pointers.empty())
            return contactsMessage(ident)->utf8();
        if (pointers.size() == 1)
            return contactsMessage(ident, {pointers[0]})->utf8();
        return contactsMessage(ident, {pointers[0], pointers[1]})->utf8();
    }

    // The calendar's birthday entries in the file ("Geb. …"), read with SQLite directly.
    long long storedBirthdays() const
    {
        const long long event = countInFile("SELECT TXCLASSID FROM TXCLASS WHERE NAME = 'Event'");
        const long long subject = countInFile(
            ("SELECT TXPROPERTYID FROM TXPROPERTY WHERE BACKTOTXCLASSPROPERTIESID = " + std::to_string(event) + " AND NAME = 'subject'").c_str());
        return countInFile(("SELECT COUNT(*) FROM C" + std::to_string(event) + " WHERE A" + std::to_string(subject) + " LIKE 'Geb. %'").c_str());
    }

    std::optional<ContactsClock::Fixed> clock;
    FBMarkupController* list = nullptr;
    FBMarkupController* viewer = nullptr;
    OVEditingContext* context = nullptr;
    OVEditingContext* viewerContext = nullptr;
    Ref<OVObject> anna;
    Ref<OVObject> bert;
    Ref<OVObject> karl;
    Ref<OVObject> entry;
    Ref<OVObject> viewerEntry;
};

// Forward by e-mail refuses before anything is sent: without a colleague chosen it beeps; each of
// the two employees without an address is named, both in one text; without a current employee
// "Contacts_3".
TEST_F(ContactsContactPages, ForwardingByMailNamesWhatIsMissing)
{
    struct Case {
        const char* name;
        bool annaHasAddress;
        bool bertHasAddress;
        bool annaIsTheUser;
    };
    const std::string annasName = valueText(personOf(*anna), "documentName");
    const std::string bertsName = valueText(personOf(*bert), "documentName");
    for (const Case& each : {Case {"both lack one", false, false, true}, Case {"the colleague lacks an address", true, false, true},
             Case {"no current employee", true, true, false}}) {
        SCOPED_TRACE(each.name);
        if (each.annaHasAddress)
            giveAddress(*anna, "anna@example.org");
        if (each.bertHasAddress)
            giveAddress(*bert, "bert@example.org");
        anna->takeValueForKey(each.annaIsTheUser ? context->currentUser().get() : nullptr, *text("user"));
        context->saveChanges();
        openKarl("Remarks");
        chooseBert();
        std::string expected = !each.annaIsTheUser ? message("Contacts_3")
            : each.annaHasAddress                  ? message("Contacts_20", {bertsName})
                                                   : message("Contacts_20", {annasName}) + ".  " + message("Contacts_20", {bertsName});
        EXPECT_EQ(reportedBy("Forward"), expected);
        EXPECT_FALSE(viewerContext->hasChanges());
        viewer->mainWin()->close();
        endOfEvent();
    }
    openKarl("Remarks");
    tableOf("Contacts_ProceedingEntry")->displayGroup()->selectObject(viewerEntry.get());
    const unsigned long beeps = Application::beepCount();
    EXPECT_EQ(reportedBy("Forward"), "(nil)");
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "no colleague chosen";
}

// With the pop-up's Resubmission the entry becomes one resubmission due now for Bert's user,
// saved at once; nothing is mailed (neither has an address).
TEST_F(ContactsContactPages, ForwardingAsResubmissionIsDueNowForTheColleague)
{
    openKarl("Remarks");
    chooseBert(1);
    EXPECT_EQ(reportedBy("Forward"), message("Contacts_22", {valueText(bert.get(), "name")}));
    EXPECT_FALSE(viewerContext->hasChanges()) << "saved";
    auto stored = readingLogOn();
    ASSERT_TRUE(stored);
    auto submissions = stored->editingContext()->objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(text("TXSubmission").get(), nullptr, nullptr));
    ASSERT_EQ(submissions->count(), 1u);
    auto* submission = static_cast<OVObject*>(submissions->objectAtIndex(0));
    EXPECT_EQ(valueText(submission, "owner.username"), "CLERK");
    EXPECT_EQ(valueText(submission, "targetId"), valueText(entry.get(), "txobjectId"));
    EXPECT_EQ(textOfValue(submission->valueForKey(*text("due")).get()), textOfValue(ContactsClock::now().get()));
}

// Alert with unsaved changes says "Contacts_12"; saved, it asks for the resubmission panel on the
// entry, due in 7 days.
TEST_F(ContactsContactPages, AlertAsksForAResubmissionInAWeekOnlyWhenSaved)
{
    openKarl("Remarks");
    tableOf("Contacts_ProceedingEntry")->displayGroup()->selectObject(viewerEntry.get());
    std::vector<std::string> asked;
    ObserverToken resubmit = NotificationCenter::defaultCenter().observe(&ObjectBrowserViewOpenResubmitNotification, nullptr, [&](Notification& note) {
        EXPECT_TRUE(::isEqual(note.userInfo()->objectForKey("objectID"), viewerEntry->objectID()));
        auto* due = as<Date>(note.userInfo()->objectForKey("date"));
        asked.push_back(due ? textOfValue(due) : "none");
    });
    viewerEntry->takeValueForKey(text("Angebot nachfassen, dringend").get(), *text("remark"));
    EXPECT_EQ(reportedBy("Alert"), message("Contacts_12"));
    EXPECT_TRUE(asked.empty());
    click("Save");
    ASSERT_FALSE(viewerContext->hasChanges());
    EXPECT_EQ(reportedBy("Alert"), "(nil)");
    EXPECT_EQ(asked, std::vector<std::string> {textOfValue(calendarDay(2025, 6, 19, 10).get())});
}

// Selecting a contact whose entries are all in the earlier relationship moves them to the current
// one while the page is shown: saved at once from a clean context, left unsaved beside other edits.
TEST_F(ContactsContactPages, EntriesOfTheEarlierRelationshipMoveOnSelection)
{
    for (bool otherEdits : {false, true}) {
        SCOPED_TRACE(otherEdits ? "beside other edits" : "clean");
        auto olga = insertObject(*context, "Contacts_Person", {{"lastname", text(otherEdits ? "Olt" : "Olm")}});
        auto old = insertObject(*context, "Contacts_ProceedingEntry", {{"remark", text("Alter Vermerk")}});
        olga->addObjectToBothSidesOfRelationshipWithKey(old.get(), *text("proceedingEntriesOld"));
        context->saveChanges();
        // The page becomes the shown one (the first page, shown at the opening, is not told).
        openKarl("Info");
        showPage("Remarks");
        OVDisplayGroup* anchor = viewer->anchorDisplayGroup();
        ASSERT_TRUE(anchor);
        auto olgaHere = viewerContext->objectWithPrimaryKey(olga->primaryKey().get(), *text("Contacts_Person"));
        auto karlHere = viewerContext->objectWithPrimaryKey(karl->primaryKey().get(), *text("Contacts_Person"));
        anchor->setObjectArray(Array::withObjects({karlHere, olgaHere}).get());
        if (otherEdits)
            karlHere->takeValueForKey(text("Kunz").get(), *text("lastname"));
        anchor->selectObject(olgaHere.get());
        endOfEvent();
        EXPECT_EQ(contactsArrayForKey(*olgaHere, "proceedingEntries")->count(), 1u);
        EXPECT_EQ(viewerContext->hasChanges(), otherEdits);
        EXPECT_EQ(storedTextsOfRelated(*olga, "proceedingEntries", "remark"), otherEdits ? std::vector<std::string> {} : std::vector<std::string> {"Alter Vermerk"});
        if (otherEdits)
            break;
        viewer->mainWin()->close();
        endOfEvent();
    }
}

// Forward by e-mail with Attachments on: the mail service program hands the mail to the sink from
// Anna to Bert, the subject naming the entry's owner, the body the contact and the remark, and the
// entry's two linked files attached byte for byte, one whose contents lie in the blob service
// program. Files above the limit together send nothing; with the mail service down the client's
// answer is reported.
TEST_F(ContactsContactPages, ForwardingByMailCarriesTheLinkedFiles)
{
    ContactsBlobService blobs;
    ASSERT_TRUE(blobs.start());
    MailSink sink;
    ServiceProcess service {MAIL_SERVICE_PROGRAM, {"--smtp", sink.address()}};
    ScopedUserDefault host {"MailService_Host", "127.0.0.1"_s};
    ScopedUserDefault port {"MailService_Port", Number::numberWithInt(service.port())};
    giveAddress(*anna, "anna@example.org");
    giveAddress(*bert, "bert@example.org");
    context->saveChanges();
    openKarl("Remarks");
    // The offer's contents go to the blob service; the note keeps its bytes in its row.
    const std::string offerBytes = std::string("%PDF-1.4\n\x00\xff offer", 16);
    const std::string scratch = (std::filesystem::temp_directory_path() / ("remark-offer-" + std::to_string(::getpid()) + ".pdf")).string();
    std::ofstream(scratch, std::ios::binary) << offerBytes;
    auto stored = createFilesFromFilenamesPropertyList(*blobs.client, *Array::withObjects({text(scratch.c_str())}), *viewerContext, nullptr, false);
    std::filesystem::remove(scratch);
    ASSERT_EQ(stored->count(), 1u);
    auto note = insertObject(*viewerContext, "Contacts_File", {{"name", text("note")}, {"extension", text("txt")}, {"data", Data::withBytes("Notiz\r\n", 7)}});
    tableOf("Contacts_ProceedingEntry")->displayGroup()->selectObject(viewerEntry.get());
    OVDisplayGroup* sources = nullptr;
    for (FormContainerView* container : viewsIn<FormContainerView>(*window))
        sources = container->displayGroup();
    ASSERT_TRUE(sources);
    // Linked as the container links: a new link among the entry's, leading to the file.
    for (OVObject* file : {static_cast<OVObject*>(stored->objectAtIndex(0)), note.get()}) {
        ASSERT_TRUE(sources->insert());
        auto* link = as<OVObject>(sources->selectedObject());
        ASSERT_TRUE(link);
        file->addObjectToBothSidesOfRelationshipWithKey(link, *text("destinations"));
    }
    click("Save");
    ASSERT_FALSE(viewerContext->hasChanges());
    chooseBert();
    for (Button* button : viewsIn<Button>(*window))
        if (button->title()->utf8() == "Attachments")
            button->setState(OnState);
    EXPECT_EQ(reportedBy("Forward"), message("Contacts_22", {"bert@example.org"}));
    auto mails = sink.waitForMails(1);
    ASSERT_EQ(mails.size(), 1u);
    const std::string offerName = valueText(static_cast<OVObject*>(stored->objectAtIndex(0)), "filename");
    std::string hex;
    for (unsigned char byte : offerBytes)
        hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
    const std::string parsed = mailAsParsed(mails.front());
    EXPECT_NE(parsed.find("From: anna@example.org\nTo: bert@example.org\nSubject: " + message("Contacts_21", {"ROOT"}) + "\n"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("Body: 'Kontakt:\\t" + valueText(karl.get(), "stringRepresentation") + "\\n\\n\\nAngebot nachfassen\\n'"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("Attachment: " + offerName + " " + hex + "\n"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("Attachment: note.txt 4e6f74697a0d0a\n"), std::string::npos) << parsed;

    {
        // The two files together (23 bytes) above the limit: nothing is sent.
        ScopedUserDefault limit {"RemarkForward_AttachmentLimit", Number::numberWithInt(22)};
        EXPECT_EQ(reportedBy("Forward"), message("Contacts_ForwardTooLarge"));
    }
    service.stop();
    EXPECT_EQ(reportedBy("Forward"), "Connection to 127.0.0.1 could not be established!");
    EXPECT_EQ(sink.mails().size(), 1u);
}

// The birthday switch: on for a person born on 1 March makes the yearly entry "Geb. …" on that day;
// a second time (the switch turned on again) it is refused with a beep, as without a birthday;
// off deletes the entry. The form's Save stores it.
TEST_F(ContactsContactPages, TheBirthdaySwitchMakesAndDeletesTheYearlyEntry)
{
    karl->takeValueForKey(calendarDay(1970, 3, 1).get(), *text("birthday"));
    context->saveChanges();
    openKarl("Info");
    Button* inCalendar = nullptr;
    for (Button* button : viewsIn<Button>(*window))
        if (button->title()->utf8() == "In the calendar")
            inCalendar = button;
    ASSERT_TRUE(inCalendar);
    EXPECT_EQ(inCalendar->state(), OffState);
    auto karlHere = viewerContext->objectWithPrimaryKey(karl->primaryKey().get(), *text("Contacts_Person"));
    inCalendar->performClick(nullptr);
    endOfEvent();
    auto* birthday = as<OVObject>(nilForNull(karlHere->valueForKey(*text("birthdayEvent"))).get());
    ASSERT_TRUE(birthday);
    EXPECT_EQ(valueText(birthday, "subject"), "Geb. " + valueText(karlHere.get(), "fullname"));
    EXPECT_EQ(valueText(birthday, "iteration"), "4");
    EXPECT_EQ(textOfValue(birthday->valueForKey(*text("date")).get()), textOfValue(calendarDay(1970, 3, 1).get()));
    click("Save");
    EXPECT_EQ(storedBirthdays(), 1);

    const unsigned long beeps = Application::beepCount();
    inCalendar->setState(OnState);
    inCalendar->sendAction(inCalendar->action(), inCalendar->target());
    endOfEvent();
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "a second entry";
    EXPECT_EQ(inCalendar->state(), OnState) << "it shows the entry there is";
    click("Save");
    EXPECT_EQ(storedBirthdays(), 1);

    inCalendar->performClick(nullptr);
    endOfEvent();
    EXPECT_EQ(inCalendar->state(), OffState);
    EXPECT_FALSE(contactsValueIsSet(karlHere->valueForKey(*text("birthdayEvent")).get()));
    click("Save");
    EXPECT_EQ(storedBirthdays(), 0);

    karlHere->takeValueForKey(nullptr, *text("birthday"));
    inCalendar->performClick(nullptr);
    endOfEvent();
    EXPECT_EQ(Application::beepCount(), beeps + 2) << "no birthday";
    EXPECT_EQ(inCalendar->state(), OffState);
}

// "NAK Member" gives the person the role.
TEST_F(ContactsContactPages, NAKMemberGivesTheRole)
{
    openKarl("Info");
    click("NAK Member");
    click("Save");
    auto stored = readingLogOn();
    ASSERT_TRUE(stored);
    auto karlThere = stored->editingContext()->objectWithPrimaryKey(karl->primaryKey().get(), *text("Contacts_Person"));
    ASSERT_TRUE(karlThere);
    EXPECT_TRUE(karlThere->role(*text("NAKMember")));
}

// Dial by the telecommunication's kind: a web address without scheme gets "http://", one with
// "https:" stays, a mail address is one percent-encoded "mailto:" path; fax and cell phone numbers
// open nothing.
TEST_F(ContactsContactPages, DialOpensMailAndWebAddressesOnly)
{
    struct Case {
        int kind;
        const char* address;
        const char* opened;
    };
    const Case cases[] = {{3, "example.org", "http://example.org"}, {3, "https://example.org/a?b=c", "https://example.org/a?b=c"},
        {3, "http:x", "http:x"}, {2, "a@b?cc=x&subject=y", "mailto:a@b%3Fcc%3Dx%26subject%3Dy"}, {2, "Jörg Groß@example.org", "mailto:J%C3%B6rg%20Gro%C3%9F@example.org"},
        {1, "0711 1234", nullptr}, {4, "0171 1234", nullptr}};
    for (const Case& each : cases) {
        auto kind = context->objectForEntityName(*text("Contacts_TelecommunicationKind"), *text("kind"), Number::numberWithInt(each.kind).get());
        ASSERT_TRUE(kind) << each.kind;
        Contacts_Contact::addAddressKindToContact(text(each.address).get(), kind.get(), *karl);
    }
    context->saveChanges();
    openKarl("Telecommunications");
    FormTableView* telecoms = tableOf("Contacts_Telecommunication");
    ASSERT_TRUE(telecoms);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.address);
        OVObject* telecom = nullptr;
        for (const auto& shown : telecoms->displayGroup()->displayedObjects().elements())
            if (valueText(static_cast<OVObject*>(shown.get()), "address") == each.address)
                telecom = static_cast<OVObject*>(shown.get());
        ASSERT_TRUE(telecom);
        telecoms->displayGroup()->selectObject(telecom);
        RecordingDesktop desktop;
        click("Dial");
        EXPECT_EQ(desktop.opened, each.opened ? std::vector<std::string> {each.opened} : std::vector<std::string> {});
    }
}

// A phone number's Dial opens the phone panel with the number, which can be selected but not
// edited; the panel's Dial brings it to the front with the number selected and posts Control-T,
// down then up, the modifier let go last. The window layer's poster on the offscreen desktop takes
// nothing and beeps once.
TEST_F(ContactsContactPages, DialingAPhoneNumberPostsControlT)
{
    auto phone = context->objectForEntityName(*text("Contacts_TelecommunicationKind"), *text("kind"), Number::numberWithInt(0).get());
    ASSERT_TRUE(phone);
    Contacts_Contact::addAddressKindToContact(text("0431 5678").get(), phone.get(), *karl);
    context->saveChanges();
    openKarl("Telecommunications");
    FormTableView* telecoms = tableOf("Contacts_Telecommunication");
    ASSERT_TRUE(telecoms);
    telecoms->displayGroup()->selectObject(telecoms->displayGroup()->displayedObjects().objectAtIndex(0));
    std::vector<TextField*> selectable;
    Window* panel = dialToPanel(selectable);
    ASSERT_TRUE(panel) << "no phone panel";
    ASSERT_EQ(selectable.size(), 1u) << "the number beside its label";
    TextField* number = selectable.front();
    EXPECT_EQ(number->stringValue()->utf8(), "0431 5678");
    EXPECT_FALSE(number->isEditable());
    Button* dial = buttonIn(*panel, "Dial");
    ASSERT_TRUE(dial);

    using Posted = std::tuple<uint16_t, bool, uint64_t>;
    std::vector<Posted> posted;
    setKeyEventPoster([&](uint16_t keyCode, bool keyDown, uint64_t flags) { posted.emplace_back(keyCode, keyDown, flags); });
    ScopeGuard noPoster([] { setKeyEventPoster(nullptr); });
    dial->performClick(nullptr);
    endOfEvent();
    const uint16_t t = keyCodeFormKeyString(*text("t"));
    EXPECT_EQ(posted, (std::vector<Posted> {{t, true, ControlKeyFlag}, {t, false, ControlKeyFlag}, {56, false, 0}}));
    EXPECT_TRUE(panel->isKeyWindow());
    ASSERT_TRUE(number->currentEditor());
    EXPECT_EQ(number->currentEditor()->selectedRange().length, 9u) << "the whole number is selected";

    setKeyEventPoster(&postKeyEventToDesktop);
    const unsigned long beeps = Application::beepCount();
    dial->performClick(nullptr);
    endOfEvent();
    EXPECT_EQ(Application::beepCount(), beeps + 1);
}

// New adds a telecommunication to the person; the kind pop-up, idle without a selection, offers
// the stored kinds and sets the selected one's; Save stores number and kind, and a phone number's
// Dial then shows it in the phone panel. Delete takes it away, from the file too on Save.
TEST_F(ContactsContactPages, NewAddsATelecommunicationOfTheChosenKindAndDeleteTakesItAway)
{
    openKarl("Telecommunications");
    FormTableView* telecoms = tableOf("Contacts_Telecommunication");
    ASSERT_TRUE(telecoms);
    OVDisplayGroup* group = telecoms->displayGroup();
    ASSERT_EQ(group->displayedObjects().count(), 0u);
    auto popUps = shownPopUps();
    ASSERT_EQ(popUps.size(), 1u) << "the kind pop-up alone on the page";
    PopUpButton* kinds = popUps.front();
    EXPECT_FALSE(kinds->isEnabled()) << "nothing selected";

    click("New");
    ASSERT_EQ(group->displayedObjects().count(), 1u);
    auto* made = as<OVObject>(group->selectedObject());
    ASSERT_TRUE(made);
    EXPECT_TRUE(kinds->isEnabled());
    made->takeValueForKey(text("0711 987654").get(), *text("address"));
    std::vector<std::string> offered;
    for (size_t index = 0; index < kinds->numberOfItems(); ++index)
        offered.push_back(kinds->itemAtIndex(index)->title()->utf8());
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::string> {"Cell phone", "E-Mail", "Fax", "Phone", "Web"}));
    kinds->selectItemWithTitle(*text("Phone"));
    kinds->sendAction(kinds->action(), kinds->target());
    endOfEvent();
    EXPECT_EQ(valueText(made, "kind.name"), "Phone");
    click("Save");
    EXPECT_EQ(storedTextsOfRelated(*karl, "telecommunications", "address"), (std::vector<std::string> {"0711 987654"}));
    EXPECT_EQ(storedTextsOfRelated(*karl, "telecommunications", "kind.kind"), (std::vector<std::string> {"0"}));

    std::vector<TextField*> selectable;
    ASSERT_TRUE(dialToPanel(selectable)) << "no phone panel";
    ASSERT_EQ(selectable.size(), 1u);
    EXPECT_EQ(selectable.front()->stringValue()->utf8(), "0711 987654");

    group->selectObject(made);
    click("Delete");
    EXPECT_EQ(group->displayedObjects().count(), 0u);
    click("Save");
    EXPECT_EQ(storedTextsOfRelated(*karl, "telecommunications", "address"), (std::vector<std::string> {}));
    EXPECT_EQ(storedTexts("Telecommunication", "address"), (std::vector<std::string> {}));
}

// My only lists the entries the user owns, off again all of them; Delete deletes the selected one
// (ROOT may), Save stores it.
TEST_F(ContactsContactPages, MyOnlyListsTheUsersOwnEntriesAndDeleteRemovesOne)
{
    auto clerks = insertObject(*context, "Contacts_ProceedingEntry", {{"remark", text("Rückruf")}});
    karl->addObjectToBothSidesOfRelationshipWithKey(clerks.get(), *text("proceedingEntries"));
    clerks->takeValueForKey(bert->valueForKey(*text("user")).get(), *text("owner"));
    context->saveChanges();
    ASSERT_EQ(valueText(clerks.get(), "owner.username"), "CLERK");
    openKarl("Remarks");
    OVDisplayGroup* entries = tableOf("Contacts_ProceedingEntry")->displayGroup();
    auto remarks = [&] {
        std::vector<std::string> shown;
        for (const auto& each : entries->displayedObjects().elements())
            shown.push_back(valueText(static_cast<OVObject*>(each.get()), "remark"));
        std::sort(shown.begin(), shown.end());
        return shown;
    };
    EXPECT_EQ(remarks(), (std::vector<std::string> {"Angebot nachfassen", "Rückruf"}));
    click("My only");
    EXPECT_EQ(remarks(), std::vector<std::string> {"Angebot nachfassen"});
    click("My only");
    EXPECT_EQ(remarks(), (std::vector<std::string> {"Angebot nachfassen", "Rückruf"}));
    auto clerksHere = viewerContext->objectWithPrimaryKey(clerks->primaryKey().get(), *text("Contacts_ProceedingEntry"));
    entries->selectObject(clerksHere.get());
    click("Delete");
    click("Save");
    EXPECT_EQ(storedTextsOfRelated(*karl, "proceedingEntries", "remark"), std::vector<std::string> {"Angebot nachfassen"});
}

// Memberships lists the companies Karl works for or worked for, not those of others; Company opens
// the selected one's viewer.
TEST_F(ContactsContactPages, MembershipsListTheCompaniesOfThePerson)
{
    for (auto [name, person, ended] : {std::tuple {"Holzhof", karl, false}, {"Sägewerk", karl, true}, {"Gärtnerei", personOf(*bert), false}}) {
        auto company = insertObject(*context, "Contacts_Company", {{"name", text(name)}});
        auto relation = insertObject(*context, "Contacts_CompanyContact", {{"person", Ref<Object>(person.get())}});
        if (ended)
            relation->takeValueForKey(calendarDay(2020, 1, 31).get(), *text("to"));
        company->addObjectToBothSidesOfRelationshipWithKey(relation.get(), *text("company_contacts"));
    }
    context->saveChanges();
    openKarl("Memberships");
    FormTableView* memberships = tableOf("Contacts_CompanyContact");
    ASSERT_TRUE(memberships);
    std::vector<std::string> companies;
    for (const auto& each : memberships->displayGroup()->displayedObjects().elements())
        companies.push_back(valueText(static_cast<OVObject*>(each.get()), "backTo_Company_company_contacts.name"));
    std::sort(companies.begin(), companies.end());
    EXPECT_EQ(companies, (std::vector<std::string> {"Holzhof", "Sägewerk"}));

    for (const auto& each : memberships->displayGroup()->displayedObjects().elements())
        if (valueText(static_cast<OVObject*>(each.get()), "backTo_Company_company_contacts.name") == "Sägewerk")
            memberships->displayGroup()->selectObject(each.get());
    click("Company");
    bool opened = false;
    for (Window* each : visibleWindowsNow())
        opened = opened || each->title()->utf8().find("Sägewerk") != std::string::npos;
    EXPECT_TRUE(opened) << "no window shows the company";
}
