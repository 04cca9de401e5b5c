// Fuzz target of the companies' property-list import, a file of another program, run against the
// contacts module on an SQLite file that stores two companies ("Old Name" with remote key 17,
// "Bystander") and the country "Deutschland"; the file is imported once with no list shown (the
// companies are looked up in the database) and once with the stored companies shown. Besides
// never crashing: a file that is no array of dictionaries is refused and changes nothing; every
// company made is listed as new, bears the name of a record or none, and holds only finite
// numbers, its remote key a whole number; nothing reaches the file.

#include "ContactsImportFuzzSupport.h"
#include "TessarineBundle/Contacts/Logic/CompanyPropertyListImport.h"

#include <cmath>
#include <fstream>
#include <set>
#include <string>

namespace {

// The keys of a company the import writes numbers to.
constexpr const char* numberKeys[] = {"remotePrimaryKey", "creditorDiscount", "debitorDiscount", "creditorPayment", "debitorPayment",
    "pefcCertification", "woodSize", "agricultureSize", "woodKinds"};

struct CompanyImportWorld {
    CompanyImportWorld() : database(ContactsFuzzDatabase::shared())
    {
        database.insert("Contacts_Country", {{"name", fuzzText("Deutschland")}});
        for (auto [name, city, remoteKey] : {std::tuple {"Old Name", "Köln", 17}, {"Bystander", "Bonn", 0}}) {
            auto company = database.insert("Contacts_Company", {{"name", fuzzText(name)}, {"bankName", fuzzText("Kept Bank")}});
            if (remoteKey)
                company->takeValueForKey(Number::numberWithInt(remoteKey).get(), *fuzzText("remotePrimaryKey"));
            auto location = database.insert("Contacts_Location", {{"city", fuzzText(city)}});
            company->addObjectToBothSidesOfRelationshipWithKey(location.get(), *fuzzText("location"));
            stored->addObject(company.get());
        }
        database.saveFixtures();
        file = String::withUTF8(database.folder() + "/companies.plist");
    }

    ContactsFuzzDatabase& database;
    Ref<MutableArray> stored = MutableArray::array();
    Ref<String> file;
};

void checkNumbers(OVObject& company)
{
    for (const char* key : numberKeys) {
        auto value = company.valueForKey(*fuzzText(key));
        auto* number = as<Number>(value.get());
        if (!number)
            continue;
        const double taken = number->doubleValue();
        if (!std::isfinite(taken))
            fuzzFault(std::string("a company given the number ") + std::to_string(taken) + " as " + key);
        if (std::string_view(key) == "remotePrimaryKey" && (taken != std::trunc(taken) || std::fabs(taken) > 9.0e18))
            fuzzFault("a company given the remote key " + std::to_string(taken));
    }
}

void checkImport(CompanyImportWorld& world, const Array* records, const CompanyPropertyListImport& imported)
{
    OVEditingContext& context = world.database.context();
    if (!records != static_cast<bool>(imported.refusal))
        fuzzFault(records ? "a list of companies refused: " + imported.refusal->utf8() : std::string("a file that is no list of companies imported"));
    if (imported.refusal) {
        if (imported.newCompanies || context.hasChanges())
            fuzzFault("a refused file changed companies");
        return;
    }
    std::set<std::string> recordNames;
    for (const auto& record : records->elements())
        if (auto* name = as<String>(static_cast<Dictionary&>(*record).objectForKey("name")))
            recordNames.insert(name->utf8());
    if (!imported.newCompanies || imported.newCompanies->count() > records->count())
        fuzzFault("more companies made than records");
    const Ref<Array> inContext = world.database.objectsInContext("Contacts_Company");
    unsigned long made = 0;
    for (const auto& element : inContext->elements()) {
        auto& company = static_cast<OVObject&>(*element);
        checkNumbers(company);
        if (!context.isInsertedObject(company))
            continue;
        ++made;
        if (!imported.newCompanies->containsObject(&company))
            fuzzFault("a company made and not listed as new");
        auto name = company.valueForKey(*fuzzText("name"));
        if (name && !recordNames.contains(textAt(company, "name")))
            fuzzFault("a company named \"" + printableBytes(textAt(company, "name")) + "\", which no record names");
    }
    if (made != imported.newCompanies->count())
        fuzzFault("a company listed as new that is not in the context");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    static CompanyImportWorld world;
    std::ofstream(world.file->utf8(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const Ref<Array> records = CompanyPropertyListImport::recordsOfFile(*world.file);
    const Ref<Array> none = Array::array();
    for (const Array* displayed : {none.get(), static_cast<Array*>(world.stored.get())}) {
        readRefusingQuietly([&] { checkImport(world, records.get(), CompanyPropertyListImport::importFile(*world.file, world.database.context(), *displayed)); });
        world.database.discardUnsavedWork();
        if (world.database.storedCount("Contacts_Company") != 2)
            fuzzFault("the import saved companies");
    }
    return 0;
}
