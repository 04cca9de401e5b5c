// Fuzz target of the person manager's two imports of the executive news lists, run against the
// contacts module on an SQLite file that stores three companies and their marked contacts (Dora
// Doppel at two of them), with the home folder in the process's private folder. The correction
// and the removal each read the text. Besides never crashing: a refused text changes nothing and
// writes no report; the correction changes only persons, each of a line's names with a marked
// contact at a company whose name begins with the line's company's first word as written (the
// case of letters aside), and
// reports as many lines as it did not match; the removal changes only marked contacts, each of a
// line's names at a company whose name begins the line's company; nothing reaches the file.

#include "Baserik/Strings/SpecialExtension.h"
#include "ContactsImportFuzzSupport.h"
#include "Platform/Core/Values/Data.h"
#include "TessarineBundle/Contacts/Logic/NewsletterImport.h"

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

// Whether the text begins with the word, the case of letters aside.
bool beginsWithCaseAside(const std::string& text, const std::string& word)
{
    auto lowered = [](const std::string& bytes) {
        auto string = String::withUTF8(bytes);
        return string ? string->lowercaseString()->utf8() : bytes;
    };
    return lowered(text).starts_with(lowered(word));
}

// A line of the list: company, last name, first name.
using NewsLine = std::tuple<std::string, std::string, std::string>;

std::vector<NewsLine> newsLines(std::string_view text)
{
    std::vector<NewsLine> lines;
    for (const auto& fields : tabSeparatedLines(text))
        if (fields.size() >= 8)
            lines.emplace_back(fields[0], fields[5], fields[6]);
    return lines;
}

struct NewsletterWorld {
    NewsletterWorld() : database(ContactsFuzzDatabase::shared())
    {
        home = database.folder() + "/home";
        std::filesystem::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        database.insert("Contacts_PersonTitle", {{"denotation", fuzzText("Dr.")}});
        auto north = company("Holzwerk Nord GmbH");
        auto south = company("Holzwerk Süd");
        auto trader = company("Handel Ost");
        membership(*north, person("Alt", "Anna"));
        membership(*north, person("Bau", "Bert"));
        membership(*trader, person("Cole", "Clara"));
        auto dora = person("Doppel", "Dora");
        membership(*north, dora);
        membership(*south, dora);
        database.saveFixtures();
    }

    Ref<OVObject> company(const char* name) { return database.insert("Contacts_Company", {{"name", fuzzText(name)}}); }
    Ref<OVObject> person(const char* lastname, const char* firstname)
    {
        return database.insert("Contacts_Person", {{"lastname", fuzzText(lastname)}, {"firstname", fuzzText(firstname)}});
    }
    void membership(OVObject& company, const Ref<OVObject>& person)
    {
        auto made = database.insert("Contacts_CompanyContact", {{"person", person}, {"execNews", Number::numberWithInt(1)}});
        company.addObjectToBothSidesOfRelationshipWithKey(made.get(), *fuzzText("company_contacts"));
    }

    ContactsFuzzDatabase& database;
    std::string home;
};

std::string companyOf(OVObject& contact)
{
    auto name = contact.valueForKeyPath(*fuzzText("backTo_Company_company_contacts.name"));
    auto* text = as<String>(name.get());
    return text ? text->utf8() : std::string();
}

bool namedBy(OVObject& person, const NewsLine& line)
{
    return textAt(person, "lastname") == std::get<1>(line) && textAt(person, "firstname") == std::get<2>(line);
}

// The contacts, stored ones read into the context.
Ref<Array> allContacts(ContactsFuzzDatabase& database)
{
    database.storedCount("Contacts_CompanyContact");
    return database.objectsInContext("Contacts_CompanyContact");
}

void requireUnchanged(ContactsFuzzDatabase& database, const char* entityName, const char* what)
{
    const Ref<Array> inContext = database.objectsInContext(entityName);
    for (const auto& element : inContext->elements())
        if (database.context().isUpdatedObject(static_cast<OVObject&>(*element)))
            fuzzFault(std::string("the ") + what + " changed " + entityName);
}

