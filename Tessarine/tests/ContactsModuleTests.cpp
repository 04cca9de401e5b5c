#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "TessarineBundle/Contacts/Logic/ContactsCompanySearch.h"
#include "TessarineBundle/Contacts/Model/ContactsResources.h"
#include "Tessarine/tests/TessarineTestSupport.h"

#include <cstdlib>
#include <map>

namespace {

using FileRows = std::vector<std::vector<std::string>>;

FileRows contactsTables(const String& file)
{
    return rowsInFile(file, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = (SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'Contact')");
}

} // namespace

class ContactsModule : public TessarineDatabaseTest {
protected:
    // The program's first start on a fresh file: both bundles imported as ROOT.
    void importBothBundles()
    {
        UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(1).get(), *text("forceUpdate"));
        auto result = importAsRoot(programResourcePaths());
        ASSERT_TRUE(result.applicationImported);
    }

    // A log-on whose context has the application's entities, as a form's has.
    Ref<OVDatabaseConnection> logOnWithModule()
    {
        auto connection = logOn("ROOT");
        if (connection)
            connection->editingContext()->loadAllAvailableModules();
        return connection;
    }

    // A company stored through the module's model, with its location.
    void storeCompany(OVEditingContext& context, const char* name, const char* city, const char* debitorIdent = nullptr)
    {
        auto company = context.createObjectForEntity(context.entityNamed(*text("Contacts_Company"), false).get());
        ASSERT_TRUE(company) << "the model has no company";
        context.insertObject(*company);
        company->takeValueForKey(text(name).get(), text("name").get());
        if (debitorIdent)
            company->takeValueForKey(text(debitorIdent).get(), text("debitorIdent").get());
        auto location = context.createObjectForEntity(context.entityNamed(*text("Contacts_Location"), false).get());
        context.insertObject(*location);
        location->takeValueForKey(text(city).get(), text("city").get());
        company->addObjectToBothSidesOfRelationshipWithKey(location.get(), *text("location"));
    }

