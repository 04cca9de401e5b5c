// Fuzz target of the persons' tab-separated import, a file of another program, run against the
// contacts module on an SQLite file that stores one person ("Bekannt", "Berta"). Besides never
// crashing: a refused text changes nothing; every person the import lists or makes has the names
// of a line the text holds (a line of 3 fields, or of 57 or more whose first field is a positive
// number and whose fields 49 and 50 are not empty); every such line's names are found on a person
// afterwards, no two made persons share their names, the persons of the long lines are listed, and
// nothing reaches the file.

#include "ContactsImportFuzzSupport.h"
#include "TessarineBundle/Contacts/Logic/PersonCSVImport.h"

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Names = std::pair<std::string, std::string>;

bool isPositiveNumber(std::string_view field)
{
    if (field.empty() || field.size() > 18 || field.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    return field.find_first_not_of('0') != std::string_view::npos;
}

// The names of the lines the import takes: the short lines' and the long lines'.
struct NamedLines {
    std::set<Names> shortLines;
    std::set<Names> longLines;
};

NamedLines namedLines(std::string_view text)
{
    NamedLines named;
    for (const auto& fields : tabSeparatedLines(text)) {
        if (fields.size() == 3)
            named.shortLines.insert({std::string(fields[0]), std::string(fields[1])});
        else if (fields.size() >= 57 && isPositiveNumber(fields[0]) && !fields[49].empty() && !fields[50].empty())
            named.longLines.insert({std::string(fields[49]), std::string(fields[50])});
    }
    return named;
}

Names namesOf(OVObject& person) { return {textAt(person, "lastname"), textAt(person, "firstname")}; }

std::string shown(const Names& names) { return "\"" + printableBytes(names.first) + "\", \"" + printableBytes(names.second) + "\""; }

struct PersonImportWorld {
    PersonImportWorld() : database(ContactsFuzzDatabase::shared())
    {
        for (auto [name, kind] : {std::pair {"Telefon", 0}, {"Fax", 1}, {"E-Mail", 2}, {"Web", 3}})
            database.insert("Contacts_TelecommunicationKind", {{"name", fuzzText(name)}, {"kind", Number::numberWithInt(kind)}});
        newsletter = database.insert("Contacts_ContactClass", {{"name", fuzzText("Newsletter")}});
        database.insert("Contacts_Person", {{"lastname", fuzzText("Bekannt")}, {"firstname", fuzzText("Berta")}});
        database.saveFixtures();
    }

    ContactsFuzzDatabase& database;
    Ref<OVObject> newsletter;
    const Names stored {"Bekannt", "Berta"};
};

void checkImport(PersonImportWorld& world, std::string_view text, const PersonCSVImport& imported)
{
    OVEditingContext& context = world.database.context();
    if (imported.refusal) {
        if (imported.persons || context.hasChanges())
            fuzzFault("a refused text imported persons: " + imported.refusal->utf8());
        return;
    }
    if (!imported.persons)
        fuzzFault("a text neither imported nor refused");
    const NamedLines named = namedLines(text);
    auto isNamed = [&](const Names& names) { return named.shortLines.contains(names) || named.longLines.contains(names); };
    std::set<Names> listed;
    for (const auto& element : imported.persons->elements()) {
        auto* person = as<OVObject>(element.get());
        if (!person || !isNamed(namesOf(*person)))
            fuzzFault("a person listed that no line names: " + (person ? shown(namesOf(*person)) : std::string("no object")));
        listed.insert(namesOf(*person));
    }
    std::set<Names> present {world.stored};
    const Ref<Array> inContext = world.database.objectsInContext("Contacts_Person");
    for (const auto& element : inContext->elements()) {
        auto& person = static_cast<OVObject&>(*element);
        if (!context.isInsertedObject(person))
            continue;
        const Names names = namesOf(person);
        if (!isNamed(names))
            fuzzFault("a person made that no line names: " + shown(names));
        if (!present.insert(names).second)
            fuzzFault("a second person made of the names " + shown(names));
    }
    for (const Names& names : named.longLines)
        if (!listed.contains(names))
            fuzzFault("the person of a long line not listed: " + shown(names));
    for (const Names& names : named.shortLines)
        if (!present.contains(names))
            fuzzFault("no person of a short line's names: " + shown(names));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    static PersonImportWorld world;
    const std::string_view text = fuzzInputText(data, size);
    readRefusingQuietly([&] { checkImport(world, text, PersonCSVImport::importText(text, world.database.context(), world.newsletter.get())); });
    world.database.discardUnsavedWork();
    if (world.database.storedCount("Contacts_Person") != 1)
        fuzzFault("the import saved persons");
    return 0;
}
