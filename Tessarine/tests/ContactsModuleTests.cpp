/*
 * Runs the contacts module against a database file, from the import of its resources to the rules
 * of its business objects. The fixture's tests mostly import the bundles first, then log on, work
 * through the connection's editing context and compare values read by key, or rows read from the
 * file with plain SQL. What a later log-on is to see has to be saved before it, so several tests
 * prepare their data in an inner block and ask their questions through a second connection. The
 * message test stands apart: it uses no fixture and loads the bundle itself.
 */
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "TessarineBundle/Contacts/Logic/ContactsCompanySearch.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Company.h"
#include "TessarineBundle/Contacts/Logic/Contacts_TelecommunicationKind.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Values/Date.h"
#include "Entavo/Objects/OVChangePropertyRule.h"
#include "TessarineBundle/Contacts/Model/ContactsResources.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <cstdlib>
#include <map>
#include <tuple>

namespace {

using FileRows = std::vector<std::vector<std::string>>;

// Gives one row with one count, as text. A class's table is named "C" followed by the class's id,
// so the inner query works out the name and the outer one looks for it among the tables. Without a
// class Contact the inner query yields NULL, no name equals it and the result is {{"0"}}; {{"1"}}
// therefore proves both the class row and its table.
FileRows contactsTables(const String& file)
{
    return rowsInFile(file, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = (SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'Contact')");
}

} // namespace

// The committed resources are the generator's output, byte for byte. Regenerate deliberately:
// TESSARINE_REGENERATE_GOLDEN=1 build/bin/TessarineTests --gtest_filter='ContactsModule.TheCommitted*'
TEST_F(ContactsModule, TheCommittedResourcesAreWhatTheGeneratorWrites)
{
    auto connection = logOn("ROOT", true);
    ASSERT_TRUE(connection);
    auto texts = makeContactsResources(*connection->editingContext());
    // All three texts are dereferenced in the loop, so a missing one has to end the test here.
    ASSERT_TRUE(texts.model && texts.forms && texts.translations);
    auto paths = businessBundleResourcePaths();
    // The pairs hold references of their own, which keeps paths and texts alive through the loop.
    const std::pair<Ref<String>, Ref<String>> files[] = {{paths.model, texts.model}, {paths.forms, texts.forms}, {paths.translations, texts.translations}};
    for (const auto& [path, written] : files) {
        SCOPED_TRACE(path->utf8());
        // Only the variable's presence counts: set to an empty value it still rewrites the files.
        if (std::getenv("TESSARINE_REGENERATE_GOLDEN")) {
            ASSERT_TRUE(written->writeToFile(*path, true, StringEncoding::UTF8));
        }
        // Read after the possible rewrite, so a regenerating run also checks that the text
        // survives being written and read back as UTF-8.
        auto committed = String::withContentsOfFile(*path, StringEncoding::UTF8);
        // A missing file ends the whole test and leaves the files after it unchecked, while a
        // difference in content lets the loop go on to the next file.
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
    // The join keeps only modules that hang on an application; a module imported without that link
    // would be absent from the rows. Sorting by name makes the result independent of the order of
    // import.
    EXPECT_EQ(rowsInFile(*file, "SELECT M.NAME FROM TXMODULE M JOIN TXAPPLICATION A ON A.TXAPPLICATIONID = M.BACKTOTXAPPLICATIONMODULESID ORDER BY M.NAME"),
        (FileRows {{"Contacts"}, {"Demo"}, {"SDM"}, {"Website"}}))
        << "the module's import keeps the demo, the documents and the websites in the application";
    // Sorted by the id of the link between group and form, not by name, so a form added or moved
    // in the resources changes this list at its place. The group is selected too because "Persons"
    // occurs twice, once under "Demo" and once under "Contacts".
    EXPECT_EQ(rowsInFile(*file, "SELECT F.NAME, M.NAME FROM TXGROUP_FORMS E JOIN TXFORM F ON F.TXFORMID = E.TXFORMID "
                                "JOIN TXMENUGROUP M ON M.TXMENUGROUPID = E.MENUGROUPID ORDER BY E.TXGROUP_FORMSID"),
        (FileRows {{"Persons", "Demo"}, {"Shapes", "Demo"}, {"Document Manager", "Demo"}, {"Code Projects", "Demo"}, {"Bibliography", "Demo"}, {"Imbedded Databases", "Demo"}, {"Companies", "Contacts"}, {"Persons", "Contacts"}, {"Countries", "Contacts"}, {"Debitors", "Contacts"},
            {"Creditors", "Contacts"}, {"Tax Kinds", "Contacts"}, {"Company Search", "Contacts"}, {"Company Exports", "Contacts"},
            {"Public Holidays", "Contacts"}, {"Employees", "Contacts"}, {"Vacations", "Contacts"}, {"Illnesses", "Contacts"},
            {"Vacations and Illnesses", "Contacts"}, {"Files", "Files"}, {"File Categories", "Files"}, {"Localities", "Contacts"}, {"Locality Lookup", "Contacts"},
            {"Folders", "Files"}, {"File Depot", "Files"}, {"Check-outs", "Files"}, {"Access Check", "Files"}, {"E-Mails", "Contacts"}, {"E-Mail Campaigns", "Contacts"}, {"Mail Settings", "Contacts"},
            {"Calendar", "Calendar"}, {"Appointments", "Calendar"}, {"Birthdays", "Calendar"}, {"To-Do Items", "Calendar"}, {"Telecommunication Kinds", "Contacts"},
            {"Proceedings", "Contacts"}, {"Proceeding Entries", "Contacts"}, {"Zip Regions", "Contacts"}, {"Person Manager", "Contacts"},
            {"Roles", "Contacts"}, {"Person Categories", "Contacts"}, {"Role Assignment", "Contacts"}, {"Invitations", "Calendar"}, {"Contact Classes", "Contacts"},
            {"Website", "Website"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT GERMAN FROM TXTRANSLATION WHERE KEY = 'Companies'"), (FileRows {{"Firmen"}}));
    // Exactly one row is expected, so a second translation for the same key would fail here just
    // as a replaced one would.
    EXPECT_EQ(rowsInFile(*file, "SELECT GERMAN FROM TXTRANSLATION WHERE KEY = 'City'"), (FileRows {{"Ort"}})) << "the demo's translations stay";

    auto connection = logOn("ROOT");
    ASSERT_TRUE(connection);
    // Asked through a new log-on after the import, so the comparison works on what the database
    // holds by then.
    EXPECT_FALSE(LogOnImport::resourcesDifferFromImported(*connection->editingContext(), programResourcePaths()));
}

// A database the demo alone was imported into differs from the resources; importing both adds the
// module and keeps the demo (the confirmation before it: ControllerContactsImportTests.cpp).
TEST_F(ContactsModule, ADemoOnlyDatabaseDiffersAndGetsTheModuleBesideTheDemo)
{
    // Only the application's own resources go in here; the program's paths used further down cover
    // these and the module's.
    importAsRoot(applicationResourcePaths());
    {
        // The block lets go of this connection before the next import starts on the same file.
        auto connection = logOn("ROOT");
        ASSERT_TRUE(connection);
        EXPECT_TRUE(LogOnImport::resourcesDifferFromImported(*connection->editingContext(), programResourcePaths()));
    }
    importAsRoot(programResourcePaths());
    EXPECT_EQ(contactsTables(*file), (FileRows {{"1"}}));
    // Class names are not unique across modules. The second import must add its own "Person" and
    // neither reuse nor replace the first, hence two rows.
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM TXCLASS WHERE NAME = 'Person'"), (FileRows {{"2"}})) << "the demo's person and the module's";
    // The demo's persons form and the module's.
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM TXFORM ORDER BY NAME"),
        (FileRows {{"Access Check"}, {"Appointments"}, {"Bibliography"}, {"Birthdays"}, {"Calendar"}, {"Check-outs"}, {"Code Projects"}, {"Companies"}, {"Company Exports"}, {"Company Search"}, {"Contact Classes"}, {"Countries"}, {"Creditors"}, {"Debitors"}, {"Document Manager"}, {"E-Mail Campaigns"},
            {"E-Mails"}, {"Employees"}, {"File Categories"}, {"File Depot"}, {"Files"}, {"Folders"}, {"Illnesses"}, {"Imbedded Databases"}, {"Invitations"}, {"Localities"}, {"Locality Lookup"}, {"Mail Settings"},
            {"Person Categories"}, {"Person Manager"}, {"Persons"}, {"Persons"}, {"Proceeding Entries"}, {"Proceedings"}, {"Public Holidays"}, {"Role Assignment"}, {"Roles"}, {"Shapes"}, {"Tax Kinds"}, {"Telecommunication Kinds"}, {"To-Do Items"}, {"Vacations"}, {"Vacations and Illnesses"}, {"Website"}, {"Zip Regions"}}));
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
        // The first element fixes the tuple's type for the braced ones after it. It has to carry a
        // debitor text: begun with nullptr, the third member would be a nullptr_t and could not
        // take "123". The names come in pairs that differ only if a character is taken literally,
        // such as "a_b Handel" and "axb Handel".
        for (auto [name, city, debitor] : {std::tuple {"Oberhausen GmbH", "Oberhausen", "77"}, {"Bergbau AG", "Essen", "123"},
                 {"123 Logistik", "Köln", nullptr}, {"50% Rabatt", "Bonn", nullptr}, {"5000 Teile", "Bonn", nullptr}, {"a_b Handel", "Ulm", nullptr},
                 {"axb Handel", "Ulm", nullptr}, {"O'Neill Ltd", "Cork", nullptr}, {"Back\\slash", "Kiel", nullptr}})
            storeCompany(context, name, city, debitor);
        // The search below runs on another connection, which can find these companies only once
        // they are stored.
        context.saveChanges();
    }
    auto connection = logOnWithModule();
    ASSERT_TRUE(connection);
    auto& context = *connection->editingContext();
    // One search and the exact names it must find. The vectors are compared element by element, so
    // the order counts as well: "Bergbau AG" stands before "Oberhausen GmbH" although it was
    // stored after it.
    struct Case {
        const char* text;
        bool extensive;
        std::vector<std::string> found;
    };
    // "123" finds "123 Logistik" by its name and "Bergbau AG" by its debitor 123. "50%" must leave
    // out "5000 Teile", which a "%" taken as wildcard would also match, and "a_b" must leave out
    // "axb Handel", while "a*b" finds both. "Back\" ends in the character that could otherwise
    // escape whatever the search puts after the text. "ber" finds "Oberhausen GmbH" only when the
    // search is extensive.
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
        // The local keeps the text alive while the search works with the pointer taken from it.
        auto typed = text(test.text);
        // A fresh search for each case, so no setting of the case before carries over.
        CompanyQuickSearch search;
        search.text = typed.get();
        search.extensive = test.extensive;
        EXPECT_EQ(namesFound(context, search), test.found);
    }
}

// Runs one search object twice and changes nothing but the flag between the runs, so the flag
// alone explains the difference: "ober" finds "Oberhausen GmbH" by default, and nothing once the
// small "o" has to equal the capital one.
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
    // No fixture has prepared anything for this test, so the bundle with the messages is loaded
    // before the first one is asked for.
    ASSERT_TRUE(loadBundleNamed(*String::withUTF8("TessarineBundle")));
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        // The folder browser's rename title is asked for in the other bundle's name and found
        // through the fall-back to the registered bundles.
        for (auto [ident, placeholders, project] : {std::tuple {"Contacts_1", 0, "TessarineBundle"}, {"Contacts_2", 0, "TessarineBundle"}, {"Contacts_9", 1, "TessarineBundle"},
                 {"Contacts_33", 0, "TessarineBundle"}, {"Contacts_38", 0, "TessarineBundle"}, {"Contacts_11", 0, "TessarineBundle"}, {"Contacts_14", 0, "TessarineBundle"},
                 {"Contacts_15", 1, "TessarineBundle"}, {"Contacts_16", 2, "TessarineBundle"}, {"Contacts_17", 1, "TessarineBundle"},
                 {"Contacts_18", 1, "TessarineBundle"}, {"Contacts_19", 1, "TessarineBundle"}, {"Contacts_41", 0, "TessarineBundle"},
                 {"Contacts_43", 0, "TessarineBundle"}, {"Contacts_46", 1, "TessarineBundle"}, {"Contacts_48", 1, "TessarineBundle"},
                 {"Contacts_49", 1, "TessarineBundle"}, {"Contacts_50", 1, "TessarineBundle"}, {"Contacts_51", 1, "TessarineBundle"},
                 {"Contacts_52", 1, "TessarineBundle"}, {"Contacts_53", 1, "TessarineBundle"}, {"Contacts_56", 0, "TessarineBundle"},
                 {"Contacts_57", 1, "TessarineBundle"}, {"Contacts_58", 1, "TessarineBundle"}, {"Contacts_60", 1, "TessarineBundle"},
                 {"Contacts_61", 0, "TessarineBundle"}, {"Contacts_62", 1, "TessarineBundle"}, {"Contacts_63", 2, "TessarineBundle"},
                 {"Contacts_64", 1, "TessarineBundle"}, {"Contacts_65", 1, "TessarineBundle"},
                 {"Contacts_5", 1, "TessarineBundle"}, {"Contacts_6", 1, "TessarineBundle"}, {"Contacts_7", 3, "TessarineBundle"},
                 {"Contacts_8", 2, "TessarineBundle"}, {"Contacts_10", 1, "TessarineBundle"}, {"Contacts_34", 3, "TessarineBundle"},
                 {"Contacts_35", 2, "TessarineBundle"}, {"Contacts_36", 0, "TessarineBundle"}, {"Contacts_37", 0, "TessarineBundle"},
                 {"Contacts_39", 0, "TessarineBundle"}, {"Contacts_ProceedingNumberMissing", 1, "TessarineBundle"},
                 {"Tovarel_4", 0, "CRMBundle"}}) {
            // The bundle's name is part of the question, which lets the last row ask under a name
            // other than that of the bundle loaded above.
            auto message = SRErrorManager::messageForErrorIdent(*text(ident), *text(project), language)->utf8();
            // A message that cannot be found comes back as a text with "Error:" in it rather than
            // as null, so the text itself has to be searched. For the same reason no real message
            // of the list may contain that word with its colon.
            EXPECT_EQ(message.find("Error:"), std::string::npos) << ident << " is missing";
            size_t count = 0;
            // Counts percent signs, not complete placeholders: a literal percent sign in a message
            // would count as one, and "%%" as two. A message with three placeholders, such as
            // Contacts_7, must hold exactly three signs in both languages.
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
        // Alpha will get class A, Beta both A and B, and Gamma none, so that "any", "all" and a
        // company outside both can be told apart.
        storeCompany(context, "Alpha", "Aachen");
        storeCompany(context, "Beta", "Bonn");
        storeCompany(context, "Gamma", "Gera");
        auto classEntity = context.entityNamed(*text("Contacts_ContactClass"), false);
        // Kept by name so that the loop over the companies can pick A or B directly.
        std::map<std::string, Ref<OVObject>> classes;
        for (const char* name : {"A", "B"}) {
            classes[name] = context.createObjectForEntity(classEntity.get());
            context.insertObject(*classes[name]);
            classes[name]->takeValueForKey(text(name).get(), *text("name"));
        }
        // The companies and classes are stored first, because the fetch that follows is to return
        // the companies for linking.
        context.saveChanges();
        auto companies = context.objectsWithFetchSpecification(
            *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Company").get(), nullptr, nullptr));
        for (const auto& company : companies->elements()) {
            auto& each = static_cast<OVObject&>(*company);
            std::string name = textOfValue(each.valueForKey(*text("name")).get());
            // Beta passes both conditions and so ends up with two classes; Gamma passes neither.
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
    // The classes are fetched again in this context, since the objects created above belong to the
    // editing context of the first connection.
    auto chosen = context.objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_ContactClass").get(), nullptr, nullptr));
    ASSERT_EQ(chosen->count(), 2u);
    CompanyQuickSearch search;
    // No text is set yet, so the classes alone decide: an unset text does not empty the result.
    search.contactClasses = chosen.get();
    EXPECT_EQ(namesFound(context, search), (std::vector<std::string> {"Alpha", "Beta"}));
    search.allClasses = true;
    EXPECT_EQ(namesFound(context, search), (std::vector<std::string> {"Beta"}));
    auto typed = text("Al");
    search.text = typed.get();
    // Still "all" of the classes: "Al" fits only Alpha, which has A but not B, while Beta has both
    // but does not fit the text. Nothing is left.
    EXPECT_EQ(namesFound(context, search), (std::vector<std::string> {}));
    search.allClasses = false;
    // Back to "any", the same text leaves Alpha, whose class A is now enough.
    EXPECT_EQ(namesFound(context, search), (std::vector<std::string> {"Alpha"}));
}

// Kinds entered by hand carry no number: the lookups go by their names' patterns, until a kind
// carries the number.
TEST_F(ContactsModule, TelecommunicationKindsAreFoundByNumberElseByName)
{
    importBothBundles();
    auto connection = logOnWithApplication();
    ASSERT_TRUE(connection);
    auto& context = *connection->editingContext();
    // None of the lookups below is answered by the number 9, so they have to go by the names.
    // "Sonstiges" fits none of them and must not turn up.
    for (const char* name : {"Telefon", "Handy", "eMail-Adresse", "Sonstiges", "Fax Zentrale"})
        insertRow(context, "Contacts_TelecommunicationKind", {{"name", text(name)}, {"kind", Number::numberWithInt(9)}});
    context.saveChanges();
    using Kind = Contacts_TelecommunicationKind;
    // Turns a missing kind into the word "nil", so that a failed lookup shows up as a readable
    // difference instead of a null access.
    auto nameOf = [](Ref<OVObject> kind) { return kind ? textOfValue(kind->valueForKey(*text("name")).get()) : std::string("nil"); };
    EXPECT_EQ(nameOf(Kind::phoneKindWithEditingContext(context)), "Telefon");
    EXPECT_EQ(nameOf(Kind::cellphoneKindWithEditingContext(context)), "Handy");
    EXPECT_EQ(nameOf(Kind::emailKindWithEditingContext(context)), "eMail-Adresse") << "em* in any letter case";
    EXPECT_EQ(nameOf(Kind::faxKindWithEditingContext(context)), "Fax Zentrale");
    // None of the five names fits this lookup, and it must then return nothing rather than some
    // other kind.
    EXPECT_EQ(nameOf(Kind::webKindWithEditingContext(context)), "nil");
    // The name "Zentrale" says nothing about a telephone, so only the number 0 can lead the phone
    // lookup to this kind.
    auto numbered = insertRow(context, "Contacts_TelecommunicationKind", {{"name", text("Zentrale")}, {"kind", Number::numberWithInt(0)}});
    context.saveChanges();
    // The phone lookup has already answered "Telefon" in this context. Remembered lookups have to
    // be dropped, or that answer could come back in place of the new kind.
    context.forgetKeyValueLookups();
    EXPECT_EQ(nameOf(Kind::phoneKindWithEditingContext(context)), "Zentrale") << "the number wins whatever the name";
    // A kind with the number 0 gives a fixed word here and not its name "Zentrale"; the kind with
    // the number 9 in the next check falls back to its own name.
    EXPECT_EQ(valueText(numbered.get(), "ruvDenotation"), "geschäftlich");
    EXPECT_EQ(valueText(Kind::faxKindWithEditingContext(context).get(), "ruvDenotation"), "Fax Zentrale");
}

// Changes one company step by step and reads its derived values after each step, mostly without
// saving. The steps build on one another: the name set last is still in force when the short
// description is checked, and the location's country is switched several times.
TEST_F(ContactsModule, ContactsDeriveTheirAddressesNamesAndBookkeepingAccounts)
{
    importBothBundles();
    auto connection = logOnWithApplication();
    ASSERT_TRUE(connection);
    auto& context = *connection->editingContext();
    auto phone = insertRow(context, "Contacts_TelecommunicationKind", {{"name", text("Telefon")}, {"kind", Number::numberWithInt(0)}});
    auto germany = insertRow(context, "Contacts_Country", {{"name", text("deutschland")}});
    auto austria = insertRow(context, "Contacts_Country", {{"name", text("Österreich")}});
    auto company = insertRow(context, "Contacts_Company", {{"name", text("Miller, Anna")}});
    // The order matters. The first address has an "@" but also a blank and must be passed over for
    // the third; of the two numbers the later one must win.
    for (const char* address : {"a@b c", "0221 1", "info@example.com", "0221 2"}) {
        auto telecommunication = insertRow(context, "Contacts_Telecommunication", {{"address", text(address)}});
        // Only the numbers get a kind. The e-mail address has none and must therefore be
        // recognised by its form.
        if (address[0] == '0')
            telecommunication->addObjectToBothSidesOfRelationshipWithKey(phone.get(), *text("kind"));
        company->addObjectToBothSidesOfRelationshipWithKey(telecommunication.get(), *text("telecommunications"));
    }
    EXPECT_EQ(valueText(company.get(), "email"), "info@example.com") << "an address with a blank is none";
    EXPECT_EQ(valueText(company.get(), "phone"), "0221 2") << "the last of the kind";
    // "(nil)" is how the helper writes a missing value, which keeps it apart from an empty text.
    EXPECT_EQ(valueText(company.get(), "fax"), "(nil)");

    struct NameCase {
        const char* name;
        int suppress;
        const char* documentName;
    };
    // The name is turned round at its first comma: "A, B, C" splits into "A" and "B, C" and
    // becomes "B, C A". A name without a comma stays as it is, and so does one whose reversal is
    // suppressed.
    for (const NameCase& c : {NameCase {"Miller, Anna", 0, "Anna Miller"}, {"Miller, Anna", 1, "Miller, Anna"}, {"Miller GmbH", 0, "Miller GmbH"},
             {"A, B, C", 0, "B, C A"}}) {
        company->takeValueForKey(text(c.name).get(), *text("name"));
        company->takeValueForKey(Number::numberWithInt(c.suppress).get(), *text("suppressNameReversal"));
        EXPECT_EQ(valueText(company.get(), "documentName"), c.documentName) << c.name;
    }
    // 55 characters are cut to 40, while the 12 of "Kurzer Name!" stay whole.
    company->takeValueForKey(text(std::string(55, 'x').c_str()).get(), *text("name"));
    EXPECT_EQ(valueText(company.get(), "ruvName"), std::string(40, 'x'));
    company->takeValueForKey(text("Kurzer Name!").get(), *text("name"));
    EXPECT_EQ(valueText(company.get(), "ruvName"), "Kurzer Name!");

    // Created but not yet linked, so the first account check sees a company without any location.
    auto location = insertRow(context, "Contacts_Location", {{"city", text("Köln")}});
    EXPECT_EQ(valueText(company.get(), "ruvKreditorFestkontoVerbindlichkeit"), "3300") << "without location";
    company->addObjectToBothSidesOfRelationshipWithKey(location.get(), *text("location"));
    struct AccountCase {
        OVObject* country;
        const char* creditor;
        const char* debitor;
    };
    // No country counts as the home country: both give 3300 and 1200, while Austria gives 3310 and
    // 1210. The German entry is spelt "deutschland" on purpose, as the small first letter must not
    // make it foreign.
    for (const AccountCase& c : {AccountCase {nullptr, "3300", "1200"}, {germany.get(), "3300", "1200"}, {austria.get(), "3310", "1210"}}) {
        location->takeValueForKey(c.country, *text("country"));
        EXPECT_EQ(valueText(company.get(), "ruvKreditorFestkontoVerbindlichkeit"), c.creditor);
        EXPECT_EQ(valueText(company.get(), "ruvDebitorFestkontoForderung"), c.debitor);
    }
    // The English name with an addition must count as the home country too. The loop ended with
    // Austria, so the country has to be set back before the check.
    germany->takeValueForKey(text("Germany (DE)").get(), *text("name"));
    location->takeValueForKey(germany.get(), *text("country"));
    EXPECT_EQ(valueText(company.get(), "ruvDebitorFestkontoForderung"), "1200");
    EXPECT_EQ(valueText(company.get(), "shortDescription"), "Kurzer Name! Köln");

    // A state without a text, here 3, gives no value at all instead of an empty or a wrong text.
    for (auto [state, expected] : {std::pair {0, "Nicht PEFC zertifiziert"}, {2, "Komplett PEFC zertifiziert"}, {3, "(nil)"}}) {
        company->takeValueForKey(Number::numberWithInt(state).get(), *text("pefcCertification"));
        EXPECT_EQ(valueText(company.get(), "pefcCertificationString"), expected) << state;
    }
}

// Checks two effects of setting a value: the consent date carries its mark along, and the
// qualified flag closes most attributes to changes. The rules are asked directly, not by trying a
// change, because the user logged on here could change the values in spite of them.
TEST_F(ContactsModule, AQualifiedContactIsLockedAndTheConsentDateSetsItsMark)
{
    importBothBundles();
    auto connection = logOnWithApplication();
    ASSERT_TRUE(connection);
    auto& context = *connection->editingContext();
    auto company = insertRow(context, "Contacts_Company", {{"name", text("Nordwerk")}});
    company->takeValueForKey(Date::date().get(), *text("dsgvoConfirmationDate"));
    EXPECT_EQ(valueText(company.get(), "dsgvoConfirmed"), "1");
    // Clearing the date takes the mark away altogether: the value is then missing, not 0.
    company->takeValueForKey(nullptr, *text("dsgvoConfirmationDate"));
    EXPECT_EQ(valueText(company.get(), "dsgvoConfirmed"), "(nil)");

    // The first rule that decides about a key answers; ROOT, a super user, would change anyway.
    auto refused = [&](const char* key) {
        // Fetched anew at each call, so the answer follows the company's present state. A company
        // without rules refuses nothing.
        auto rules = company->changePropertyRules();
        if (!rules)
            return false;
        for (const auto& element : rules->elements()) {
            Ref<String> message;
            // The return value tells whether the rule decides about the key, the message what it
            // decides: a message means refusal, none means permission. The loop stops at the first
            // decision, so an exemption has to stand before the general lock in the list.
            if (static_cast<OVChangePropertyRule&>(*element).leaveForPropertyName(*text(key), *company, &message))
                return message != nullptr;
        }
        return false;
    };
    // The same keys are asked before the flag is set, which shows that the refusal below comes
    // from the flag and not from the key.
    for (const char* key : {"name", "remark", "dispoRemark", "isQualifiedContact"})
        EXPECT_FALSE(refused(key)) << key << " while not qualified";
    company->takeValueForKey(Number::numberWithInt(1).get(), *text("isQualifiedContact"));
    EXPECT_TRUE(refused("name"));
    EXPECT_TRUE(refused("bankAccount"));
    EXPECT_FALSE(refused("remark")) << "exempt";
    EXPECT_FALSE(refused("dispoRemark")) << "always changeable on a company";
    // The flag itself has to stay changeable, or a contact once qualified could not be opened
    // again.
    EXPECT_FALSE(refused("isQualifiedContact")) << "the lock is lifted";
    EXPECT_FALSE(refused("telecommunications")) << "relationships are not locked";
}

// A contact's vehicle kinds are stored with it and listed by name as they are added and removed,
// on a company as on a person.
TEST_F(ContactsModule, AContactListsItsVehicleKindsAsTheyChange)
{
    importBothBundles();
    auto connection = logOnWithApplication();
    ASSERT_TRUE(connection);
    auto& context = *connection->editingContext();
    // Both contacts of the loop use these same two objects, so a kind must be able to belong to
    // several contacts at once.
    auto truck = insertRow(context, "Contacts_VehicleKind", {{"name", text("Truck")}});
    auto trailer = insertRow(context, "Contacts_VehicleKind", {{"name", text("Trailer")}});
    for (const char* entity : {"Contacts_Company", "Contacts_Person"}) {
        auto contact = insertRow(context, entity, {{"name", text("Nordwerk")}});
        contact->addObjectToBothSidesOfRelationshipWithKey(truck.get(), *text("vehicleKinds"));
        contact->addObjectToBothSidesOfRelationshipWithKey(trailer.get(), *text("vehicleKinds"));
        // Kinds appear in the order they were added; sorted by name, "Trailer" would come first.
        EXPECT_EQ(valueText(contact.get(), "vehicleKindsString"), "Truck, Trailer") << entity;
        contact->removeObjectFromBothSidesOfRelationshipWithKey(truck.get(), *text("vehicleKinds"));
        EXPECT_EQ(valueText(contact.get(), "vehicleKindsString"), "Trailer") << entity;
        contact->removeObjectFromBothSidesOfRelationshipWithKey(trailer.get(), *text("vehicleKinds"));
        // With the last kind removed the list is an empty text, not a missing value.
        EXPECT_EQ(valueText(contact.get(), "vehicleKindsString"), "") << entity;
    }
    auto company = insertRow(context, "Contacts_Company", {{"name", text("Südwerk")}});
    company->addObjectToBothSidesOfRelationshipWithKey(trailer.get(), *text("vehicleKinds"));
    context.saveChanges();

    // A second log-on has its own editing context, so the company found there comes from the
    // database and not from the objects changed above.
    auto again = logOnWithApplication();
    ASSERT_TRUE(again);
    auto stored = again->editingContext()->objectForEntityName(*text("Contacts_Company"), *text("name"), text("Südwerk").get());
    ASSERT_TRUE(stored);
    // The key path runs through a relationship to many and gives an array of names. Comparing it
    // with the text of a one-element array keeps the check free of how arrays are written out.
    EXPECT_EQ(valueText(stored.get(), "vehicleKinds.name"), textOfValue(Array::withObjects({text("Trailer")}).get()));
    EXPECT_EQ(valueText(stored.get(), "vehicleKindsString"), "Trailer");
}

// With the default business "Nord", the last displayed business whose name begins with it.
TEST_F(ContactsModule, TheDefaultBusinessIsTheLastWhoseNameBeginsWithTheSetting)
{
    importBothBundles();
    {
        auto connection = logOnWithApplication();
        ASSERT_TRUE(connection);
        for (const char* name : {"Nordhandel", "Nord-Ost", "Südhandel"})
            insertRow(*connection->editingContext(), "Contacts_Business", {{"name", text(name)}});
        connection->editingContext()->saveChanges();
    }
    auto connection = logOnWithApplication();
    ASSERT_TRUE(connection);
    auto& context = *connection->editingContext();
    auto businesses = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Contacts_Business"), &context);
    ASSERT_TRUE(businesses);
    // The defaults are shared by the whole process, so a value left from elsewhere is removed
    // before the case without a setting is checked.
    UserDefaults::standardUserDefaults().removeObjectForKey(*text("Default_Business"));
    EXPECT_FALSE(Contacts_Business::forceDefaultBusinessOnDisplayGroup(*businesses));
    EXPECT_FALSE(Contacts_Business::defaultBusinessWithEditingContext(context));
    UserDefaults::standardUserDefaults().setObjectForKey(text("Nord").get(), *text("Default_Business"));
    auto forced = Contacts_Business::forceDefaultBusinessOnDisplayGroup(*businesses);
    // The business returned must also be the one selected in the display group, not just a match
    // found in it.
    EXPECT_EQ(valueText(forced.get(), "name"), valueText(as<OVObject>(businesses->selectedObject()), "name"));
    std::vector<std::string> candidates;
    // The expected business is read from the group's own display order, so the test needs no
    // assumption about how the group sorts. Searching backwards from position 0 accepts only names
    // that begin with "Nord": "Nordhandel" and "Nord-Ost" qualify, "Südhandel" does not.
    for (const auto& shown : businesses->displayedObjects().elements())
        if (textOfValue(shown->valueForKey(*text("name")).get()).rfind("Nord", 0) == 0)
            candidates.push_back(textOfValue(shown->valueForKey(*text("name")).get()));
    // With fewer than two candidates, "last" and "first" would be the same and the next check
    // would prove nothing.
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(valueText(forced.get(), "name"), candidates.back()) << "the last displayed match";
    // Without a display group there is no displayed order to compare with, so only the beginning
    // of the name is checked. A missing business would read "(nil)" and fail.
    EXPECT_EQ(valueText(Contacts_Business::defaultBusinessWithEditingContext(context).get(), "name").rfind("Nord", 0), 0u);
    // Removed again so that the setting does not reach the tests that run after this one in the
    // same process.
    UserDefaults::standardUserDefaults().removeObjectForKey(*text("Default_Business"));
}