    std::vector<std::string> namesFound(OVEditingContext& context, const CompanyQuickSearch& search)
    {
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Company").get(), search.qualifier(), nullptr);
        auto companies = context.objectsWithFetchSpecification(*specification);
        std::vector<std::string> names;
        // As the list does, a case-sensitive search checks the fetched companies in memory too:
        // SQLite's LIKE ignores the case of ASCII letters.
        for (const auto& company : companies->elements())
            if (!search.caseSensitive || search.qualifier()->evaluateWithObject(company.get()))
                names.push_back(textOfValue(static_cast<OVObject&>(*company).valueForKey(*text("name")).get()));
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The committed resources are the generator's output, byte for byte. Regenerate deliberately:
// TESSARINE_REGENERATE_GOLDEN=1 build/bin/TessarineTests --gtest_filter='ContactsModule.TheCommitted*'
TEST_F(ContactsModule, TheCommittedResourcesAreWhatTheGeneratorWrites)
{
    auto connection = logOn("ROOT", true);
    ASSERT_TRUE(connection);
    auto texts = makeContactsResources(*connection->editingContext());
    ASSERT_TRUE(texts.model && texts.forms && texts.translations);
    auto paths = businessBundleResourcePaths();
    const std::pair<Ref<String>, Ref<String>> files[] = {{paths.model, texts.model}, {paths.forms, texts.forms}, {paths.translations, texts.translations}};
    for (const auto& [path, written] : files) {
        SCOPED_TRACE(path->utf8());
        if (std::getenv("TESSARINE_REGENERATE_GOLDEN")) {
            ASSERT_TRUE(written->writeToFile(*path, true, StringEncoding::UTF8));
        }
        auto committed = String::withContentsOfFile(*path, StringEncoding::UTF8);
        ASSERT_TRUE(committed) << path->utf8() << " is missing";
        EXPECT_EQ(committed->utf8(), written->utf8());
    }
}

// A fresh home's first start imports the demo and the module: classes with their tables, forms in
// the menu group "Contacts" after "Demo", translations; the next start finds nothing to import.
TEST_F(ContactsModule, TheFirstStartImportsDemoAndModuleAndTheSecondNothing)
{
    importBothBundles();
    EXPECT_EQ(contactsTables(*file), (FileRows {{"1"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT M.NAME FROM TXMODULE M JOIN TXAPPLICATION A ON A.TXAPPLICATIONID = M.BACKTOTXAPPLICATIONMODULESID ORDER BY M.NAME"),
        (FileRows {{"Contacts"}, {"Demo"}}))
        << "the module's import keeps the demo in the application";
    EXPECT_EQ(rowsInFile(*file, "SELECT F.NAME, M.NAME FROM TXGROUP_FORMS E JOIN TXFORM F ON F.TXFORMID = E.TXFORMID "
                                "JOIN TXMENUGROUP M ON M.TXMENUGROUPID = E.MENUGROUPID ORDER BY E.TXGROUP_FORMSID"),
        (FileRows {{"Persons", "Demo"}, {"Shapes", "Demo"}, {"Companies", "Contacts"}, {"Countries", "Contacts"}, {"Debitors", "Contacts"},
            {"Creditors", "Contacts"}, {"Tax Kinds", "Contacts"}, {"Company Search", "Contacts"}, {"Company Exports", "Contacts"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT GERMAN FROM TXTRANSLATION WHERE KEY = 'Companies'"), (FileRows {{"Firmen"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT GERMAN FROM TXTRANSLATION WHERE KEY = 'City'"), (FileRows {{"Ort"}})) << "the demo's translations stay";

    auto connection = logOn("ROOT");
    ASSERT_TRUE(connection);
    EXPECT_FALSE(LogOnImport::resourcesDifferFromImported(*connection->editingContext(), programResourcePaths()));
}

// A database the demo alone was imported into differs from the resources; importing both adds the
// module and keeps the demo (the confirmation before it: ControllerContactsImportTests.cpp).
TEST_F(ContactsModule, ADemoOnlyDatabaseDiffersAndGetsTheModuleBesideTheDemo)
{
    importAsRoot(applicationResourcePaths());
    {
        auto connection = logOn("ROOT");
        ASSERT_TRUE(connection);
        EXPECT_TRUE(LogOnImport::resourcesDifferFromImported(*connection->editingContext(), programResourcePaths()));
    }
    importAsRoot(programResourcePaths());
    EXPECT_EQ(contactsTables(*file), (FileRows {{"1"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM TXCLASS WHERE NAME = 'Person'"), (FileRows {{"2"}})) << "the demo's person and the module's";
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TXFORM ORDER BY NAME"),
        (FileRows {{"Companies"}, {"Company Exports"}, {"Company Search"}, {"Countries"}, {"Creditors"}, {"Debitors"}, {"Persons"}, {"Shapes"}, {"Tax Kinds"}}));
}

// The quick search: "*" is the only wildcard (at the start it searches anywhere, as '*ber' finds
// 'Oberhausen GmbH'); a leading one searches anywhere; a positive number
// also finds the identifiers equal to it; "%", "_", "'" and "\" match themselves.
TEST_F(ContactsModule, TheQuickSearchTakesOnlyTheStarAsWildcard)
{
    importBothBundles();
    {
        auto connection = logOnWithModule();
        ASSERT_TRUE(connection);
        auto& context = *connection->editingContext();
        for (auto [name, city, debitor] : {std::tuple {"Oberhausen GmbH", "Oberhausen", "77"}, {"Bergbau AG", "Essen", "123"},
                 {"123 Logistik", "Köln", nullptr}, {"50% Rabatt", "Bonn", nullptr}, {"5000 Teile", "Bonn", nullptr}, {"a_b Handel", "Ulm", nullptr},
                 {"axb Handel", "Ulm", nullptr}, {"O'Neill Ltd", "Cork", nullptr}, {"Back\\slash", "Kiel", nullptr}})
            storeCompany(context, name, city, debitor);
        context.saveChanges();
    }
    auto connection = logOnWithModule();
    ASSERT_TRUE(connection);
    auto& context = *connection->editingContext();
    struct Case {
        const char* text;
        bool extensive;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"*ber", false, {"Bergbau AG", "Oberhausen GmbH"}},
        {"ber", false, {"Bergbau AG"}},
        {"ber", true, {"Bergbau AG", "Oberhausen GmbH"}},
        {"123", false, {"123 Logistik", "Bergbau AG"}},
        {"50%", false, {"50% Rabatt"}},
        {"a_b", false, {"a_b Handel"}},
        {"O'N", false, {"O'Neill Ltd"}},
        {"Back\\", false, {"Back\\slash"}},
        {"a*b", false, {"a_b Handel", "axb Handel"}},
        {"zzz", false, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        auto typed = text(test.text);
        CompanyQuickSearch search;
        search.text = typed.get();
        search.extensive = test.extensive;
        EXPECT_EQ(namesFound(context, search), test.found);
    }
}

TEST_F(ContactsModule, TheQuickSearchHonoursLetterCaseOnlyWhenAsked)
{
    importBothBundles();
    {
        auto connection = logOnWithModule();
        ASSERT_TRUE(connection);
        storeCompany(*connection->editingContext(), "Oberhausen GmbH", "Oberhausen");
        connection->editingContext()->saveChanges();
    }
    auto connection = logOnWithModule();
    ASSERT_TRUE(connection);
    auto typed = text("ober");
    CompanyQuickSearch search;
    search.text = typed.get();
    EXPECT_EQ(namesFound(*connection->editingContext(), search), (std::vector<std::string> {"Oberhausen GmbH"}));
    search.caseSensitive = true;
    EXPECT_EQ(namesFound(*connection->editingContext(), search), (std::vector<std::string> {}));
}

// Each message, English and German, has the placeholders its callers fill.
TEST(ContactsMessages, EachTextHasThePlaceholdersItsCallersFill)
{
    ASSERT_TRUE(loadBundleNamed(*String::withUTF8("TessarineBundle")));
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        for (auto [ident, placeholders] : {std::pair {"Contacts_52", 1}, {"Contacts_56", 0}}) {
            auto message = SRErrorManager::messageForErrorIdent(*text(ident), *text("TessarineBundle"), language)->utf8();
            EXPECT_EQ(message.find("Error:"), std::string::npos) << ident << " is missing";
            size_t count = 0;
            for (size_t at = message.find('%'); at != std::string::npos; at = message.find('%', at + 1))
                ++count;
            EXPECT_EQ(count, static_cast<size_t>(placeholders)) << message;
        }
    }
}

// With the classes A and B chosen, "any" finds the companies of either, "all" only those of both;
// the text narrows both.
TEST_F(ContactsModule, TheQuickSearchTakesAnyOrAllOfTheChosenClasses)
{
    importBothBundles();
    {
        auto connection = logOnWithModule();
        ASSERT_TRUE(connection);
        auto& context = *connection->editingContext();
        storeCompany(context, "Alpha", "Aachen");
        storeCompany(context, "Beta", "Bonn");
        storeCompany(context, "Gamma", "Gera");
        auto classEntity = context.entityNamed(*text("Contacts_ContactClass"), false);
        std::map<std::string, Ref<OVObject>> classes;
        for (const char* name : {"A", "B"}) {
            classes[name] = context.createObjectForEntity(classEntity.get());
            context.insertObject(*classes[name]);
            classes[name]->takeValueForKey(text(name).get(), *text("name"));
        }
        context.saveChanges();
        auto companies = context.objectsWithFetchSpecification(
            *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Company").get(), nullptr, nullptr));
        for (const auto& company : companies->elements()) {
            auto& each = static_cast<OVObject&>(*company);
            std::string name = textOfValue(each.valueForKey(*text("name")).get());
            if (name == "Alpha" || name == "Beta")
                each.addObjectToBothSidesOfRelationshipWithKey(classes["A"].get(), *text("contactClasses"));
            if (name == "Beta")
                each.addObjectToBothSidesOfRelationshipWithKey(classes["B"].get(), *text("contactClasses"));
        }
        context.saveChanges();
    }
    auto connection = logOnWithModule();
    ASSERT_TRUE(connection);
    auto& context = *connection->editingContext();
    auto chosen = context.objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_ContactClass").get(), nullptr, nullptr));
    ASSERT_EQ(chosen->count(), 2u);
    CompanyQuickSearch search;
    search.contactClasses = chosen.get();
    EXPECT_EQ(namesFound(context, search), (std::vector<std::string> {"Alpha", "Beta"}));
    search.allClasses = true;
    EXPECT_EQ(namesFound(context, search), (std::vector<std::string> {"Beta"}));
    auto typed = text("Al");
    search.text = typed.get();
    EXPECT_EQ(namesFound(context, search), (std::vector<std::string> {}));
    search.allClasses = false;
    EXPECT_EQ(namesFound(context, search), (std::vector<std::string> {"Alpha"}));
}
