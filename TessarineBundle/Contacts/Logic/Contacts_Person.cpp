/*
 * Keeps a person's sort name and its first and last name in step, derives the display names and
 * finds company memberships. A change of either side arrives in didChangeProperty, which writes
 * the other side; those writes call didChangeProperty again, and the set of held persons stops
 * them from being answered with a write back. The fetch hook uses the same hold to fill in a
 * missing sort name, and then turns a free-text degree into a title object.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_Person.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

#include <set>

DEFINE_CLASS(Contacts_Person, Contacts_Contact,
    c.derivedKey("fullname", &Contacts_Person::fullname);
    c.derivedKey("documentName", &Contacts_Person::documentName);
    c.derivedKey("salutationFromSex", &Contacts_Person::salutationFromSex););

namespace {

// The persons whose names are being set from one another on this thread: their other side is not
// set back.
thread_local std::set<const OVObject*> personsInNameStep;

Ref<String> personText(OVObject& person, const char* key)
{
    Ref<String> text = as<String>(person.valueForKey(*String::withUTF8(key)));
    return text && text->length() > 0 ? text : nullptr;
}

// Runs the step with the person held, and lets it go also when the step throws.
template <class Step>
void inNameStep(OVObject& person, Step step)
{
    // The insertion fails when this person is already held, which means the call comes from within
    // its own step; it is dropped and the outer step goes on.
    if (!personsInNameStep.insert(&person).second)
        return;
    // Set up only after a successful insertion, so a dropped inner call does not release the hold
    // of the outer one.
    ScopeGuard release([&] { personsInNameStep.erase(&person); });
    step();
}

// The name split at ", " when it gives exactly two parts.
bool splitSortName(const String& name, Ref<String>& lastname, Ref<String>& firstname)
{
    auto parts = name.componentsSeparatedByString(*", "_s);
    // "Smith, John" gives two parts. "Smith" gives one and "Smith, John, Jr." three, and neither
    // says clearly which part is which name.
    if (parts->count() != 2)
        return false;
    lastname = as<String>(parts->objectAtIndex(0));
    firstname = as<String>(parts->objectAtIndex(1));
    return true;
}

} // namespace

Ref<String> Contacts_Person::sortName(OVObject& person)
{
    auto lastname = personText(person, "lastname");
    auto firstname = personText(person, "firstname");
    if (lastname && firstname)
        return String::format("%@, %@", lastname.get(), firstname.get());
    return lastname ? lastname : firstname;
}

Ref<Object> Contacts_Person::fullname(OVObject& person)
{
    auto firstname = personText(person, "firstname");
    auto lastname = personText(person, "lastname");
    if (firstname && lastname)
        return String::format("%@ %@", firstname.get(), lastname.get());
    return firstname ? firstname : lastname;
}

Ref<Object> Contacts_Person::documentName(OVObject& person) { return fullname(person); }

Ref<Object> Contacts_Person::salutationFromSex(OVObject& person)
{
    Ref<Number> sex = as<Number>(person.valueForKey(*"sex"_s));
    return String::withUTF8(sex && sex->intValue() == 1 ? "Frau" : "Herr");
}

void Contacts_Person::awakeFromFetchInEditingContext(OVEditingContext& context, OVObject& person)
{
    // The hold matters here as well: without it the new sort name would be split and written back
    // to the first and last name.
    if (!personText(person, "name"))
        if (auto name = sortName(person))
            inNameStep(person, [&] { person.takeValueForKey(name.get(), *"name"_s); });
    auto degree = personText(person, "academicDegree");
    // A title that is already set takes precedence, and the degree text then stays as it is.
    if (!degree || contactsValueIsSet(person.valueForKey(*"title"_s).get()))
        return;
    auto titles = context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName("Contacts_PersonTitle"_s.get(), nullptr, nullptr));
    Ref<Object> title;
    // The search runs through to the end, so among titles with the same denotation the last one is
    // taken.
    for (const auto& each : titles->elements())
        if (::isEqual(each->valueForKey(*"denotation"_s).get(), degree.get()))
            title = each;
    // Without a matching title the degree text is kept, as it is the only record of the degree.
    if (!title)
        return;
    person.takeValueForKey(title.get(), *"title"_s);
    // Cleared only once the title is set. The emptied degree also ends this step early at later
    // fetches, before the titles are fetched.
    person.takeValueForKey(nullptr, *"academicDegree"_s);
}

void Contacts_Person::didChangeProperty(const String& key, OVObject& person)
{
    if (key.isEqualToString(&*"firstname"_s) || key.isEqualToString(&*"lastname"_s)) {
        // "John" and "Smith" make "Smith, John"; with both names empty the sort name is set to
        // nil. The resulting change of "name" enters the branch below, where the hold keeps it
        // from being split.
        inNameStep(person, [&] { person.takeValueForKey(sortName(person).get(), *"name"_s); });
    } else if (key.isEqualToString(&*"name"_s)) {
        Ref<String> name = as<String>(person.valueForKey(key));
        Ref<String> lastname;
        Ref<String> firstname;
        // A sort name that does not split in two leaves the first and last name untouched. Both
        // parts are read before the step starts, so setting the last name cannot alter the first
        // name still to be written.
        if (name && splitSortName(*name, lastname, firstname))
            inNameStep(person, [&] {
                person.takeValueForKey(lastname.get(), *"lastname"_s);
                person.takeValueForKey(firstname.get(), *"firstname"_s);
                SRLog("now asas %@ asas %@", firstname.get(), lastname.get());
            });
    }
    // Passed on for every key, also for changes made inside a held step, so the contact logic sees
    // each of them.
    Contacts_Contact::didChangeProperty(key, person);
}

Ref<Array> Contacts_Person::companyContactsOfPersons(OVEditingContext& context, const Array& persons)
{
    auto keys = MutableArray::array();
    // Entries that are not stored objects or have no primary key are skipped, as no membership row
    // can refer to them.
    for (const auto& person : persons)
        if (auto* stored = as<OVObject>(person.get()); stored && stored->primaryKey())
            keys->addObject(stored->primaryKey().get());
    // Returns before the fetch, so no query with an empty list of keys is made.
    if (keys->isEmpty())
        return Array::array();
    auto memberships = context.objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_CompanyContact"_s, OVInQualifier::qualifierWithKey(*"personId"_s, keys), nullptr));
    auto byCompany = Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"backTo_Company_company_contacts.companyIdent"_s, true),
        SRSortOrdering::sortOrderingWithKey(*"backTo_Company_company_contacts.name"_s, true)});
    return sortedArrayUsingSortOrderings(memberships ? *memberships : *Array::array(), byCompany.get());
}