void checkCorrection(NewsletterWorld& world, std::string_view text, const NewsletterImport& imported, const std::string& report)
{
    ContactsFuzzDatabase& database = world.database;
    if (imported.refusal) {
        if (database.context().hasChanges() || std::filesystem::exists(report))
            fuzzFault("a refused text changed persons or wrote the report");
        return;
    }
    auto joined = stringAfterRemovingLinesfeedsInQuotedCells(*String::withUTF8(std::string(text)));
    const auto lines = newsLines(joined->utf8());
    if (imported.changed + imported.unmatched > static_cast<long>(lines.size()))
        fuzzFault("more lines matched or reported than the text has");
    auto written = Data::withContentsOfFile(*String::withUTF8(report));
    if (!written)
        fuzzFault("no report written");
    long reported = 0;
    for (std::string_view line : partsBetween(written->view(), '\n'))
        reported += !line.empty();
    if (reported != imported.unmatched)
        fuzzFault(std::to_string(reported) + " lines reported of " + std::to_string(imported.unmatched) + " unmatched");
    requireUnchanged(database, "Contacts_CompanyContact", "correction");
    requireUnchanged(database, "Contacts_Company", "correction");
    const Ref<Array> contacts = allContacts(database);
    const Ref<Array> persons = database.objectsInContext("Contacts_Person");
    for (const auto& element : persons->elements()) {
        auto& person = static_cast<OVObject&>(*element);
        if (!database.context().isUpdatedObject(person))
            continue;
        bool matched = false;
        for (const NewsLine& line : lines) {
            const std::string& company = std::get<0>(line);
            const std::string word = company.substr(0, company.find(' '));
            for (const auto& contact : contacts->elements())
                matched = matched
                    || (namedBy(person, line) && contact->valueForKey(*fuzzText("person")).get() == &person
                        && beginsWithCaseAside(companyOf(static_cast<OVObject&>(*contact)), word));
        }
        if (!matched)
            fuzzFault("the correction changed " + printableBytes(textAt(person, "firstname") + " " + textAt(person, "lastname"))
                + ", whom no line names at a company beginning with its word");
    }
}

void checkRemoval(NewsletterWorld& world, std::string_view text, const NewsletterImport& imported)
{
    ContactsFuzzDatabase& database = world.database;
    if (imported.refusal) {
        if (database.context().hasChanges())
            fuzzFault("a refused text changed contacts");
        return;
    }
    const auto lines = newsLines(text);
    requireUnchanged(database, "Contacts_Company", "removal");
    const Ref<Array> contacts = allContacts(database);
    for (const auto& element : contacts->elements()) {
        auto& contact = static_cast<OVObject&>(*element);
        if (!database.context().isUpdatedObject(contact))
            continue;
        auto* person = as<OVObject>(contact.valueForKey(*fuzzText("person")).get());
        const std::string company = companyOf(contact);
        bool matched = false;
        for (const NewsLine& line : lines)
            matched = matched || (person && namedBy(*person, line) && !company.empty() && std::get<0>(line).starts_with(company));
        if (!matched || textAt(contact, "remark").find(NewsletterImport::removalNote) == std::string::npos)
            fuzzFault("the removal changed the contact of " + (person ? printableBytes(textAt(*person, "lastname")) : std::string("no person")) + " at "
                + printableBytes(company) + ", which no line names");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    static NewsletterWorld world;
    ContactsFuzzDatabase& database = world.database;
    const std::string_view text = fuzzInputText(data, size);
    const std::string report = NewsletterImport::reportPath()->utf8();
    if (report.rfind(world.home, 0) != 0)
        fuzzFault("the report is not in the private home folder: " + report);
    std::filesystem::remove(report);
    readRefusingQuietly([&] { checkCorrection(world, text, NewsletterImport::correctText(text, database.context()), report); });
    database.discardUnsavedWork();
    readRefusingQuietly([&] { checkRemoval(world, text, NewsletterImport::removeText(text, database.context())); });
    database.discardUnsavedWork();
    if (database.storedCount("Contacts_Person") != 4 || database.storedCount("Contacts_CompanyContact") != 5)
        fuzzFault("the import saved persons or contacts");
    return 0;
}
