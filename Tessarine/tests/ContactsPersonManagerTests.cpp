// The person manager in the program: the current memberships chosen by categories, roles and
// classes, their CSV export read back by python3, the person opened by a double click, and the two
// upkeep imports of the executive news through the open panel.

#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "TessarineBundle/Contacts/Logic/NewsletterImport.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

// Drives the person manager form as a user would: choose entries in its lists, press a button, and
// look at the memberships shown, the files written or the objects changed. SetUp opens the form,
// takes the editing context of its membership list and seeds that context, so the test and the
// form's Save button work on the same objects. The choice lists are fetched after seeding, while
// the membership list is filled by pressing Search. The import tests also go through
// personNamed(), as the imports find people by name and company.
class ContactsPersonManager : public ContactsFormTest {
protected:
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        form = openContactsForm("Person Manager", "CONTACTS-PERSON-MANAGER");
        ASSERT_TRUE(form);
        memberships = listOf("Contacts_CompanyContact");
        ASSERT_TRUE(memberships);
        context = memberships->dataSource()->editingContext();
        seed();
        // Fetched only now, after the seed has been saved, so that the lists hold the seeded
        // entries that choose() looks for.
        for (const char* entity : {"Contacts_CompanyCategory", "Contacts_PersonCategory", "Contacts_ContactRole", "Contacts_ContactClass"}) {
            lists[entity] = listOf(entity);
            ASSERT_TRUE(lists[entity]) << entity;
            lists[entity]->fetch();
        }
    }

    // Two sawmills and a trader; Bert's membership has ended.
    void seed()
    {
        auto sawmill = insertObject(*context, "Contacts_CompanyCategory", {{"name", text("Säge")}});
        auto trade = insertObject(*context, "Contacts_CompanyCategory", {{"name", text("Handel")}});
        auto vip = insertObject(*context, "Contacts_PersonCategory", {{"name", text("VIP")}});
        auto boss = insertObject(*context, "Contacts_ContactRole", {{"name", text("Chef")}});
        auto buyer = insertObject(*context, "Contacts_ContactRole", {{"name", text("Einkauf")}});
        auto classA = insertObject(*context, "Contacts_ContactClass", {{"name", text("A")}});
        auto north = company("Holzwerk Nord GmbH", sawmill.get(), classA.get());
        auto south = company("Holzwerk Süd", sawmill.get(), nullptr);
        auto trader = company("Handel Ost", trade.get(), nullptr);
        membership(north, person("Alt", "Anna"), boss.get(), nullptr, 1);
        auto ended = membership(north, person("Bau", "Bert"), buyer.get(), nullptr, 1);
        // One billion seconds after 1970 is a little under 32 years, so the end lies in the past.
        // Bert has the role "Einkauf", yet a search for that role must leave him out.
        ended->takeValueForKey(Date::dateWithTimeIntervalSince1970(1e9).get(), *text("to"));
        membership(trader, person("Cole", "Clara"), buyer.get(), vip.get(), 1);
        // Dora belongs to two companies that both begin with "Holzwerk". That gives the correction
        // an ambiguous match and the removal a second membership it must leave alone.
        auto dora = person("Doppel", "Dora");
        membership(north, dora, nullptr, nullptr, 1);
        membership(south, dora, nullptr, nullptr, 1);
        context->saveChanges();
    }

    // The category is required, while a null contact class leaves the company without one.
    Ref<OVObject> company(const char* name, OVObject* category, OVObject* contactClass)
    {
        auto made = insertObject(*context, "Contacts_Company", {{"name", text(name)}});
        made->addObjectToBothSidesOfRelationshipWithKey(category, *text("companyCategories"));
        if (contactClass)
            made->addObjectToBothSidesOfRelationshipWithKey(contactClass, *text("contactClasses"));
        return made;
    }

    Ref<OVObject> person(const char* lastname, const char* firstname)
    {
        return insertObject(*context, "Contacts_Person", {{"lastname", text(lastname)}, {"firstname", text(firstname)}});
    }

    // The company is linked from its own side, through its list of memberships; role and person
    // category are left unset when null. The last argument is the news mark that the removal
    // import clears.
    Ref<OVObject> membership(const Ref<OVObject>& company, const Ref<OVObject>& person, OVObject* role, OVObject* category, int news)
    {
        auto made = insertObject(*context, "Contacts_CompanyContact", {{"person", person}, {"execNews", Number::numberWithInt(news)}});
        if (role)
            made->takeValueForKey(role, *text("role"));
        if (category)
            made->addObjectToBothSidesOfRelationshipWithKey(category, *text("personCategories"));
        company->addObjectToBothSidesOfRelationshipWithKey(made.get(), *text("company_contacts"));
        return made;
    }

    // Chooses the named objects of the entity's list (none for an empty list).
    void choose(const char* entity, const std::vector<const char*>& names)
    {
        // The new selection replaces the old one. A name that is not in the list is passed over
        // without an error, so a misspelt one chooses nothing.
        auto chosen = MutableArray::array();
        for (const auto& object : lists[entity]->displayedObjects().elements())
            for (const char* name : names)
                if (textOfValue(object->valueForKey(*text("name")).get()) == name)
                    chosen->addObject(object.get());
        lists[entity]->selectObjects(*chosen);
    }

    // "person, company" of each membership listed, sorted.
    std::vector<std::string> listed() const
    {
        // Sorting makes the comparison independent of the list's order. Someone with two
        // memberships appears twice, as Dora does with her two companies.
        std::vector<std::string> rows;
        for (const auto& membership : memberships->displayedObjects().elements())
            rows.push_back(textOfValue(membership->valueForKeyPath(*text("person.name")).get()) + " @ "
                + textOfValue(membership->valueForKeyPath(*text("backTo_Company_company_contacts.name")).get()));
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    Ref<OVObject> personNamed(const char* name) const
    {
        // Gives the person only when exactly one has the name, written as last name, comma, first
        // name; with none or several the result is null.
        auto found = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Person").get(),
            OVKeyValueQualifier::qualifierWithKey(*text("name"), Selector("isEqualTo:"), text(name)), nullptr));
        return found->count() == 1 ? Ref<OVObject>(as<OVObject>(found->objectAtIndex(0))) : nullptr;
    }

    void importThrough(const char* button, const std::string& path)
    {
        // The answer has to be queued before the click, because the panel asks for it while the
        // click is handled. An empty queue afterwards shows that the panel took it.
        answerPanel(&path);
        click(button);
        EXPECT_TRUE(panelAnswers.empty()) << "the open panel was shown";
    }

    // Plain pointers to parts of the opened form, set in SetUp; the fixture does not own them.
    FBMarkupController* form = nullptr;
    OVDisplayGroup* memberships = nullptr;
    OVEditingContext* context = nullptr;
    std::map<std::string, OVDisplayGroup*> lists;
};

