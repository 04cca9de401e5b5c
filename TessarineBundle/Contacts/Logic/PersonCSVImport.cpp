/*
 * Turns tab-separated text into new or changed Contacts_Person objects of an editing context.
 * importFile passes the file's text to importText, which checks the encoding, splits the text into
 * lines and fields, and picks the short or long form by the number of fields. One PersonLineImport
 * serves all lines of a run: it finds or makes the person, fills in the values and adds the person
 * to one of two arrays that importText owns. Its map of unsaved persons lasts for the whole run,
 * so a later line meets the person an earlier line made.
 */
#include "TessarineBundle/Contacts/Logic/PersonCSVImport.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "TessarineBundle/Contacts/Logic/ContactsImportFile.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Contact.h"
#include "TessarineBundle/Contacts/Logic/Contacts_TelecommunicationKind.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using PersonLine = std::vector<std::string_view>;

Ref<String> fieldText(std::string_view field) { return String::withUTF8(field); }

// A positive whole number and nothing else.
bool isPositiveNumber(std::string_view field)
{
    // With at most 18 digits the largest value is 999,999,999,999,999,999, which fits a long long,
    // so the loop below can't overflow. An empty field has no digit to read and is refused here
    // too.
    if (field.empty() || field.size() > 18)
        return false;
    long long value = 0;
    for (char digit : field) {
        // Signs, spaces and decimal points are refused as well, so "+5", " 5" and "5.0" all fail.
        if (digit < '0' || digit > '9')
            return false;
        // "42" goes 0 * 10 + 4 = 4, then 4 * 10 + 2 = 42.
        value = value * 10 + (digit - '0');
    }
    // Leading zeros are accepted: "007" gives 7 and passes, while "000" gives 0 and fails.
    return value > 0;
}

// Applies single lines to the context. It holds the context and both arrays by reference, so they
// must outlive it, and one object must serve the whole import because the unsaved persons are
// gathered once, on construction.
class PersonLineImport {
public:
    PersonLineImport(OVEditingContext& context, OVObject* contactClass, MutableArray& shown, MutableArray& created)
        : context_(context), contactClass_(contactClass), shown_(shown), created_(created)
    {
        auto persons = OVFetchSpecification::fetchSpecificationWithEntityName("Contacts_Person"_s.get(), nullptr, nullptr);
        const Ref<Array> inContext = context_.objectsInContextWithFetchSpecification(*persons);
        if (!inContext)
            return;
        // Only inserted, not yet saved persons go into the map; stored ones are left to the lookup
        // in existingPerson. Where two unsaved persons bear the same names, the later one in the
        // array replaces the earlier.
        for (const auto& element : *inContext)
            if (auto* person = as<OVObject>(element.get()); person && context_.isInsertedObject(*person))
                unsaved_[namesOf(*person)] = person;
    }

    // Needs exactly the three fields the caller has counted, as the indexes aren't checked here. A
    // person who already exists only gets the e-mail: the contact class is not applied and the
    // person is not added to created_.
    void importShortLine(const PersonLine& fields)
    {
        auto lastname = fieldText(fields[0]);
        auto firstname = fieldText(fields[1]);
        auto email = fieldText(fields[2]);
        if (auto existing = existingPerson(*lastname, *firstname)) {
            Contacts_Contact::setAddressKindInContact(email.get(), Contacts_TelecommunicationKind::EMail, *existing);
            return;
        }
        auto person = newPerson(*lastname, *firstname);
        if (!person)
            return;
        // The class is optional; with a null contactClass the new person is simply left without
        // one.
        if (contactClass_)
            person->addObjectToBothSidesOfRelationshipWithKey(contactClass_, *"contactClasses"_s);
        Contacts_Contact::setAddressKindInContact(email.get(), Contacts_TelecommunicationKind::EMail, *person);
        // Two short lines of the same names give one entry: the second line finds the person in
        // unsaved_ and returns before this point.
        created_.addObject(person.get());
    }

    // Reads fields up to index 53, so it depends on the caller's check for at least 57 fields.
    void importLongLine(const PersonLine& fields)
    {
        // A header line drops out here because its first field is a title and not a number. The
        // check stands before any lookup, so a rejected line neither makes nor changes a person.
        if (!isPositiveNumber(fields[0]) || fields[49].empty() || fields[50].empty())
            return;
        auto lastname = fieldText(fields[49]);
        auto firstname = fieldText(fields[50]);
        SRLog("personPhone %@", fieldText(fields[53]).get());
        auto person = existingPerson(*lastname, *firstname);
        if (!person) {
            SRLog("Looked for but found node %@", lastname.get());
            person = newPerson(*lastname, *firstname);
        }
        // Without a person or a location the line ends before any address, number or remark is
        // written, and the person is not listed in shown_.
        OVObject* place = person ? location(*person) : nullptr;
        if (!place)
            return;
        place->takeValueForKey(fieldText(fields[38]).get(), *"street"_s);
        place->takeValueForKey(fieldText(fields[39]).get(), *"zip"_s);
        place->takeValueForKey(fieldText(fields[40]).get(), *"city"_s);
        // Kind 0 takes field 41 and kind 3 takes field 44, so the numbers of the telecommunication
        // kinds must follow the order of these columns. Changing either order would put a value
        // under the wrong kind.
        for (int kind = 0; kind < 4; ++kind)
            Contacts_Contact::setAddressKindInContact(fieldText(fields[41 + kind]).get(), kind, *person);
        if (!contactsHasText(person->valueForKey(*"remark"_s).get()))
            person->takeValueForKey(fieldText(fields[3]).get(), *"remark"_s);
        shown_.addObject(person.get());
    }

private:
    using Names = std::pair<std::string, std::string>;

