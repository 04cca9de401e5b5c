// The companies' web pages on the web host (a free port, 127.0.0.1) over the program's database
// with the contacts module: the list searched by the beginning of a name, a company made, edited
// and deleted over HTTP; every page passes the HTML checker, what was stored is read back with
// SQLite.

#include "Platform/Core/Values/Date.h"
#include "Tessarine/tests/ContactsWebPagesTestSupport.h"

#include <algorithm>
#include <map>

class ContactsCompanyPages : public ContactsWebPagesTest {
protected:
    ContactsCompanyPages()
        : ContactsWebPagesTest("607C29AB-3A7B-4982-8CF0-83473BDF2E0F-3823-00001BDE84B54E4F", "45D70F98-0841-4ED5-8107-6E56D101383F-16102-00002073BBE8F9ED",
              "Companies", "Company")
    {
    }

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
        // Name, made how many minutes ago.
        for (auto [name, minutes] : {std::pair {"Holzhof", 120}, {"Holzbau*Nord", 120}, {"Sägewerk", 1440}, {"100% Bio", 120}, {"Neu GmbH", 5}}) {
            auto company = context->createObjectForEntity(context->entityNamed(*text("Contacts_Company"), false).get());
            context->insertObject(*company);
            company->takeValueForKey(text(name).get(), text("name").get());
            company->takeValueForKey(Date::dateWithTimeIntervalSince1970(now - minutes * 60).get(), text("creation").get());
            keys[name] = company;
        }
        context->saveChanges();
    }

    // The names the list's cells show, sorted.
    std::vector<std::string> listed() const
    {
        std::vector<std::string> names;
        for (const auto& [name, company] : keys) {
            std::string cell = name;
            for (auto [plain, escaped] : {std::pair {"ä", "&auml;"}})
                if (size_t at = cell.find(plain); at != std::string::npos)
                    cell.replace(at, std::string(plain).size(), escaped);
            if (shown.find("<td>" + cell + "</td>") != std::string::npos)
                names.push_back(name);
        }
        return names;
    }
    std::vector<std::string> search(const char* typed)
    {
        postShown({{"id_2", typed}, {"id_3", "Search"}});
        return listed();
    }
    // Searches the text, selects the company and presses Edit.
    void edit(const char* typed, const std::string& name)
    {
        search(typed);
        show(listAddress + "&select_" + textOfValue(keys.at(name)->primaryKey().get()));
        postShown({{"id_5", "Edit"}});
    }

    // The stored names of contacts, read with SQLite.
    std::vector<std::string> storedNames() const
    {
        auto column = rowsInFile(*file, "SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = 'Contacts.Contact.name'").at(0).at(0);
        auto table = rowsInFile(*file, "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE IDENTIFICATION = 'Contacts.Contact'").at(0).at(0);
        std::vector<std::string> names;
        for (const auto& row : rowsInFile(*file, ("SELECT " + column + " FROM " + table + " WHERE " + column + " IS NOT NULL ORDER BY 1").c_str()))
            names.push_back(row.at(0));
        return names;
    }
    bool stored(const std::string& name) const
    {
        auto names = storedNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    std::map<std::string, Ref<OVObject>> keys;
};

// The search takes the beginning of the name, letter case ignored, and every character as itself:
// "*", "?" and "%" are letters like any other. A search without text answers "Contacts_54".
TEST_F(ContactsCompanyPages, TheListFindsCompaniesByTheBeginningOfTheirName)
{
    openList("ROOT", "");
    EXPECT_EQ(listed(), std::vector<std::string> {}) << "nothing is fetched before a search";
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases {
        {"holz", {"Holzbau*Nord", "Holzhof"}},
        {"HOLZH", {"Holzhof"}},
        {"Holz*", {}},
        {"holzbau*", {"Holzbau*Nord"}},
        {"?olz", {}},
        {"Holzba?", {}},
        {"100%", {"100% Bio"}},
        {"10%", {}},
        {"SÄ", {"Sägewerk"}},
        {"hof", {}},
    };
    for (const auto& [typed, expected] : cases) {
        EXPECT_EQ(search(typed), expected) << "searching \"" << typed << "\"";
        EXPECT_TRUE(isList(shown)) << browserText(shown);
    }
    search("");
    EXPECT_NE(browserText(shown).find("Please enter the beginning of a company's name."), std::string::npos) << browserText(shown);
}

