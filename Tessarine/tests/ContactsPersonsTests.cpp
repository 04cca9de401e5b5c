// Persons of the contacts module on a real SQLite file: their names kept in step, the title made
// from an older degree at fetch, and the tab-separated import.

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/Values/Data.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Contact.h"
#include "TessarineBundle/Contacts/Logic/PersonCSVImport.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <filesystem>
#include <fstream>
#include <map>

// Exercises persons against a real database file: edits to name fields, the conversion done at
// fetch, and the tab-separated import. Rows are inserted into the logged-on test's context and
// stay pending until saveChanges, while checks of what is stored go through a second logon or
// direct SQL, so pending and saved states can be told apart. The import fixture builds on the
// plain person fixture and saves one known person first, which gives the import tests a baseline.
// An import changes the context only, and the test then decides whether to save.
class ContactsPersons : public ContactsLoggedOnTest {
protected:
    // The person is only pending in the shared context; a test that needs it in the file must call
    // saveChanges itself.
    Ref<OVObject> person(std::initializer_list<std::pair<const char*, Ref<Object>>> values = {})
    {
        return insertRow(*context, "Contacts_Person", values);
    }

    std::vector<std::string> storedPersons()
    {
        // A separate logon brings its own editing context, so the list shows what was saved and
        // not the pending changes of the test's context.
        auto connection = logOnWithApplication();
        auto persons = connection->editingContext()->objectsWithFetchSpecification(
            *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Person").get(), nullptr, nullptr));
        std::vector<std::string> names;
        for (const auto& each : persons->elements())
            names.push_back(valueText(static_cast<OVObject*>(each.get()), "name") + " <" + valueText(static_cast<OVObject*>(each.get()), "email") + ">");
        // The fetch is given no ordering, so sorting makes the result comparable with a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ContactsPersons, TheSortNameAndTheTwoNamesFollowEachOther)
{
    // Key and value are the change made; the other four are the state expected after it. A null
    // name reads as "(nil)".
    struct Case {
        const char* key;
        const char* value;
        const char* name;
        const char* lastname;
        const char* firstname;
        const char* fullname;
    };
    // One person, changed step by step.
    const Case steps[] = {
        {"lastname", "Müller", "Müller", "Müller", "(nil)", "Müller"},
        {"firstname", "Anna", "Müller, Anna", "Müller", "Anna", "Anna Müller"},
        {"name", "Schmidt, Jan", "Schmidt, Jan", "Schmidt", "Jan", "Jan Schmidt"},
        {"name", "Schmidt Jan", "Schmidt Jan", "Schmidt", "Jan", "Jan Schmidt"},
        {"name", "a, b, c", "a, b, c", "Schmidt", "Jan", "Jan Schmidt"},
        {"firstname", "Ole", "Schmidt, Ole", "Schmidt", "Ole", "Ole Schmidt"},
        {"name", "Öz, Ayşe", "Öz, Ayşe", "Öz", "Ayşe", "Ayşe Öz"},
    };
    // The same object goes through all steps, so each row builds on the one before and the order
    // matters. Setting one of the two names rebuilds the sort name as "last, first"; setting the
    // sort name splits it at a comma or a space. "a, b, c" cannot be split into two, so Schmidt
    // and Jan stay, and the next step, firstname Ole, rebuilds "Schmidt, Ole" from the kept
    // lastname.
    auto changed = person();
    for (const Case& step : steps) {
        changed->takeValueForKey(text(step.value).get(), *text(step.key));
        SCOPED_TRACE(std::string(step.key) + " = " + step.value);
        EXPECT_EQ(valueText(changed.get(), "name"), step.name);
        EXPECT_EQ(valueText(changed.get(), "lastname"), step.lastname);
        EXPECT_EQ(valueText(changed.get(), "firstname"), step.firstname);
        EXPECT_EQ(valueText(changed.get(), "fullname"), step.fullname);
        EXPECT_EQ(valueText(changed.get(), "documentName"), step.fullname);
    }

    // Only 1 gives "Frau"; 0, 2 and, below, a null sex all give "Herr".
    for (auto [sex, salutation] : {std::pair {1, "Frau"}, {0, "Herr"}, {2, "Herr"}}) {
        changed->takeValueForKey(Number::numberWithInt(sex).get(), *text("sex"));
        EXPECT_EQ(valueText(changed.get(), "salutationFromSex"), salutation) << sex;
    }
    changed->takeValueForKey(nullptr, *text("sex"));
    EXPECT_EQ(valueText(changed.get(), "salutationFromSex"), "Herr");

    // In full the two names would take 19 + 1 + 30 = 50 characters. Cut at 40, the 19 F and the
    // space leave room for 20 of the 30 L.
    changed->takeValueForKey(String::withUTF8(std::string(30, 'L')).get(), *text("lastname"));
    changed->takeValueForKey(String::withUTF8(std::string(19, 'F')).get(), *text("firstname"));
    EXPECT_EQ(valueText(changed.get(), "ruvName"), std::string(19, 'F') + " " + std::string(20, 'L')) << "the first 40 characters";
}

// The names are set under a hold of that one person only: another person, also in another
// context, keeps its names in step meanwhile and afterwards.
TEST_F(ContactsPersons, ANameStepHoldsOnlyItsOwnPerson)
{
    auto other = logOnWithApplication();
    auto elsewhere = insertRow(*other->editingContext(), "Contacts_Person", {{"lastname", text("Weber")}});
    // Inserting with a sort name triggers the split into Kurz and Eva, which is the step that
    // takes the hold.
    auto split = person({{"name", text("Kurz, Eva")}});
    elsewhere->takeValueForKey(text("Lina").get(), *text("firstname"));
    EXPECT_EQ(valueText(elsewhere.get(), "name"), "Weber, Lina");
    // If the hold outlasted the split, this change would not reach the sort name, which would
    // remain "Kurz, Eva".
    split->takeValueForKey(text("Lang").get(), *text("lastname"));
    EXPECT_EQ(valueText(split.get(), "name"), "Lang, Eva") << "the hold ended with the split";
}

TEST_F(ContactsPersons, AnOlderDegreeBecomesTheTitleOfItsTextWhenFetched)
{
    // Only "Dr." exists as a title, so one of the two degrees below finds a match and the other
    // does not.
    insertRow(*context, "Contacts_PersonTitle", {{"denotation", text("Dr.")}});
    person({{"lastname", text("Alt")}, {"academicDegree", text("Dr.")}});
    person({{"lastname", text("Neu")}, {"academicDegree", text("Prof.")}});
    auto nameless = person({{"lastname", text("Ohne")}, {"firstname", text("Name")}});
    // Clearing the sort name leaves lastname and firstname in place, so the fetch has the parts to
    // rebuild "Ohne, Name" from.
    nameless->takeValueForKey(nullptr, *text("name"));
    context->saveChanges();

    // The conversion happens at fetch, so a new logon is needed to load the persons from the file
    // again.
    auto fresh = logOnWithApplication();
    // The map holds plain pointers into the fetched array, so that array has to outlive its use.
    std::map<std::string, OVObject*> byLastname;
    auto persons = fresh->editingContext()->objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Person").get(), nullptr, nullptr));
    for (const auto& each : persons->elements())
        byLastname[valueText(static_cast<OVObject*>(each.get()), "lastname")] = static_cast<OVObject*>(each.get());
    // This has to stop the test on a missing person, because operator[] below would add a null
    // pointer for an unknown lastname.
    ASSERT_EQ(byLastname.size(), 3u);
    EXPECT_EQ(valueText(byLastname["Alt"], "title.denotation"), "Dr.");
    EXPECT_EQ(valueText(byLastname["Alt"], "academicDegree"), "(nil)");
    EXPECT_EQ(valueText(byLastname["Neu"], "title"), "(nil)") << "no title has the text";
    EXPECT_EQ(valueText(byLastname["Neu"], "academicDegree"), "Prof.");
    EXPECT_EQ(valueText(byLastname["Ohne"], "name"), "Ohne, Name");
    fresh->editingContext()->saveChanges();
    // The contacts' table read directly: only the degree without a title is left.
    auto table = rowsInFile(*file, "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'Contact'");
    // Table and column names are put together from ids, a letter followed by the id, so both are
    // looked up by name first. The size checks below guard the [0][0] accesses.
    auto column = rowsInFile(*file, "SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE NAME = 'academicDegree'");
    ASSERT_EQ(table.size(), 1u);
    ASSERT_EQ(column.size(), 1u);
    EXPECT_EQ(rowsInFile(*file, ("SELECT " + column[0][0] + " FROM " + table[0][0] + " WHERE " + column[0][0] + " IS NOT NULL").c_str()),
        (std::vector<std::vector<std::string>> {{"Prof."}}));
}

namespace {

// A line of the other program's long layout: the fields given, the rest empty.
std::string longLine(std::map<int, std::string> fields, int count = 57)
{
    // The map is a copy, so operator[] may add empty strings for the fields not given. A count of
    // 57 yields 56 tabs, and a field at or beyond the count is dropped.
    std::string line;
    for (int at = 0; at < count; ++at)
        line += (at ? "\t" : "") + fields[at];
    return line;
}

} // namespace

class ContactsPersonImport : public ContactsPersons {
protected:
    void SetUp() override
    {
        ContactsPersons::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the inserts below would run on a fixture that is not set up.
        if (HasFatalFailure())
            return;
        for (auto [name, kind] : {std::pair {"Telefon", 0}, {"Fax", 1}, {"E-Mail", 2}, {"Web", 3}})
            insertRow(*context, "Contacts_TelecommunicationKind", {{"name", text(name)}, {"kind", Number::numberWithInt(kind)}});
        newsletter = insertRow(*context, "Contacts_ContactClass", {{"name", text("Newsletter")}});
        known = person({{"lastname", text("Bekannt")}, {"firstname", text("Berta")}, {"remark", text("alt")}});
        // Kind 2 is the "E-Mail" kind inserted above, so this address is what the person's email
        // reads.
        Contacts_Contact::setAddressKindInContact(text("alt@example.org").get(), 2, *known);
        context->saveChanges();
    }

    PersonCSVImport import(const std::string& bytes) { return PersonCSVImport::importText(bytes, *context, newsletter.get()); }

    // Keeps the array's order, unlike storedPersons, because the order of the imported persons is
    // itself checked.
    static std::vector<std::string> names(const Array& persons)
    {
        std::vector<std::string> listed;
        for (const auto& each : persons.elements())
            listed.push_back(valueText(static_cast<OVObject*>(each.get()), "name"));
        return listed;
    }

    Ref<OVObject> newsletter;
    Ref<OVObject> known;
};

TEST_F(ContactsPersonImport, ShortAndLongLinesMakeOrUpdatePersonsAndEverythingElseIsLeftOut)
{
    // Left out are the header, the blank line, the long lines starting with "0" or "x", the one
    // with an empty field 49 and the one with 56 fields; 57 and 60 fields are accepted. Line ends
    // are mixed and the last line has none. Fields 49 and 50 hold lastname and firstname.
    const std::string file = "\xEF\xBB\xBF"
                             "Name\tVorname\tE-Mail\tNotiz\r\n"
                             "Neumann\tNora\tnora@example.org\r\n"
                             "Bekannt\tBerta\tberta@example.org\r\n"
                             "\r\n"
                             + longLine({{0, "0"}, {49, "Null"}, {50, "Nina"}}) + "\r\n"
                             + longLine({{0, "x"}, {49, "Text"}, {50, "Tina"}}) + "\n"
                             + longLine({{0, "7"}, {49, ""}, {50, "Ohne"}}) + "\n"
                             + longLine({{0, "8"}, {49, "Kurz"}, {50, "Karl"}}, 56) + "\n"
                             + longLine({{0, "12"}, {3, "neu"}, {38, "Hauptstraße 1"}, {39, "50667"}, {40, "Köln"}, {41, "0221 1"}, {42, "0221 2"},
                                 {43, "b@example.org"}, {44, "www.example.org"}, {49, "Bekannt"}, {50, "Berta"}, {53, "0171"}})
                             + "\r\n" + longLine({{0, "13"}, {3, "Notiz"}, {40, "Bonn"}, {49, "Lang"}, {50, "Lea"}}, 60);
    auto imported = import(file);
    ASSERT_TRUE(imported.persons);
    EXPECT_FALSE(imported.refusal);
    EXPECT_EQ(names(*imported.persons), (std::vector<std::string> {"Bekannt, Berta", "Lang, Lea", "Neumann, Nora"}))
        << "the long lines' persons, then the new ones";
    // The same object, not an equal one: the long line updated the saved person instead of making
    // a second.
    EXPECT_EQ(imported.persons->objectAtIndex(0), known.get());

    EXPECT_EQ(valueText(known.get(), "email"), "b@example.org") << "the long line came last";
    // The long line brings "neu", but a remark already there wins; Lea, who had none, gets "Notiz"
    // from hers.
    EXPECT_EQ(valueText(known.get(), "remark"), "alt") << "a remark is kept";
    EXPECT_EQ(valueText(known.get(), "location.street"), "Hauptstraße 1");
    EXPECT_EQ(valueText(known.get(), "location.city"), "Köln");
    EXPECT_EQ(valueText(known.get(), "phone"), "0221 1");
    EXPECT_EQ(valueText(known.get(), "fax"), "0221 2");
    EXPECT_EQ(valueText(known.get(), "web"), "www.example.org");
    EXPECT_EQ(valueText(known.get(), "commaSeparatedContactClassesString"), "") << "an existing person gets no class";

    auto* nora = static_cast<OVObject*>(imported.persons->objectAtIndex(2));
    EXPECT_EQ(valueText(nora, "email"), "nora@example.org");
    EXPECT_EQ(valueText(nora, "commaSeparatedContactClassesString"), "Newsletter");
    auto* lea = static_cast<OVObject*>(imported.persons->objectAtIndex(1));
    EXPECT_EQ(valueText(lea, "remark"), "Notiz");
    EXPECT_EQ(valueText(lea, "location.city"), "Bonn");

    // The second logon still reads the old address, so saving is left to the caller of the import.
    EXPECT_EQ(storedPersons(), (std::vector<std::string> {"Bekannt, Berta <alt@example.org>"})) << "nothing is saved by the import";
    context->saveChanges();
    EXPECT_EQ(storedPersons(), (std::vector<std::string> {"Bekannt, Berta <b@example.org>", "Lang, Lea <(nil)>", "Neumann, Nora <nora@example.org>"}));
}

TEST_F(ContactsPersonImport, ALineRepeatedUpdatesThePersonItMadeInsteadOfMakingASecond)
{
    // Nothing is saved between the two lines, so the second must find the person still pending
    // from the first. The later address wins.
    auto imported = import("Neu\tNils\tn1@example.org\nNeu\tNils\tn2@example.org\n");
    ASSERT_TRUE(imported.persons);
    EXPECT_EQ(names(*imported.persons), (std::vector<std::string> {"Neu, Nils"}));
    EXPECT_EQ(valueText(static_cast<OVObject*>(imported.persons->objectAtIndex(0)), "email"), "n2@example.org");
}

TEST_F(ContactsPersonImport, APersonMadeBeforeTheImportAndNotSavedIsFoundByItsNames)
{
    auto unsaved = person({{"lastname", text("Ungespeichert")}, {"firstname", text("Uta")}});
    auto imported = import("Ungespeichert\tUta\tuta@example.org\n");
    ASSERT_TRUE(imported.persons);
    // A short line that only updates a person does not list it, whereas the long line for Berta in
    // the test above does.
    EXPECT_EQ(imported.persons->count(), 0u) << "no new person";
    EXPECT_EQ(valueText(unsaved.get(), "email"), "uta@example.org");
    context->saveChanges();
    EXPECT_EQ(storedPersons(), (std::vector<std::string> {"Bekannt, Berta <alt@example.org>", "Ungespeichert, Uta <uta@example.org>"}));
}

TEST_F(ContactsPersonImport, AFileTooLargeOrNotUTF8ImportsNothingAndSaysWhy)
{
    const std::string folderPath = std::filesystem::path(file->utf8()).parent_path().string();
    const std::string latin1 = folderPath + "/latin1.csv";
    // The byte FC is "ü" in Latin-1 but cannot occur in UTF-8.
    std::ofstream(latin1, std::ios::binary) << "M\xFCller\tAnna\ta@example.org\n";
    const std::string large = folderPath + "/large.csv";
    {
        // The inner block closes the stream, so the whole file is written out before the import
        // reads it.
        std::ofstream out(large, std::ios::binary);
        const std::string line = "Neu\tNils\tn@example.org\n";
        // Each line is 23 bytes and the loop ends once more than 17 MiB are written, which is over
        // the 16 MiB limit. The lines themselves could be imported, so the size alone causes the
        // refusal.
        for (long long written = 0; written <= 17LL * 1024 * 1024; written += static_cast<long long>(line.size()))
            out << line;
    }
    const std::string missing = folderPath + "/missing.csv";
    for (auto [path, message] : {std::pair {latin1, "The file " + latin1 + " was not imported: the file is no UTF-8 text."},
             {large, "The file " + large + " is larger than 16 MiB and was not imported."},
             {missing, "The file " + missing + " was not imported: the file cannot be read."}}) {
        auto imported = PersonCSVImport::importFile(*String::withUTF8(path), *context, nullptr);
        EXPECT_FALSE(imported.persons) << path;
        EXPECT_EQ(textOfValue(imported.refusal.get()), message);
    }
    // SetUp saved its rows, so any pending change here would come from a refused import.
    EXPECT_FALSE(context->hasChanges());
}
