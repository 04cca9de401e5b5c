/*
 * Reads a property list of companies and merges its records into the editing context. importFile
 * checks the size, has recordsOfFile parse the text and check its shape, and then hands each
 * dictionary to one CompanyRecordImport. That object finds or makes the company, sets its name and
 * fills the gaps from a key table, making a location when a value needs one. The new companies
 * gather in an array shared with importFile, which returns it as the result.
 */
#include "TessarineBundle/Contacts/Logic/CompanyPropertyListImport.h"

#include "Baserik/Strings/CompatibilityExtension.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// The conversion a value goes through: Text takes strings only, Number keeps fractions, Integer
// cuts them off.
enum class ImportedType { Text, Number, Integer };

// One row of the table below. A companyKey that starts with "location." is stored in the company's
// location instead of the company itself.
struct ImportedKey {
    const char* fileKey;
    const char* companyKey;
    ImportedType type;
};

// What the file's keys become; "pefcCerticiation" is how the other program spells it.
constexpr ImportedKey importedKeys[] = {
    {"street", "location.street", ImportedType::Text},
    {"zip", "location.zip", ImportedType::Text},
    {"city", "location.city", ImportedType::Text},
    {"bankAccount", "bankAccount", ImportedType::Text},
    {"bankName", "bankName", ImportedType::Text},
    {"creditingAccount", "creditorIdent", ImportedType::Text},
    {"debitingAccount", "debitorIdent", ImportedType::Text},
    {"creditingDiscount", "creditorDiscount", ImportedType::Number},
    {"debitingDiscount", "debitorDiscount", ImportedType::Number},
    {"creditingPayment", "creditorPayment", ImportedType::Number},
    {"debitingPayment", "debitorPayment", ImportedType::Number},
    {"pefcCerticiation", "pefcCertification", ImportedType::Integer},
    {"woodSize", "woodSize", ImportedType::Number},
    {"agricultureSize", "agricultureSize", ImportedType::Number},
    {"fscCertIdent", "fscCertIdent", ImportedType::Text},
    {"pefcCertIdent", "pefcCertIdent", ImportedType::Text},
    {"woodKinds", "woodKinds", ImportedType::Number},
};