TEST_F(ContactsPersonManager, OnlyCurrentMembershipsOfAnyOfTheChosenAreListed)
{
    struct Case {
        std::vector<std::pair<const char*, std::vector<const char*>>> chosen;
        std::vector<std::string> listed;
    };
    // Four rows for three people, already in the sorted order that listed() returns; Bert is
    // missing because his membership has ended.
    const std::vector<std::string> everyone {"Alt, Anna @ Holzwerk Nord GmbH", "Cole, Clara @ Handel Ost", "Doppel, Dora @ Holzwerk Nord GmbH",
        "Doppel, Dora @ Holzwerk Süd"};
    // Within one list any chosen entry is enough, but across lists each must be met. Class "A"
    // gives Anna and Dora, and adding the role "Chef" leaves Anna. "VIP" together with "Säge"
    // gives nothing, since Clara's company is a trader.
    for (const Case& c : std::vector<Case> {
             {{}, everyone},
             {{{"Contacts_CompanyCategory", {"Säge"}}}, {"Alt, Anna @ Holzwerk Nord GmbH", "Doppel, Dora @ Holzwerk Nord GmbH", "Doppel, Dora @ Holzwerk Süd"}},
             {{{"Contacts_CompanyCategory", {"Säge", "Handel"}}}, everyone},
             {{{"Contacts_ContactRole", {"Einkauf"}}}, {"Cole, Clara @ Handel Ost"}},
             {{{"Contacts_ContactRole", {"Chef", "Einkauf"}}}, {"Alt, Anna @ Holzwerk Nord GmbH", "Cole, Clara @ Handel Ost"}},
             {{{"Contacts_PersonCategory", {"VIP"}}}, {"Cole, Clara @ Handel Ost"}},
             {{{"Contacts_ContactClass", {"A"}}}, {"Alt, Anna @ Holzwerk Nord GmbH", "Doppel, Dora @ Holzwerk Nord GmbH"}},
             {{{"Contacts_ContactClass", {"A"}}, {"Contacts_ContactRole", {"Chef"}}}, {"Alt, Anna @ Holzwerk Nord GmbH"}},
             {{{"Contacts_PersonCategory", {"VIP"}}, {"Contacts_CompanyCategory", {"Säge"}}}, {}},
         }) {
        // The selections of the case before would otherwise stay in the lists that this case does
        // not name and narrow its result.
        for (auto& [entity, list] : lists)
            list->selectObjects(*Array::array());
        std::string trace;
        for (const auto& [entity, names] : c.chosen) {
            choose(entity, names);
            trace += std::string(entity) + " ";
        }
        click("Search");
        EXPECT_EQ(listed(), c.listed) << trace;
    }
}