    // Builds the map key from the text of the names, so that persons are matched by content and
    // not by object identity. A name that is missing or no string counts as empty text.
    static Names namesOf(OVObject& person)
    {
        auto text = [&](const String& key) {
            auto name = person.valueForKey(key);
            auto* value = as<String>(name.get());
            return value ? value->utf8() : std::string();
        };
        return {text(*"lastname"_s), text(*"firstname"_s)};
    }

    // The person of exactly these names: one not saved yet (made by this import or before it),
    // else the last stored. The stored persons are looked up in the database alone: matching
    // every unsaved object of the context against each line would take the import quadratic time.
    Ref<OVObject> existingPerson(const String& lastname, const String& firstname)
    {
        // The key must have the last name first, as namesOf builds it; swapped names would miss
        // the persons gathered by the constructor.
        auto unsaved = unsaved_.find({lastname.utf8(), firstname.utf8()});
        if (unsaved != unsaved_.end())
            return unsaved->second;
        auto qualifier = OVAndQualifier::qualifierWithQualifierArray(*Array::withObjects(
            {OVKeyValueQualifier::qualifierWithKey(*"lastname"_s, Selector("isEqualTo:"), Ref<Object>(const_cast<String*>(&lastname))),
                OVKeyValueQualifier::qualifierWithKey(*"firstname"_s, Selector("isEqualTo:"), Ref<Object>(const_cast<String*>(&firstname)))}));
        auto found = context_.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName("Contacts_Person"_s.get(), qualifier, nullptr), false);
        return found->count() > 0 ? Ref<OVObject>(as<OVObject>(found->lastObject())) : nullptr;
    }

    // Makes and inserts a person with both names, or returns null when the object can't be made or
    // the context refuses it. Both callers test for that.
    Ref<OVObject> newPerson(const String& lastname, const String& firstname)
    {
        auto person = context_.createObjectForEntity(context_.entityNamed(*"Contacts_Person"_s, false).get());
        if (!person || !context_.insertObject(*person))
            return nullptr;
        person->takeValueForKey(const_cast<String*>(&firstname), *"firstname"_s);
        person->takeValueForKey(const_cast<String*>(&lastname), *"lastname"_s);
        // The constructor's scan ran before this person existed, so it has to be entered here;
        // otherwise a second line of the same names would make a second person.
        unsaved_[{lastname.utf8(), firstname.utf8()}] = person;
        return person;
    }

    // Returns the person's location, making one at need, or null when that fails. The result is a
    // plain pointer that keeps nothing alive, so use it only while the person is held.
    OVObject* location(OVObject& person)
    {
        if (auto* existing = as<OVObject>(person.valueForKey(*"location"_s).get()))
            return existing;
        auto made = context_.createObjectForEntity(context_.entityNamed(*"Contacts_Location"_s, false).get());
        if (!made || !context_.insertObject(*made))
            return nullptr;
        // Linked only after the insertion has succeeded, so the person never points to a location
        // the context refused.
        person.addObjectToBothSidesOfRelationshipWithKey(made.get(), *"location"_s);
        return made.get();
    }

    OVEditingContext& context_;
    OVObject* contactClass_;
    MutableArray& shown_;
    MutableArray& created_;
    std::map<Names, Ref<OVObject>> unsaved_;
};

} // namespace

PersonCSVImport PersonCSVImport::importFile(const String& path, OVEditingContext& context, OVObject* contactClass)
{
    // The lambda captures its surroundings by reference and must therefore run before this call
    // returns.
    return ContactsImportFile::importFile<PersonCSVImport>(path, [&](std::string_view text) { return importText(text, context, contactClass); });
}

PersonCSVImport PersonCSVImport::importText(std::string_view bytes, OVEditingContext& context, OVObject* contactClass)
{
    PersonCSVImport result;
    // The encoding is checked before the helper exists and before any line is read, so a refused
    // text leaves the context untouched.
    if (!ContactsImportFile::takeUTF8Text(bytes)) {
        result.refusal = String::withUTF8("the file is no UTF-8 text");
        return result;
    }
    auto shown = MutableArray::array();
    auto created = MutableArray::array();
    // Built once, outside the loop, because its constructor walks through all persons of the
    // context.
    PersonLineImport import(context, contactClass, *shown, *created);
    for (std::string_view line : ContactsImportFile::lines(bytes)) {
        auto fields = ContactsImportFile::tabFields(line);
        // The two counts keep the fixed indexes in range: the short form reads fields 0 to 2, the
        // long form none above 53. A line of 4 to 56 fields matches neither branch.
        if (fields.size() == 3)
            import.importShortLine(fields);
        else if (fields.size() >= 57)
            import.importLongLine(fields);
    }
    for (const auto& person : created->elements())
        shown->addObject(person.get());
    // Set even when no line was usable: the caller then gets an empty array, and within this
    // method only a refusal leaves persons null.
    result.persons = shown;
    return result;
}