// A finite number, or a text that is one finite number in the C notation and nothing else (text
// property lists hold no numbers); read alike whatever the locale.
std::optional<double> importedNumber(Object* value)
{
    double parsed = 0;
    if (auto* number = as<Number>(value)) {
        parsed = number->doubleValue();
    } else if (auto* text = as<String>(value)) {
        // The copy has to outlive the parsing, as both the end pointer and the stop pointer point
        // into it.
        const std::string characters = text->utf8();
        const char* end = characters.data() + characters.size();
        auto [stop, error] = std::from_chars(characters.data(), end, parsed);
        // The whole text must be used up: "12.5" and "1e3" pass, while "12,5" stops at the comma
        // and "12 kg" at the blank, so both are refused.
        if (characters.empty() || error != std::errc() || stop != end)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // The parser also accepts texts such as "inf" and "nan", which are sorted out here.
    return std::isfinite(parsed) ? std::optional<double>(parsed) : std::nullopt;
}

// The whole part of a number that a long long holds.
std::optional<long long> wholeNumber(std::optional<double> number)
{
    // This is 2 to the power of 63, which a double holds exactly, while the largest long long
    // would be rounded up to it. The upper bound is therefore excluded and the lower one included;
    // converting a value outside the range would be undefined.
    constexpr double limit = 9223372036854775808.0;
    if (!number || *number < -limit || *number >= limit)
        return std::nullopt;
    // The conversion cuts towards zero: 12.9 becomes 12 and -12.9 becomes -12.
    return static_cast<long long>(*number);
}

// The record's value converted for the company; nil when it has the wrong type.
Ref<Object> importedValue(Object* value, ImportedType type)
{
    // A number is not turned into text: a ZIP given as a number is left out, one given as a string
    // is taken.
    if (type == ImportedType::Text)
        return as<String>(value) ? Ref<Object>(value) : nullptr;
    if (type == ImportedType::Integer) {
        auto whole = wholeNumber(importedNumber(value));
        return whole ? Number::numberWithLongLong(*whole) : nullptr;
    }
    auto number = importedNumber(value);
    return number ? Number::numberWithDouble(*number) : nullptr;
}

bool isEmptyValue(Object* value)
{
    // The number 0 counts as a value, so an existing discount of 0 is not replaced by the file's.
    auto* text = as<String>(value);
    return !value || Null::isNull(value) || (text && text->length() == 0);
}

// The record's key and the company's key both pass through this conversion, so the text "7" in a
// file matches the number 7 of a company.
std::optional<long long> remoteKeyOf(Object* value) { return wholeNumber(importedNumber(value)); }

// Merges one record at a time. It holds references only, so the context, the displayed companies
// and the array of new ones must outlive it.
class CompanyRecordImport {
public:
    CompanyRecordImport(OVEditingContext& context, const Array& displayed, MutableArray& created)
        : context_(context), displayed_(displayed), created_(created)
    {
    }

    void importRecord(const Dictionary& record)
    {
        auto remoteKey = remoteKeyOf(record.objectForKey("remotePrimaryKey"));
        auto* name = as<String>(record.objectForKey("name"));
        Ref<OVObject> company = existingCompany(remoteKey, name);
        // When no company can be made or inserted, this record is skipped and the import goes on
        // with the next.
        if (!company && !(company = newCompany(remoteKey)))
            return;
        // The name replaces the old one without the check for emptiness, so a company found by its
        // remote key can be renamed here.
        if (name)
            company->takeValueForKey(name, *"name"_s);
        for (const ImportedKey& key : importedKeys) {
            // The agricultural size only comes with the wood size.
            if (std::string_view(key.fileKey) == "agricultureSize" && !record.objectForKey("woodSize"))
                continue;
            // A value of the wrong type comes back as nil and leaves the company's value as it
            // was; the other keys are still read.
            auto value = importedValue(record.objectForKey(key.fileKey), key.type);
            if (value)
                takeIfEmpty(*company, key.companyKey, value.get());
        }
        if (auto* countryName = as<String>(record.objectForKey("country")))
            takeCountry(*company, *countryName);
    }

private:
    Ref<OVObject> existingCompany(std::optional<long long> remoteKey, String* name)
    {
        // The database is asked only when the list shows nothing. With a list, a record that
        // matches none of its companies leads to a new company, even if the database holds one
        // that would fit.
        if (displayed_.count() == 0) {
            Ref<OVObject> found;
            if (remoteKey)
                found = context_.objectForEntityName(*"Contacts_Contact"_s, *"remotePrimaryKey"_s, Number::numberWithLongLong(*remoteKey).get());
            if (!found && name)
                found = context_.objectForEntityName(*"Contacts_Company"_s, *"name"_s, name);
            return found;
        }
        // Both matches are gathered in one pass, so that the remote key wins wherever it stands.
        // For a record with key 7 and name "Oak", a company with key 7 named "Elm" is preferred to
        // one with key 8 named "Oak".
        Ref<OVObject> byRemoteKey;
        Ref<OVObject> byName;
        for (const auto& element : displayed_.elements()) {
            auto* company = as<OVObject>(element.get());
            if (!company)
                continue;
            // The test for a key of the record comes first because two empty optionals compare
            // equal: without it, a record lacking a key would match a company lacking one.
            if (remoteKey && remoteKeyOf(company->valueForKey(*"remotePrimaryKey"_s).get()) == remoteKey)
                byRemoteKey = company;
            auto companyName = company->valueForKey(*"name"_s);
            if (name && as<String>(companyName.get()) && as<String>(companyName.get())->isEqualToString(name))
                byName = company;
        }
        return byRemoteKey ? byRemoteKey : byName;
    }

    // Makes and inserts a company that carries only its remote key; importRecord fills in the
    // rest. It joins the created ones only after the insertion has succeeded.
    Ref<OVObject> newCompany(std::optional<long long> remoteKey)
    {
        auto company = context_.createObjectForEntity(context_.entityNamed(*"Contacts_Company"_s, false).get());
        if (!company || !context_.insertObject(*company))
            return nullptr;
        if (remoteKey)
            company->takeValueForKey(Number::numberWithLongLong(*remoteKey).get(), *"remotePrimaryKey"_s);
        created_.addObject(company.get());
        return company;
    }

    // The company's location, made and linked at the first need, so that later address values of
    // the record find the same one. Nil when it cannot be made.
    OVObject* location(OVObject& company)
    {
        if (auto* existing = as<OVObject>(company.valueForKey(*"location"_s).get()))
            return existing;
        auto made = context_.createObjectForEntity(context_.entityNamed(*"Contacts_Location"_s, false).get());
        if (!made || !context_.insertObject(*made))
            return nullptr;
        company.addObjectToBothSidesOfRelationshipWithKey(made.get(), *"location"_s);
        return made.get();
    }

    void takeIfEmpty(OVObject& company, const char* companyKey, Object* value)
    {
        std::string_view key(companyKey);
        constexpr std::string_view locationPrefix = "location.";
        OVObject* owner = &company;
        // For "location.street" the owner becomes the location and the key "street"; "bankName"
        // stays with the company.
        if (key.substr(0, locationPrefix.size()) == locationPrefix) {
            owner = location(company);
            key.remove_prefix(locationPrefix.size());
        }
        auto ownerKey = String::withUTF8(key);
        // Without a location the value is dropped. A filled field is kept, so importing a file
        // again does not overwrite what was entered since.
        if (owner && isEmptyValue(owner->valueForKey(*ownerKey).get()))
            owner->takeValueForKey(value, *ownerKey);
    }

    void takeCountry(OVObject& company, const String& countryName)
    {
        auto country = context_.objectForEntityName(*"Contacts_Country"_s, *"name"_s, const_cast<String*>(&countryName));
        // The country is looked up first, so a name the context does not know neither makes a
        // country nor leaves an empty location behind.
        OVObject* place = country ? location(company) : nullptr;
        if (place && isEmptyValue(place->valueForKey(*"country"_s).get()))
            place->takeValueForKey(country.get(), *"country"_s);
    }

    OVEditingContext& context_;
    const Array& displayed_;
    MutableArray& created_;
};

} // namespace