// The selected memberships as CSV, read by python3; none selected beeps and writes nothing. A
// double click opens the person's viewer.
TEST_F(ContactsPersonManager, TheSelectedAreExportedAndADoubleClickOpensThePerson)
{
    click("Search");
    memberships->selectObjects(*Array::array());
    const std::string path = scratch("members.csv");
    // No panel answer is queued for this click, as with an empty selection the export must stop
    // before it asks for a path.
    click("CSV");
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing selected: no panel, no file";

    auto comma = personNamed("Cole, Clara");
    ASSERT_TRUE(comma);
    // The new last name tries the export's quoting. It begins with "=", so the file must hold it
    // with an apostrophe in front, and its comma and quotes must come back from the reader as one
    // cell. It is not saved, so the export has to take it from the context.
    comma->takeValueForKey(text("=1+1, \"Q\"").get(), *text("lastname"));
    memberships->selectObjects(memberships->displayedObjects());
    answerPanel(&path);
    click("CSV");
    auto rows = csvRows(path);
    // One header line and the four current memberships.
    ASSERT_EQ(rows.size(), 5u) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows[0], "Company|Salutation|Title|First name|Last name|Role|News|Remark|E-mail");
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Handel Ost|Herr||Clara|'=1+1, \"Q\"|Einkauf|1||"), rows.end()) << rows[1];

    // The row is looked up by the person's name, as the list's order is not fixed by this test.
    size_t annasRow = 0;
    for (size_t row = 0; row < memberships->displayedObjects().count(); ++row)
        if (textOfValue(memberships->displayedObjects().objectAtIndex(row)->valueForKeyPath(*text("person.name")).get()) == "Alt, Anna")
            annasRow = row;
    FormTableView* table = nullptr;
    // The window can have several tables; the one wanted is the one showing the membership list.
    for (FormTableView* each : viewsIn<FormTableView>(*window))
        if (each->displayGroup() == memberships)
            table = each;
    ASSERT_TRUE(table);
    Window* manager = window;
    // Converting to no particular view gives window coordinates, counted from the bottom, whereas
    // the posted mouse position counts from the top. In a content view 600 high, a row centred at
    // 580 is therefore clicked at 20.
    const Rect row = table->convertRectToView(table->rectOfRow(static_cast<long>(annasRow)), nullptr);
    const double x = row.midX(), y = manager->contentView()->bounds().size.height - row.midY();
    // Both clicks are posted at the same spot before any input is delivered, so they arrive
    // together as a double click.
    for (int click = 0; click < 2; ++click) {
        postMousePress(*manager, x, y);
        postMouseRelease(*manager, x, y);
    }
    deliverPostedInput();
    endOfEvent();
    bool opened = false;
    // The viewer is recognised as another visible window with a text field that holds exactly the
    // last name "Alt".
    for (const Ref<Window>& each : Application::sharedApplication().windows())
        if (each.get() != manager && each->isVisible())
            for (TextField* field : viewsIn<TextField>(*each))
                opened = opened || field->stringValue()->utf8() == "Alt";
    EXPECT_TRUE(opened) << "the viewer of Anna Alt";
}

