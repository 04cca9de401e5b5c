// The persons form of the contacts module in the program: opened from Forms → Contacts, New with
// the two names, Save, the search, the exports read back by python3's csv reader and vobject, the
// import through the open panel, and Delete.

#include "Baserik/Errors/SRAlertPanel.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Contact.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"

#include <algorithm>
#include <fstream>

// Drives the persons form through its controls: names go in through the list's selected person,
// buttons are pressed by title, and the search field's action is sent by hand. What comes of it is
// then read in three places: the list's displayed objects, the database, and the files the exports
// write. A new or changed person stays in the form's editing context until Save is clicked, so
// each test clicks it before comparing stored names. Searches replace what the list shows, and the
// exports and the "records" depend on what is selected, so a test searches, selects and only then
// acts.
class ContactsPersonsForm : public ContactsFormTest {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests use the three pointers
    // without checking them again.
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        form = openContactsForm("Persons", "CONTACTS-PERSONS");
        ASSERT_TRUE(form);
        persons = listOf("Contacts_Person");
        ASSERT_TRUE(persons);
        seekField = seekFieldOfForm();
        ASSERT_TRUE(seekField) << "the controller made the seek field search";
    }

    // Leaves the new person selected and unsaved, so a caller can set more values on it before
    // clicking Save. A failed ASSERT leaves only this helper; the calling test goes on.
    void newPerson(const char* lastname, const char* firstname)
    {
        click("New");
        ASSERT_TRUE(persons->selectedObject());
        EXPECT_TRUE(persons->setSelectedObjectValue(text(lastname).get(), *text("lastname")));
        EXPECT_TRUE(persons->setSelectedObjectValue(text(firstname).get(), *text("firstname")));
    }

    void search(const char* typed)
    {
        seekField->setStringValue(*text(typed));
        seekField->sendAction(seekField->action(), seekField->target());
        endOfEvent();
    }

    // Sorted by bytes, so expected lists must be written in that order: "=HYPERLINK" comes before
    // "Müller". These are the displayed persons, and unsaved ones count too.
    std::vector<std::string> shownNames() const
    {
        auto names = namesOf(persons->displayedObjects());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> storedNames() const { return storedTexts("Contact", "name"); }

    // Both this and the two below belong to the form that is open. A test that closes the window
    // must look up again the ones it goes on using, as the title test does for the form and the
    // list.
    FBMarkupController* form = nullptr;
    OVDisplayGroup* persons = nullptr;
    TextField* seekField = nullptr;
};

TEST_F(ContactsPersonsForm, ANewPersonIsSavedFoundByTheSearchRenamedAndDeleted)
{
    // The second name carries an apostrophe and a percent sign on purpose, for the searches below.
    newPerson("Müller", "Anna");
    click("Save");
    newPerson("O'Neil", "50% Bert");
    click("Save");
    // The adaptor stores "'" as "#39;".
    EXPECT_EQ(storedNames(), (std::vector<std::string> {"Müller, Anna", "O#39;Neil, 50% Bert"}));

    collectMessages();
    // The text may stand anywhere in the name, in any letter case, and wildcards count as plain
    // characters. As a pattern "_" would match both persons and "ll%" would match Müller; both
    // must find nothing. The first pair spells out its types because the braced ones after it take
    // theirs from it.
    for (auto [typed, found] : {std::pair {"Mül", std::vector<std::string> {"Müller, Anna"}}, {"mül", {"Müller, Anna"}},
             {"ANNA", {"Müller, Anna"}}, {"'", {"O'Neil, 50% Bert"}}, {"%", {"O'Neil, 50% Bert"}}, {"_", {}}, {"ll%", {}}}) {
        search(typed);
        EXPECT_EQ(shownNames(), found) << typed;
    }
    // Seven searches ran and two of them, "_" and "ll%", came back empty, so exactly two messages
    // are due.
    EXPECT_EQ(messages, (std::vector<std::string> {"Nothing matches the search.", "Nothing matches the search."}));

    // The company contacts form opens the list at a last name of 3 characters or more.
    auto* controller = seekField->target();
    // Brings both persons back into the list, which is why the ignored prefix below still leaves
    // two. "Mü" is three bytes in UTF-8 but two characters, so the limit has to count characters.
    search("");
    controller->perform(Selector("selectPersonsWithLastnamePrefix:"), {Ref<Object>(text("Mü"))});
    EXPECT_EQ(shownNames().size(), 2u) << "two letters are ignored";
    controller->perform(Selector("selectPersonsWithLastnamePrefix:"), {Ref<Object>(text("O'N"))});
    EXPECT_EQ(shownNames(), (std::vector<std::string> {"O'Neil, 50% Bert"}));

    search("Mül");
    ASSERT_TRUE(persons->selectObjectAtIndex(0));
    EXPECT_TRUE(persons->setSelectedObjectValue(text("Meier").get(), *text("lastname")));
    click("Save");
    // Only the last name was changed; the stored full name has to follow it.
    EXPECT_EQ(storedNames(), (std::vector<std::string> {"Meier, Anna", "O#39;Neil, 50% Bert"}));

    EXPECT_EQ(deleteAnsweringYes(), "Really delete Meier, Anna?");
    click("Save");
    EXPECT_EQ(storedNames(), (std::vector<std::string> {"O#39;Neil, 50% Bert"}));
}