Ref<Array> CompanyPropertyListImport::recordsOfFile(const String& path)
{
    auto text = c_stringWithContentsOfFile(path);
    if (!text)
        return nullptr;
    Ref<Object> list;
    try {
        list = PropertyList::propertyListFromString(*text);
    } catch (const ParseErrorException&) {
        return nullptr;
    }
    auto* records = as<Array>(list.get());
    if (!records)
        return nullptr;
    // One element of another type refuses the whole file before anything is inserted. importFile
    // relies on this when it casts each record without a check. An empty array passes.
    for (const auto& record : records->elements())
        if (!as<Dictionary>(record.get()))
            return nullptr;
    return Ref<Array>(records);
}

CompanyPropertyListImport CompanyPropertyListImport::importFile(const String& path, OVEditingContext& context, const Array& displayedCompanies)
{
    CompanyPropertyListImport result;
    std::error_code error;
    // The size is asked before the file is read, so an oversized one never gets into memory.
    // Exactly 16777216 bytes still pass, one more is refused. A failure to get the size leads to
    // the same message as an unreadable file.
    auto size = std::filesystem::file_size(std::filesystem::path(path.utf8()), error);
    if (!error && size > static_cast<std::uintmax_t>(largestFile)) {
        result.refusal = contactsMessage("Contacts_65", {&path});
        return result;
    }
    auto records = error ? nullptr : recordsOfFile(path);
    if (!records) {
        result.refusal = contactsMessage("Contacts_62", {&path});
        return result;
    }
    auto created = MutableArray::array();
    CompanyRecordImport import(context, displayedCompanies, *created);
    for (const auto& record : records->elements())
        import.importRecord(static_cast<const Dictionary&>(*record));
    // The array is set even when every record found an existing company; it is then empty, not
    // nil, and there is no refusal.
    result.newCompanies = created;
    return result;
}