// The correction: Anna matches once (company by its first word; salutation and a known title),
// Clara under another company does not (reported with her line number), Dora matches twice and
// stays as she was; a line feed in a quoted cell joins its lines; lines of fewer than 8 fields are
// left out. The report keeps the lines of an
// earlier run and is the user's alone.
TEST_F(ContactsPersonManager, TheNewsCorrectionSetsTheMatchedAndReportsTheUnmatched)
{
    // Makes "Dr." a known title, so that the import can link it to Anna. "Prof." is not stored,
    // but Clara's line finds no match and leaves no degree either.
    insertObject(*context, "Contacts_PersonTitle", {{"denotation", text("Dr.")}});
    context->saveChanges();
    const std::string report = NewsletterImport::reportPath()->utf8();
    // Checked before anything is written, so that the test stops here if the report would go to a
    // different folder.
    ASSERT_NE(report.find("/Library/Tessarine/"), std::string::npos);
    std::filesystem::create_directories(std::filesystem::path(report).parent_path());
    // A line from an earlier run, which the import must keep in front of its own.
    std::ofstream(report) << "1\tEarlier\tRun\tFirma\n";

    const std::string path = scratch("news.csv");
    std::ofstream(path, std::ios::binary) << "Firma\tx\tx\tx\tAnrede\tNachname\tVorname\tTitel\r\n"
                                             "Holzwerk Ost\tx\tx\tx\tFrau\tAlt\tAnna\t  Dr.  \r\n"
                                             "Sägewerk\tx\tx\tx\tFrau\tCole\tClara\tProf.\r\n"
                                             "Holzwerk\tx\tx\tx\tHerr\tDoppel\tDora\tDr.\r\n"
                                             "\"Neu\nholz\"\tx\tx\tx\tHerr\tNeu\tNina\t\r\n"
                                             "zu\tkurz\r\n";
    collectMessages();
    importThrough("Correct news", path);
    EXPECT_TRUE(messages.empty());

    auto anna = personNamed("Alt, Anna");
    ASSERT_TRUE(anna);
    EXPECT_EQ(textOfValue(anna->valueForKey(*text("sex")).get()), "1");
    EXPECT_EQ(textOfValue(anna->valueForKeyPath(*text("title.denotation")).get()), "Dr.");
    auto dora = personNamed("Doppel, Dora");
    EXPECT_EQ(dora->valueForKey(*text("title")), nullptr) << "two matches change nothing";
    EXPECT_EQ(personNamed("Cole, Clara")->valueForKey(*text("academicDegree")), nullptr);
    EXPECT_TRUE(context->hasChanges()) << "the user saves";

    auto written = Data::withContentsOfFile(*text(report.c_str()));
    ASSERT_TRUE(written);
    const std::string reported = "1\tEarlier\tRun\tFirma\n1\tVorname\tNachname\tFirma\n3\tClara\tCole\tSägewerk\n5\tNina\tNeu\tNeuholz";
    EXPECT_EQ(std::string(written->view()), reported) << "the header is a line without match";
    struct stat file {}, folder {};
    ASSERT_EQ(::stat(report.c_str(), &file), 0);
    ASSERT_EQ(::stat(std::filesystem::path(report).parent_path().c_str(), &folder), 0);
    // The mask leaves the permission bits, as st_mode also holds the file type.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // All matched: the report holds only what it started with.
    const std::string matched = scratch("matched.csv");
    // This file has no header, and its first line is read as data like any other. The salutation
    // "Herr" turns Anna's value from 1 back to 0, which shows that the line was applied although
    // the report did not grow.
    std::ofstream(matched, std::ios::binary) << "Holzwerk\tx\tx\tx\tHerr\tAlt\tAnna\tDr.\n";
    importThrough("Correct news", matched);
    written = Data::withContentsOfFile(*text(report.c_str()));
    EXPECT_EQ(std::string(written->view()), reported);
    EXPECT_EQ(textOfValue(anna->valueForKey(*text("sex")).get()), "0");
}

// The company's first word is taken as written: a "*" or "?" in it is no wildcard (the case of its
// letters aside, as the pattern of the lookup reads it).
TEST_F(ContactsPersonManager, TheNewsCorrectionTakesTheCompanysWordAsWritten)
{
    // Clara's company is "Handel Ost". Read as patterns, both words would fit "Handel"; taken
    // literally, neither does, so both lines count as unmatched.
    const std::string lines = "H*andel\tx\tx\tx\tHerr\tCole\tClara\t\n"
                              "Hand?l\tx\tx\tx\tHerr\tCole\tClara\t\n";
    auto imported = NewsletterImport::correctText(lines, *context);
    EXPECT_EQ(imported.changed, 0);
    EXPECT_EQ(imported.unmatched, 2);
    EXPECT_FALSE(context->hasChanges());
    // The same person with the word in small letters is found, so the two refusals above come from
    // the special characters and not from the rest of the line.
    imported = NewsletterImport::correctText("handel\tx\tx\tx\tHerr\tCole\tClara\t\n", *context);
    EXPECT_EQ(imported.changed, 1);
    EXPECT_EQ(textOfValue(personNamed("Cole, Clara")->valueForKey(*text("sex")).get()), "0");
}

