/*
 * Reads, copies and describes the positions of locations, and guards and reports their changes. A
 * change is first put to shouldChangeProperty, which asks the logistics item for withdrawal
 * orders; didChangeProperty then renews "zipCity" and passes the change on to the owners held in
 * the context. Owners are found without a back relationship: ownersFetchSpecification builds a
 * query on the foreign key behind an entity's "location", which serves both the search in the
 * context and ownerOfEntityNamed. That query needs the location's primary key, so locations not
 * yet saved have no owners here.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_Location.h"

#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

#include <charconv>
#include <initializer_list>
#include <string_view>

DEFINE_CLASS(Contacts_Location, OVCustomClassProtocol,
    c.derivedKey("xString", &Contacts_Location::xString);
    c.derivedKey("yString", &Contacts_Location::yString););

namespace {

bool keyIsOneOf(const String& key, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (key.isEqualToString(String::withUTF8(name).get()))
            return true;
    return false;
}

Ref<Number> coordinate(OVObject& location, const char* key) { return as<Number>(location.valueForKey(*String::withUTF8(key))); }

FBFormatter& coordinateFormatter()
{
    // Made at the first call and then shared by xString and yString.
    static Ref<FBFormatter> formatter = [] {
        auto made = make<FBFormatter>();
        made->setNumberFormat(*"#,###.00000;0.00000;-#,##0.00000"_s, &*","_s, &*"."_s);
        return made;
    }();
    return *formatter;
}

Ref<String> textOrNil(OVObject& location, const char* key)
{
    Ref<String> text = as<String>(location.valueForKey(*String::withUTF8(key)));
    return text && text->length() > 0 ? text : nullptr;
}

// The logistics item the location belongs to holds withdrawal orders.
bool usedByWithdrawalOrders(OVObject& location)
{
    // Without the logistics entity or an item of this key there is nothing to hold the location,
    // and the answer is false.
    auto item = Contacts_Location::logisticsItemOf(location);
    return item && contactsArrayForKey(*item, "withDrawlOrders")->count() > 0;
}

// The objects of the entity whose to-one "location" is this stored location, by its foreign key;
// nil when the entity has no such relationship to the location's entity.
Ref<OVFetchSpecification> ownersFetchSpecification(OVEntity& entity, OVObject& location)
{
    auto relationship = entity.findRelationshipNamed(*"location"_s);
    auto primaryKey = location.primaryKey();
    // A to-many "location" keeps no foreign key in the owner's row, and without a primary key
    // there is no value to compare with.
    if (!relationship || relationship->isToMany() || !primaryKey)
        return nullptr;
    OVEntity* destination = relationship->destinationEntity();
    auto foreignKey = relationship->sourceAttribute();
    // The relationship must lead to this location's entity or one it derives from; otherwise an
    // equal key number could belong to a row of an unrelated entity.
    if (!destination || !foreignKey || !foreignKey->name() || !location.entity() || !location.entity()->isKindOfEntity(destination))
        return nullptr;
    auto qualifier = OVKeyValueQualifier::qualifierWithKey(*foreignKey->name(), Selector("isEqualTo:"), primaryKey);
    return OVFetchSpecification::fetchSpecificationWithEntityName(entity.name().get(), qualifier, nullptr);
}

// The objects of the context whose "location" is this stored one: the entities declaring that
// relationship to locations are asked for their registered rows of its foreign key.
Array::Elements ownersInContext(OVObject& location)
{
    Array::Elements owners;
    OVEditingContext* context = location.editingContext();
    OVModel* model = context ? context->model() : nullptr;
    auto primaryKey = location.primaryKey();
    // An inserted location is not stored yet, so no stored foreign key can refer to it.
    if (!model || !primaryKey || location.isInsertedObject())
        return owners;
    for (const auto& entity : model->entities()) {
        // An entity that inherits "location" is left to the ancestor declaring it, whose query
        // covers derived entities too. Asking both would list an owner twice and tell it of one
        // change twice.
        OVEntity* parent = entity->parentEntity();
        if (parent && parent->findRelationshipNamed(*"location"_s))
            continue;
        auto specification = ownersFetchSpecification(*entity, location);
        auto registered = specification ? context->objectsInContextWithFetchSpecification(*specification) : nullptr;
        for (const auto& owner : registered ? registered->elements() : Array::Elements {})
            owners.push_back(owner);
    }
    return owners;
}

} // namespace

Point Contacts_Location::pointForLocation(OVObject* location)
{
    auto x = location ? coordinate(*location, "x") : nullptr;
    auto y = location ? coordinate(*location, "y") : nullptr;
    // One missing coordinate makes the whole point zero; a half-set position is not returned.
    if (!x || !y)
        return Point {0, 0};
    return Point {x->floatValue(), y->floatValue()};
}

Point Contacts_Location::pointForLocatable(OVObject& object)
{
    // A location that is set decides alone: if its coordinates are missing the result is the zero
    // point, and the withdrawal orders are not consulted.
    if (auto location = contactsModelValue(object, "location"))
        return pointForLocation(as<OVObject>(location.get()));
    auto orders = contactsArrayForKey(object, "withDrawlOrders");
    auto* lastOrder = orders->count() > 0 ? as<OVObject>(orders->lastObject()) : nullptr;
    if (!lastOrder)
        return Point {0, 0};
    double sumX = 0;
    double sumY = 0;
    int counted = 0;
    auto intermediates = contactsArrayForKey(*lastOrder, "intermediates");
    for (const auto& intermediate : intermediates->elements()) {
        auto place = contactsModelValue(static_cast<OVObject&>(*intermediate), "backTo_WithDrawlOrder_clusterIntermediates.location");
        // Intermediates without a place are left out of the sum and of the count, so they do not
        // shift the average.
        if (auto* location = as<OVObject>(place.get())) {
            const Point point = pointForLocation(location);
            sumX += point.x;
            sumY += point.y;
            ++counted;
        }
    }
    // Places at (8, 50) and (10, 52) sum to (18, 102) and give (9, 51) for a count of 2. The test
    // for zero keeps the division defined when no intermediate has a place.
    return counted > 0 ? Point {sumX / counted, sumY / counted} : Point {0, 0};
}

Ref<OVObject> Contacts_Location::ownerOfEntityNamed(OVObject& location, const String& entityName)
{
    OVEditingContext* context = location.editingContext();
    auto entity = context ? context->entityNamed(entityName, false) : nullptr;
    // The context is known to be set wherever a specification exists, because the entity was
    // looked up through it; the next line relies on that.
    auto specification = entity && !location.isInsertedObject() ? ownersFetchSpecification(*entity, location) : nullptr;
    auto owners = specification ? context->objectsWithFetchSpecification(*specification) : nullptr;
    // When several objects share the location, the last one fetched is returned.
    return owners && owners->count() > 0 ? Ref<OVObject>(as<OVObject>(owners->lastObject())) : nullptr;
}

bool Contacts_Location::validLocation(OVObject* location)
{
    auto x = location ? coordinate(*location, "x") : nullptr;
    auto y = location ? coordinate(*location, "y") : nullptr;
    // The coordinates are tested in double precision, while pointForLocation reads them as floats.
    return x && y && SRMapNode::isValidLocation(Point {x->doubleValue(), y->doubleValue()});
}

void Contacts_Location::copyLocationValuesFrom(OVObject& source, OVObject& target)
{
    // Values that are unset in the source are passed on as well, so the target does not keep parts
    // of its former address. The target's "zipCity" is not in the list, since it follows from zip
    // and city in didChangeProperty.
    for (const char* key : {"city", "country", "state", "street", "x", "y", "zip"}) {
        auto name = String::withUTF8(key);
        target.takeValueForKey(source.valueForKey(*name).get(), name.get());
    }
}

// The logistics modules are not part of every program: their entity is looked up by name.
Ref<OVObject> Contacts_Location::logisticsItemOf(OVObject& location)
{
    OVEditingContext* context = location.editingContext();
    auto primaryKey = location.primaryKey();
    // The entity is looked up first so that a program without the logistics modules gets nil and
    // no fetch for an entity its model lacks.
    if (!context || !primaryKey || !context->entityNamed(*"VolatileItem"_s, false))
        return nullptr;
    return context->objectWithPrimaryKey(primaryKey.get(), *"VolatileItem"_s);
}

Ref<String> Contacts_Location::zipCityOf(OVObject& location)
{
    auto zip = textOrNil(location, "zip");
    auto city = textOrNil(location, "city");
    // "12345" and "Town" give "12345 Town"; with only one of them that one is returned without a
    // blank, and with neither the result is nil.
    if (zip && city)
        return String::format("%@ %@", zip.get(), city.get());
    return zip ? zip : city;
}

Ref<Number> Contacts_Location::coordinateNumber(float degrees)
{
    char digits[32];
    // Called without a precision, to_chars writes the fewest digits that read back as the same
    // float, and 32 characters hold any of them. It sets no terminating zero, so the returned end
    // pointer must bound the parse below.
    const char* end = std::to_chars(digits, digits + sizeof digits, degrees).ptr;
    // The plain widening is the fallback, as from_chars leaves the value alone when it cannot
    // parse.
    double value = degrees;
    std::from_chars(digits, end, value);
    return Number::numberWithDouble(value);
}

Ref<Number> Contacts_Location::coordinateNumber(Object* degrees)
{
    auto* number = as<Number>(degrees);
    // The number is rounded to single precision first, so a stored 8.003140449523926 comes out as
    // 8.00314.
    return number ? coordinateNumber(number->floatValue()) : nullptr;
}

void Contacts_Location::setEntity(OVEntity* entity)
{
    OVCustomClassProtocol::setEntity(entity);
    // The base class has taken the entity by now; the extra entity can only be requested from a
    // model, so a null entity or one without a model ends here.
    if (OVModel* model = entity ? entity->model() : nullptr)
        model->entityOfEveryObjectNamed(*"TXObject_Location"_s);
}

Ref<Object> Contacts_Location::xString(OVObject& location) { return coordinateFormatter().stringForObjectValue(coordinate(location, "x").get()); }

Ref<Object> Contacts_Location::yString(OVObject& location) { return coordinateFormatter().stringForObjectValue(coordinate(location, "y").get()); }

bool Contacts_Location::shouldChangeProperty(const String& key, OVObject& location)
{
    // The key is tested first, so the item and its orders are looked up only for these four
    // properties. Street, state and country stay changeable even while orders exist.
    if (keyIsOneOf(key, {"x", "y", "zip", "city"}) && usedByWithdrawalOrders(location))
        return false;
    return OVCustomClassProtocol::shouldChangeProperty(key, location);
}

void Contacts_Location::didChangeProperty(const String& key, OVObject& location)
{
    if (keyIsOneOf(key, {"zip", "city"})) {
        auto zipCity = zipCityOf(location);
        // Comparing first avoids marking a change when the text is the same, for example when the
        // value set equals the old one.
        if (!::isEqual(location.valueForKey(*"zipCity"_s).get(), zipCity.get()))
            location.forceValue(zipCity.get(), &*"zipCity"_s);
    }
    // Street and state end here: owners are not told about them.
    if (!keyIsOneOf(key, {"x", "y", "zip", "city", "country"}))
        return;
    // A change of "zip" reaches the owners as "location.zip", the key path under which they see
    // the value.
    auto path = String::format("location.%@", &key);
    for (const auto& owner : ownersInContext(location))
        static_cast<OVObject&>(*owner).didChangeProperty(path.get());
}
