/*
 * Describes localities for lists and timetables, gives a new locality its location and keeps the
 * joined vehicle kind names current. Both descriptions start from the owner that ownerOf finds
 * through the back relationships, and the timetable text extends the short one with the address of
 * the location. The insertion hook creates that location, so a new locality can take an address
 * and coordinates at once.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_Locality.h"

#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Location.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

DEFINE_CLASS(Contacts_Locality, OVCustomClassProtocol,
    c.derivedKey("shortDescription", &Contacts_Locality::shortDescription);
    c.derivedKey("timeTableDescription", &Contacts_Locality::timeTableDescription););

namespace {

Ref<String> textAt(OVObject& object, const char* keyPath)
{
    Ref<String> text = as<String>(contactsModelValue(object, keyPath));
    return text && text->length() > 0 ? text : nullptr;
}

} // namespace

Ref<OVObject> Contacts_Locality::ownerOf(OVObject& locality)
{
    // The order of the paths decides: the first one that yields an object wins, and the later ones
    // are not read.
    for (const char* path : {"backTo_Contact_localities", "backTo_TimberItemSupplier_localities.backTo_timberitemsupplier.company",
             "backTo_TimberItemCustomer_localities.backTo_timberitemcustomer.contact"})
        if (auto owner = as<OVObject>(contactsModelValue(locality, path)))
            return owner;
    return nullptr;
}

Ref<Object> Contacts_Locality::shortDescription(OVObject& locality)
{
    auto owner = ownerOf(locality);
    auto ownerName = owner ? owner->valueForKey(*"name"_s) : nullptr;
    if (auto name = textAt(locality, "name"))
        return owner ? String::format("%@ (%@)", name.get(), ownerName.get()) : name;
    if (owner)
        return String::format("(%@)", ownerName.get());
    // Reached only when there is neither a name nor an owner, so the coordinates are all that
    // tells such localities apart.
    auto variable = SRInfoCenter::infoCenter().translationForKey(&*"Variable Transfer Location"_s);
    auto x = locality.valueForKeyPath(*"location.x"_s);
    auto y = locality.valueForKeyPath(*"location.y"_s);
    return String::format("%@ (%@, %@)", variable.get(), x.get(), y.get());
}

Ref<Object> Contacts_Locality::timeTableDescription(OVObject& locality)
{
    Ref<OVObject> location = as<OVObject>(contactsModelValue(locality, "location"));
    auto zipCity = location ? Contacts_Location::zipCityOf(*location) : nullptr;
    auto street = location ? textAt(*location, "street") : nullptr;
    auto described = shortDescription(locality);
    // With "Yard (Miller)" as short description, "12345 Town" and "Main Road 1", the result is
    // "Yard (Miller) - 12345 Town", a line break, two blanks and "Main Road 1".
    Ref<String> text = zipCity ? String::format("%@ - %@", described.get(), zipCity.get()) : as<String>(described);
    return street ? String::format("%@\n  %@", text.get(), street.get()) : text;
}

void Contacts_Locality::awakeFromInsertionInEditingContext(OVEditingContext& context, OVObject& locality)
{
    // A location that is already set stays; going on would put an empty one in its place.
    if (contactsModelValue(locality, "location"))
        return;
    auto entity = context.entityNamed(*"Contacts_Location"_s, false);
    auto location = entity ? context.createObjectForEntity(entity.get()) : nullptr;
    if (!location)
        return;
    context.insertObject(*location);
    locality.addObjectToBothSidesOfRelationshipWithKey(location.get(), *"location"_s);
}

void Contacts_Locality::didChangeProperty(const String& key, OVObject& locality)
{
    // The write below uses another key than the one tested here, so it cannot start this step
    // again.
    if (key.isEqualToString(&*"vehicleKinds"_s))
        locality.takeValueForKey(contactsNamesJoined(locality, "vehicleKinds").get(), *"vehicleKindsString"_s);
}