// The selected persons as CSV, detailed CSV and vCard, read back by python3; the import through
// the open panel joins the list unsaved.
TEST_F(ContactsPersonsForm, TheSelectedPersonsAreExportedAndAFileIsImported)
{
    // The kind goes into the context the persons are made in. Its number 2 is the one passed with
    // Jörg's address below.
    OVEditingContext& context = *persons->dataSource()->editingContext();
    insertObject(context, "Contacts_TelecommunicationKind", {{"name", text("E-Mail")}, {"kind", Number::numberWithInt(2)}});
    struct Made {
        const char* lastname;
        const char* firstname;
        const char* city;
    };
    // Each person has something an export must escape: a leading "=" with quotes, commas in name
    // and city, and a line feed in the first name.
    for (const Made& made : {Made {"=HYPERLINK(\"http://example.com\")", "Eve", "Köln"}, Made {"Müller, jr.", "Jörg", "Bonn, Rhein"},
             Made {"Zeile", "Eins\nZwei", "Essen"}}) {
        newPerson(made.lastname, made.firstname);
        EXPECT_TRUE(persons->setSelectedObjectValue(text(made.city).get(), *text("location.city")));
        // Wrapped in std::string because comparing two char pointers would compare addresses, not
        // text. Only Jörg gets an e-mail, so the others show that column empty.
        if (std::string(made.firstname) == "Jörg")
            Contacts_Contact::setAddressKindInContact(text("joerg@example.org").get(), 2, *static_cast<OVObject*>(persons->selectedObject()));
    }
    click("Save");
    search("");
    persons->selectObjects(persons->displayedObjects());
    ASSERT_EQ(persons->selectedObjects()->count(), 3u);
    collectMessages();

    const std::string csvPath = scratch("persons.csv");
    // The answer has to be waiting before the click, since the file is read as soon as the click
    // returns.
    answerPanel(&csvPath);
    click("CSV");
    auto rows = csvRows(csvPath);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "Last name|First name|Title|Street|ZIP|City|Country|Phone|E-mail");
    // The header is left out of the sort, which would otherwise move it among the persons.
    std::vector<std::string> personRows(rows.begin() + 1, rows.end());
    std::sort(personRows.begin(), personRows.end());
    // The formula gains a leading apostrophe, so that a spreadsheet reads it as text. Fields with
    // commas stay whole, and the line feed stays inside its one row.
    EXPECT_EQ(personRows, (std::vector<std::string> {"'=HYPERLINK(\"http://example.com\")|Eve||||Köln|||", "Müller, jr.|Jörg||||Bonn, Rhein|||joerg@example.org",
                              "Zeile|Eins\\nZwei||||Essen|||"}));

    for (Button* detailed : viewsIn<Button>(*window))
        if (detailed->title()->utf8() == "Detailed")
            detailed->setState(OnState);
    const std::string detailedPath = scratch("persons-detailed.csv");
    answerPanel(&detailedPath);
    click("CSV");
    rows = csvRows(detailedPath);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "Salutation|Title|First name|Last name|Street|ZIP|City|Country|Phone|Cell phone|Fax|E-mail|Web|Classes|Remark");
    // Fifteen columns, first name before last name here. No salutation was set above, yet "Herr"
    // is expected.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Herr||Jörg|Müller, jr.|||Bonn, Rhein|||||joerg@example.org|||"), rows.end());

    const std::string vCardPath = scratch("persons.vcf");
    answerPanel(&vCardPath);
    click("vCard");
    // repr() writes a line feed as \n, so each card stays on one output line and can be split
    // below. The e-mail is looked for first because two of the cards have none; the city is read
    // directly since every person has one.
    auto cards = runPython("import sys, vobject\n"
                           "for card in vobject.readComponents(open(sys.argv[1], encoding='utf-8').read()):\n"
                           "    mail = card.email.value if hasattr(card, 'email') else ''\n"
                           "    print(repr(card.fn.value), repr(card.n.value.family), repr(card.n.value.given), repr(card.adr.value.city), repr(mail))\n",
        {vCardPath});
    ASSERT_TRUE(cards);
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = cards->find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(cards->substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    // Unlike the CSV, the vCard keeps the formula as it was typed, without an apostrophe.
    EXPECT_EQ(lines, (std::vector<std::string> {"'Eins\\nZwei Zeile' 'Zeile' 'Eins\\nZwei' 'Essen' ''",
                         "'Eve =HYPERLINK(\"http://example.com\")' '=HYPERLINK(\"http://example.com\")' 'Eve' 'Köln' ''",
                         "'Jörg Müller, jr.' 'Müller, jr.' 'Jörg' 'Bonn, Rhein' 'joerg@example.org'"}));
    EXPECT_TRUE(messages.empty());

    const std::string importPath = scratch("import.csv");
    // Tab separated with German headings, and the row has three fields under four headings: a
    // missing last field must not stop the import.
    std::ofstream(importPath, std::ios::binary) << "Nachname\tVorname\tE-Mail\tNotiz\r\nNeu\tNora\tnora@example.org\r\n";
    answerPanel(&importPath);
    click("Import");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(shownNames(), (std::vector<std::string> {"=HYPERLINK(\"http://example.com\"), Eve", "Müller, jr., Jörg", "Neu, Nora", "Zeile, Eins\nZwei"}));
    EXPECT_TRUE(context.hasChanges()) << "the user saves";
    click("Save");
    EXPECT_EQ(storedNames().size(), 4u);
    EXPECT_TRUE(panelAnswers.empty()) << "every panel was shown";
}

