// The persons' web pages on the web host (a free port, 127.0.0.1) over the program's database with
// the contacts module: the list searched by the beginning of a name, a person edited, made and
// deleted over HTTP; every page passes the HTML checker, what was stored is read back with SQLite.

#include "Platform/Core/Values/Date.h"
#include "Tessarine/tests/ContactsWebPagesTestSupport.h"

#include <algorithm>
#include <map>

class ContactsPersonPages : public ContactsWebPagesTest {
protected:
    ContactsPersonPages() : ContactsWebPagesTest("PersonsPage", "9AF3EE8A-95FC-4246-A2D4-CC6A9BF5E3D7-400-000002F27469102B", "Persons", "Person") {}

    void SetUp() override
    {
        ContactsWebPagesTest::SetUp();
        if (HasFatalFailure())
            return;
        auto connection = logOn("ROOT");
        ASSERT_TRUE(connection);
        auto* context = static_cast<OVApplicationContext*>(connection->editingContext());
        context->loadApplication(text("Tessarine").get());
        const double now = Date::date()->timeIntervalSince1970();
        // Last name, first name, made how many minutes ago.
        for (auto [last, first, minutes] : {std::tuple {"Müller", "Anna", 120}, {"Mustermann", "Max", 120}, {"O'Neil", "Owen", 120},
                 {"5% Rabatt", "Rita", 120}, {"50 Jahre", "Jan", 120}, {"Neu", "Nora", 5}}) {
            auto person = context->createObjectForEntity(context->entityNamed(*text("Contacts_Person"), false).get());
            context->insertObject(*person);
            person->takeValueForKey(text(last).get(), text("lastname").get());
            person->takeValueForKey(text(first).get(), text("firstname").get());
            person->takeValueForKey(Date::dateWithTimeIntervalSince1970(now - minutes * 60).get(), text("creation").get());
            made.emplace_back(last, person);
        }
        context->saveChanges();
        for (auto& [last, person] : made)
            keys[last] = textOfValue(person->primaryKey().get());
    }

    // The last names the list's cells show, in their order.
    std::vector<std::string> listed() const
    {
        auto cell = [](std::string name) {
            for (auto [plain, escaped] : {std::pair {"ü", "&uuml;"}, {"'", "&#39;"}})
                for (size_t at; (at = name.find(plain)) != std::string::npos;)
                    name.replace(at, std::string(plain).size(), escaped);
            return "<td>" + name + "</td>";
        };
        std::vector<std::pair<size_t, std::string>> found;
        for (const auto& [last, key] : keys)
            if (size_t at = shown.find(cell(last)); at != std::string::npos)
                found.emplace_back(at, last);
        std::sort(found.begin(), found.end());
        std::vector<std::string> names;
        for (const auto& [at, last] : found)
            names.push_back(last);
        return names;
    }
    std::vector<std::string> search(const char* text)
    {
        postShown({{"id_2", text}, {"id_3", "Search"}});
        return listed();
    }
    void select(const std::string& last) { show(listAddress + "&select_" + keys.at(last)); }
    // Searches the text, selects the person of the last name and presses Edit.
    void edit(const char* text, const std::string& last)
    {
        search(text);
        select(last);
        postShown({{"id_5", "Edit"}});
    }

    // The stored persons' "last|first", sorted, read with SQLite.
    std::vector<std::string> storedPersons() const
    {
        auto column = [&](const char* name) {
            return rowsInFile(*file, (std::string("SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = 'Contacts.Person.") + name + "'").c_str())
                .at(0)
                .at(0);
        };
        const std::string last = column("lastname");
        const std::string table
            = rowsInFile(*file, ("SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table' AND p.name = '" + last + "'").c_str())
                  .at(0)
                  .at(0);
        std::vector<std::string> persons;
        for (const auto& row : rowsInFile(*file, ("SELECT COALESCE(" + last + ", '') || '|' || COALESCE(" + column("firstname") + ", '') FROM " + table
                                                    + " WHERE " + last + " IS NOT NULL OR " + column("firstname") + " IS NOT NULL ORDER BY 1")
                                                     .c_str()))
            persons.push_back(row.at(0));
        return persons;
    }
    bool stored(const std::string& person) const
    {
        auto persons = storedPersons();
        return std::find(persons.begin(), persons.end(), person) != persons.end();
    }