// The removal clears the mark of each marked membership of the names whose company's name begins
// the line's company, and notes it in the remark; an unknown title becomes the degree.
TEST_F(ContactsPersonManager, TheNewsRemovalClearsTheMarkOfTheCompaniesNamed)
{
    const std::string path = scratch("remove.csv");
    // Here the stored company name must begin the name in the line, the reverse of the
    // correction's first word. "Holzwerk Nord GmbH & Co. KG" begins with "Holzwerk Nord GmbH" but
    // not with "Holzwerk Süd". "Handel" is shorter than "Handel Ost", so Clara keeps her mark, and
    // the last line has too few cells.
    std::ofstream(path, std::ios::binary) << "Holzwerk Nord GmbH & Co. KG\tx\tx\tx\tFrau\tDoppel\tDora\tMag.\n"
                                             "Handel\tx\tx\tx\tFrau\tCole\tClara\t\n"
                                             "zu kurz\tx\tx\n";
    click("Search");
    // Both of Dora's memberships get a remark, to show that the note is added after existing text
    // and only where the mark is cleared.
    for (const auto& membership : memberships->displayedObjects().elements())
        if (textOfValue(membership->valueForKeyPath(*text("person.name")).get()) == "Doppel, Dora")
            membership->takeValueForKey(text("Messe 2024").get(), *text("remark"));
    importThrough("Remove news", path);
    // Mark and remark by person and company, so that Dora's two memberships stay apart.
    std::map<std::string, std::pair<std::string, std::string>> marks;
    for (const auto& membership : memberships->displayedObjects().elements())
        marks[textOfValue(membership->valueForKeyPath(*text("person.name")).get()) + " @ "
            + textOfValue(membership->valueForKeyPath(*text("backTo_Company_company_contacts.name")).get())] = {
            textOfValue(membership->valueForKey(*text("execNews")).get()), textOfValue(membership->valueForKey(*text("remark")).get())};
    EXPECT_EQ(marks, (std::map<std::string, std::pair<std::string, std::string>> {
                         {"Alt, Anna @ Holzwerk Nord GmbH", {"1", "(nil)"}},
                         {"Cole, Clara @ Handel Ost", {"1", "(nil)"}},
                         {"Doppel, Dora @ Holzwerk Nord GmbH", {"0", "Messe 2024; Newsletter abbestellt"}},
                         {"Doppel, Dora @ Holzwerk Süd", {"1", "Messe 2024"}},
                     }));
    // "Mag." is not among the stored titles, so it goes into the degree as text.
    EXPECT_EQ(textOfValue(personNamed("Doppel, Dora")->valueForKey(*text("academicDegree")).get()), "Mag.");
    // The import leaves its changes unsaved; the form's own button must store them, after which
    // the context has none left.
    click("Save");
    EXPECT_FALSE(context->hasChanges());
}

// The role pop-up below the list names the roles; the one chosen becomes the selected membership's
// role, and the remark is edited in its column.
TEST_F(ContactsPersonManager, TheSelectedMembershipTakesTheRoleChosen)
{
    click("Search");
    for (const auto& membership : memberships->displayedObjects().elements())
        if (textOfValue(membership->valueForKeyPath(*text("person.name")).get()) == "Alt, Anna")
            memberships->selectObject(membership.get());
    auto popUps = viewsIn<PopUpButton>(*window);
    ASSERT_EQ(popUps.size(), 1u);
    PopUpButton* roles = popUps.front();
    // The pop-up has to follow the selection in the list, and Anna was seeded as "Chef".
    EXPECT_EQ(roles->titleOfSelectedItem()->utf8(), "Chef");
    ASSERT_TRUE(roles->selectItemWithTitle(*text("Einkauf")));
    // The action is sent explicitly after the item is chosen, in place of a user's pick, so that
    // the form hands the role to the selected membership.
    roles->sendAction(roles->action(), roles->target());
    endOfEvent();
    auto* anna = as<OVObject>(memberships->selectedObject());
    ASSERT_TRUE(anna);
    EXPECT_EQ(textOfValue(anna->valueForKeyPath(*text("role.name")).get()), "Einkauf");
    click("Save");
    EXPECT_FALSE(context->hasChanges());
    // A new search must see the saved role: "Einkauf" gave only Clara before and now gives Anna
    // too, while Bert stays out because his membership has ended.
    choose("Contacts_ContactRole", {"Einkauf"});
    click("Search");
    EXPECT_EQ(listed(), (std::vector<std::string> {"Alt, Anna @ Holzwerk Nord GmbH", "Cole, Clara @ Handel Ost"}));
}