// The title pop-up lists the titles; the one chosen becomes the selected person's title, saved
// with Save, and the pop-up shows the title of each person selected.
TEST_F(ContactsPersonsForm, TheTitleChosenInThePopUpIsThePersonsTitle)
{
    // Used only until the window closes; after that the context is asked for again through the new
    // list.
    OVEditingContext& before = *persons->dataSource()->editingContext();
    insertObject(before, "Contacts_PersonTitle", {{"denotation", text("Dr.")}});
    insertObject(before, "Contacts_PersonTitle", {{"denotation", text("Prof. Dr.")}});
    before.saveChanges();
    // The form fetches the titles as it opens.
    window->close();
    endOfEvent();
    form = openContactsForm("Persons", "CONTACTS-PERSONS");
    ASSERT_TRUE(form);
    persons = listOf("Contacts_Person");
    newPerson("Titel", "Tina");
    auto popUps = viewsIn<PopUpButton>(*window);
    ASSERT_EQ(popUps.size(), 1u);
    PopUpButton* titles = popUps.front();
    std::vector<std::string> listed;
    for (const auto& title : titles->itemTitles())
        listed.push_back(title->utf8());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Prof. Dr."), listed.end()) << ::testing::PrintToString(listed);
    // Selecting the item in code is followed by sending the action, which is what hands the title
    // to the person.
    titles->selectItemWithTitle(*text("Prof. Dr."));
    titles->sendAction(titles->action(), titles->target());
    endOfEvent();
    auto* tina = as<OVObject>(persons->selectedObject());
    ASSERT_TRUE(tina);
    EXPECT_EQ(textOfValue(tina->valueForKeyPath(*text("title.denotation")).get()), "Prof. Dr.");
    click("Save");
    EXPECT_FALSE(persons->dataSource()->editingContext()->hasChanges());

    // Otto has no title, so the pop-up must let go of Tina's. What it shows instead is left open.
    newPerson("Ohne", "Otto");
    EXPECT_NE(titles->titleOfSelectedItem()->utf8(), "Prof. Dr.") << "the pop-up follows the selection";
}