    std::vector<std::pair<std::string, Ref<OVObject>>> made;
    // The persons' keys by last name.
    std::map<std::string, std::string> keys;
};

// The search takes the beginning of the first or the last name, letter case ignored; "%" and "'"
// are letters like any other, and an empty text leaves the list as it was.
TEST_F(ContactsPersonPages, TheListFindsPersonsByTheBeginningOfAName)
{
    openList("ROOT", "");
    EXPECT_EQ(listed(), std::vector<std::string> {}) << "nothing is fetched before a search";
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases {
        {"mü", {"Müller"}},
        {"MU", {"Mustermann"}},
        {"MÜ", {"Müller"}},
        {"ow", {"O'Neil"}},
        {"O'", {"O'Neil"}},
        {"5%", {"5% Rabatt"}},
        {"ller", {}},
        {"", {}},
        {"nora", {"Neu"}},
        {"", {"Neu"}},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(search(typed), expected) << "searching \"" << typed << "\"";
    EXPECT_TRUE(isList(shown));
}

// Edit opens the selected person; Save stores the posted names and goes back to the list, which
// shows them. Edit without a selection shows the list again.
TEST_F(ContactsPersonPages, APersonIsEditedAndSaved)
{
    openList("ROOT", "");
    search("zz");
    postShown({{"id_5", "Edit"}});
    EXPECT_TRUE(isList(shown)) << "no person is selected: " << browserText(shown);

    edit("mü", "Müller");
    ASSERT_TRUE(isObject(shown)) << browserText(shown);
    EXPECT_TRUE(showsField(shown, "id_2", "Müller")) << shown;
    EXPECT_TRUE(showsField(shown, "id_3", "Anna"));

    postShown({{"id_2", "Müller-<b>Lüdenscheidt</b>"}, {"id_3", "Anna"}, {"id_4", "Save"}});
    EXPECT_TRUE(isList(shown)) << browserText(shown);
    EXPECT_NE(browserText(shown).find("Müller-<b>Lüdenscheidt</b>"), std::string::npos) << "shown as text: " << shown;
    EXPECT_TRUE(stored("Müller-<b>Lüdenscheidt</b>|Anna"));
    EXPECT_FALSE(stored("Müller|Anna"));
}

// New opens the person page on a new person that is inserted but not stored until Save (one left
// unsaved is not stored by a later post of the list either); Delete
// removes a person made minutes ago and refuses one of two hours with "Contacts_42".
TEST_F(ContactsPersonPages, NewPersonsAreSavedAndOnlyRecentOnesDeleted)
{
    openList("ROOT", "");
    const auto before = storedPersons();
    postShown({{"id_6", "New"}});
    ASSERT_TRUE(isObject(shown)) << browserText(shown);
    EXPECT_EQ(storedPersons(), before) << "the new person waits for Save";
    // Left without Save: the list's next post stores nothing.
    show(listAddress);
    search("z");
    EXPECT_EQ(storedPersons(), before) << "the person left unsaved stays unsaved";
    postShown({{"id_6", "New"}});
    ASSERT_TRUE(isObject(shown)) << browserText(shown);
    postShown({{"id_2", "Zander"}, {"id_3", "Zoe"}, {"id_4", "Save"}});
    EXPECT_TRUE(isList(shown));
    EXPECT_TRUE(stored("Zander|Zoe"));

    edit("ne", "Neu");
    postShown({{"id_5", "Delete"}});
    EXPECT_TRUE(isList(shown)) << browserText(shown);
    EXPECT_FALSE(stored("Neu|Nora")) << "made 5 minutes ago";
    EXPECT_EQ(listed(), std::vector<std::string> {});

    edit("mu", "Mustermann");
    postShown({{"id_5", "Delete"}});
    EXPECT_NE(browserText(shown).find("more than 20 minutes ago"), std::string::npos) << browserText(shown);
    EXPECT_TRUE(stored("Mustermann|Max")) << "made 2 hours ago";
}

// The session's database user decides: one who may only read a person changes and deletes
// nothing of it; a shop customer (a website user) reads a message instead of persons.
TEST_F(ContactsPersonPages, RightsAreTheDatabaseUsersAndShopCustomersAreRefused)
{
    {
        auto connection = logOn("ROOT");
        ASSERT_TRUE(connection);
        auto* context = connection->editingContext();
        static_cast<OVApplicationContext*>(context)->loadApplication(text("Tessarine").get());
        // Made with the rights of their owner alone but reading for everybody.
        for (auto [last, first] : {std::pair {"Gesperrt", "Greta"}, {"Geschützt", "Gero"}}) {
            auto person = context->createObjectForEntity(context->entityNamed(*text("Contacts_Person"), false).get());
            context->insertObject(*person);
            person->takeValueForKey(text(last).get(), text("lastname").get());
            person->takeValueForKey(text(first).get(), text("firstname").get());
            person->takeValueForKey(Number::numberWithInt(449).get(), text("privileges").get());
            made.emplace_back(last, person);
        }
        context->saveChanges();
        for (size_t index = made.size() - 2; index < made.size(); ++index)
            keys[made[index].first] = textOfValue(made[index].second->primaryKey().get());
    }
    ASSERT_TRUE(addDatabaseUsers(*file, {{"ANNA", "anna's secret"}}));
    addWebsiteUsers({{"clara", "open sesame"}});
    startHost("userEntityName = Demo_WebUser; designatedPagesForWebsiteUsers = { clara = (PersonsPage); };");

    openList("ANNA", "anna's secret");
    edit("gesp", "Gesperrt");
    ASSERT_TRUE(isObject(shown)) << browserText(shown);
    postShown({{"id_2", "Anders"}, {"id_4", "Save"}});
    EXPECT_TRUE(stored("Gesperrt|Greta")) << "read only for ANNA";
    EXPECT_FALSE(stored("Anders|Greta"));

    show(listAddress);
    edit("gesch", "Geschützt");
    postShown({{"id_5", "Delete"}});
    EXPECT_NE(browserText(shown).find("cannot be changed with your rights"), std::string::npos) << browserText(shown);
    EXPECT_TRUE(stored("Geschützt|Gero")) << "made just now, but not ANNA's to delete";

    openList("clara", "open sesame");
    EXPECT_NE(browserText(shown).find("The persons are open to users of the database only."), std::string::npos) << browserText(shown);
    EXPECT_EQ(shown.find("Müller"), std::string::npos);
    EXPECT_FALSE(isObject(get(objectAddress, cookie)->body)) << "the person page is refused as well";
}

// The demo's page of the same name keeps its own form: a page class is looked up in the module of
// its row.
TEST_F(ContactsPersonPages, TheDemosPersonsPageIsNotTheModules)
{
    openList("ROOT", "");
    show(listAddress.substr(0, listAddress.rfind('/')) + "/DEMO-PERSONS-PAGE");
    EXPECT_NE(browserText(shown).find("Ada"), std::string::npos) << browserText(shown);
    EXPECT_FALSE(isList(shown));
}

// In a real browser (Chromium headless): the list opened from the menu ("Persons", the module's page;
// the demo's is "Demo Persons"), "mü" typed and Search pressed; the screenshot shows the rows found
// in dark text.
TEST_F(ContactsPersonPages, InABrowserThePersonsListIsSearched)
{
    int status = 0;
    const std::string output = runBrowserCheck(std::string(TEST_BINARY_DIR) + "/web-persons-check.png", "Persons id_2 mü Search", status);
    EXPECT_EQ(status, 0) << output;
    const size_t after = output.find("page text after:");
    ASSERT_NE(after, std::string::npos) << output;
    const std::string found = output.substr(after, output.find('\n', after) - after);
    EXPECT_NE(found.find("Müller"), std::string::npos) << found;
    EXPECT_EQ(found.find("Mustermann"), std::string::npos) << found;
    EXPECT_TRUE(std::regex_search(output, std::regex("row 1 dark: yes\nrow 2 dark: yes\n"))) << output;
    EXPECT_NE(output.find("dialogs: 0"), std::string::npos) << output;
}