// New shows the company page on a company named "<untitled>" (shown as text), inserted but stored
// only by Save, which goes back to the list; the session's one company page shows every edited
// company in turn, and a company left unsaved is not stored by a later post of the list.
TEST_F(ContactsCompanyPages, ANewCompanyIsNamedAndSaved)
{
    openList("ROOT", "");
    const auto before = storedNames();
    postShown({{"id_6", "New"}});
    ASSERT_TRUE(isObject(shown)) << browserText(shown);
    EXPECT_TRUE(showsField(shown, "id_2", "<untitled>")) << shown;
    EXPECT_EQ(storedNames(), before) << "the new company waits for Save";
    show(listAddress);
    search("z");
    EXPECT_EQ(storedNames(), before) << "the company left unsaved stays unsaved";

    postShown({{"id_6", "New"}});
    ASSERT_TRUE(isObject(shown)) << browserText(shown);
    postShown({{"id_2", "Zimmerei <b>Zahn</b>"}, {"id_3", "ZZ"}, {"id_4", "Save"}});
    EXPECT_TRUE(isList(shown)) << browserText(shown);
    EXPECT_TRUE(stored("Zimmerei <b>Zahn</b>"));
    EXPECT_FALSE(stored("<untitled>"));
    search("zimm");
    EXPECT_NE(browserText(shown).find("Zimmerei <b>Zahn</b>"), std::string::npos) << "shown as text: " << shown;

    edit("holzh", "Holzhof");
    ASSERT_TRUE(isObject(shown)) << browserText(shown);
    EXPECT_TRUE(showsField(shown, "id_2", "Holzhof"));
    show(listAddress);
    edit("sä", "Sägewerk");
    show(objectAddress);
    EXPECT_TRUE(showsField(shown, "id_2", "Sägewerk")) << "the same page shows the company edited last: " << shown;
}

// Delete removes a company made minutes ago and refuses one made a day ago with "Contacts_42".
TEST_F(ContactsCompanyPages, OnlyRecentCompaniesAreDeleted)
{
    openList("ROOT", "");
    edit("neu", "Neu GmbH");
    postShown({{"id_5", "Delete"}});
    EXPECT_TRUE(isList(shown)) << browserText(shown);
    EXPECT_FALSE(stored("Neu GmbH")) << "made 5 minutes ago";

    edit("sä", "Sägewerk");
    postShown({{"id_5", "Delete"}});
    EXPECT_NE(browserText(shown).find("more than 20 minutes ago"), std::string::npos) << browserText(shown);
    EXPECT_TRUE(stored("Sägewerk")) << "made a day ago";
}

// A shop customer (a website user) reads a message in place of the list and of the company page.
TEST_F(ContactsCompanyPages, ShopCustomersAreRefused)
{
    addWebsiteUsers({{"clara", "open sesame"}});
    startHost(std::string("userEntityName = Demo_WebUser; designatedPagesForWebsiteUsers = { clara = (CompaniesPage); };"));
    openList("clara", "open sesame");
    EXPECT_NE(browserText(shown).find("The companies are open to users of the database only."), std::string::npos) << browserText(shown);
    EXPECT_EQ(shown.find("Holzhof"), std::string::npos);
    EXPECT_FALSE(isObject(get(objectAddress, cookie)->body)) << "the company page is refused as well";
}

// In a real browser (Chromium headless): the list opened from the menu, "holz" typed and Search
// pressed; the screenshot shows the two rows found in dark text.
TEST_F(ContactsCompanyPages, InABrowserTheCompaniesListIsSearched)
{
    int status = 0;
    const std::string output = runBrowserCheck(std::string(TEST_BINARY_DIR) + "/web-companies-check.png", "Companies id_2 holz Search", status);
    EXPECT_EQ(status, 0) << output;
    const size_t after = output.find("page text after:");
    ASSERT_NE(after, std::string::npos) << output;
    const std::string found = output.substr(after, output.find('\n', after) - after);
    EXPECT_NE(found.find("Holzhof"), std::string::npos) << found;
    EXPECT_EQ(found.find("Sägewerk"), std::string::npos) << found;
    EXPECT_TRUE(std::regex_search(output, std::regex("row 1 dark: yes\nrow 2 dark: yes\n"))) << output;
    EXPECT_NE(output.find("dialogs: 0"), std::string::npos) << output;
}