// The templates' "records" are the memberships of the selected persons, stored ones only, by the
// company's identifier (then its name); those of other persons stay out.
TEST_F(ContactsPersonsForm, TheRecordsAreTheSelectedPersonsMembershipsByCompanyIdentifier)
{
    OVEditingContext& context = *persons->dataSource()->editingContext();
    newPerson("Adler", "Ada");
    // Held by reference because the next New moves the selection on to another person.
    auto ada = Ref<OVObject>(as<OVObject>(persons->selectedObject()));
    newPerson("Berg", "Ben");
    auto ben = Ref<OVObject>(as<OVObject>(persons->selectedObject()));
    newPerson("Carl", "Cleo");
    auto cleo = Ref<OVObject>(as<OVObject>(persons->selectedObject()));
    // A null identifier leaves the company without a number, which the ordering below needs.
    auto company = [&](const char* name, const char* ident) {
        return insertObject(context, "Contacts_Company", {{"name", text(name)}, {"companyIdent", ident ? Ref<Object>(text(ident)) : nullptr}});
    };
    auto member = [&](OVObject& person, OVObject& company, const char* remark) {
        auto membership = insertObject(context, "Contacts_CompanyContact", {{"person", Ref<Object>(&person)}, {"remark", text(remark)}});
        company.addObjectToBothSidesOfRelationshipWithKey(membership.get(), *text("company_contacts"));
    };
    // The identifiers run against the alphabet (Zeta K-001, Beta K-100, Alpha K-200), so sorting
    // by name alone would give a different result.
    auto zeta = company("Zeta AG", "K-001");
    auto alpha = company("Alpha GmbH", "K-200");
    auto beta = company("Beta KG", "K-100");
    auto none = company("Ohne Nummer", nullptr);
    member(*ada, *alpha, "Ada at Alpha");
    member(*ada, *zeta, "Ada at Zeta");
    member(*ben, *beta, "Ben at Beta");
    member(*ben, *none, "Ben without number");
    member(*cleo, *zeta, "Cleo at Zeta");
    click("Save");

    search("");
    persons->selectObjects(*Array::withObjects({ada, ben}));
    ASSERT_EQ(persons->selectedObjects()->count(), 2u);
    auto* controller = seekField->target();
    // Keeps the answer alive while the plain pointer below is used.
    Ref<Object> answered = controller->valueForKey(*text("records"));
    auto* records = as<Array>(answered.get());
    ASSERT_TRUE(records);
    std::vector<std::string> remarks;
    for (const auto& record : *records)
        remarks.push_back(textOfValue(static_cast<OVObject&>(*record).valueForKey(*text("remark")).get()));
    // The company without an identifier comes first, then K-001, K-100 and K-200. Cleo's
    // membership is left out although she shares Zeta with Ada: the person decides, not the
    // company.
    EXPECT_EQ(remarks, (std::vector<std::string> {"Ben without number", "Ada at Zeta", "Ben at Beta", "Ada at Alpha"}));

    // With nobody selected the answer is an empty array, neither null nor all memberships.
    persons->selectObjects(*Array::array());
    answered = controller->valueForKey(*text("records"));
    records = as<Array>(answered.get());
    ASSERT_TRUE(records);
    EXPECT_EQ(records->count(), 0u);
}
