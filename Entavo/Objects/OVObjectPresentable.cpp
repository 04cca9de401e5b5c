// What every object answers beyond its values: the presentable-object protocol of map drawing,
// its display text, faults, ordering by key and the generic link rows between objects.

#include "Entavo/Objects/OVObject.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/MetaModel/TXPropertyDescription.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CATEGORY(OVObject, OVPresentableObject,
    c.keyAccessor("x", &OVObject::x);
    c.keyAccessor("y", &OVObject::y);
    c.keyAccessor("bitmap", &OVObject::bitmap);
    c.keyAccessor("mark", &OVObject::mark);
    c.keyAccessor("objectStringIdentifier", &OVObject::objectStringIdentifier);
    c.keyAccessor("infoText", &OVObject::infoText);
    c.keyAccessor("stringRepresentation", &OVObject::stringRepresentation);
    c.keyAccessor("relations", &OVObject::relations);
    c.keyAccessor("valueDecr", &OVObject::valueDecr););

namespace {

// The coordinate: the entity's own attribute, else that of its "location", else that of the
// location of its "locatable".
Ref<Object> presentableCoordinate(OVObject& object, const Key& attribute, const Key& locationPath, const Key& locatablePath)
{
    // The entity decides, not the value: an own attribute that is nil gives nil, and the location
    // is not asked. An object without an entity goes straight to the locatable path.
    OVEntity* entity = object.entity();
    if (entity && entity->findAttributeNamed(attribute))
        return object.valueForKey(attribute);
    if (entity && entity->findRelationshipNamed("location"_key))
        return object.valueForKey(locationPath);
    return object.valueForKey(locatablePath);
}

// The value of the meta class's string-representation property when it is a non-empty text.
Ref<String> textOfRepresentationProperty(OVObject& object)
{
    // Any link of this chain may be missing. Nil then tells stringRepresentation to go on to its
    // next source.
    TXClassDescription* metaClass = object.txclass();
    auto property = metaClass ? metaClass->stringRepresentationProperty() : nullptr;
    auto name = property ? property->name() : nullptr;
    auto text = name ? as<String>(object.valueForKey(*name)) : nullptr;
    return text && text->length() ? text : nullptr;
}

// Nil when the value is absent or no text; bitmap and mark then use their defaults.
Ref<String> transientText(const OVObject& object, const Key& key) { return as<String>(object.iVarObjectForKey(key)); }

// The elements are returned by value, so a caller's loop does not depend on the relationship
// staying unchanged. When the relations are no list, there are no rows.
Array::Elements linkRowsOf(OVObject& object)
{
    auto rows = as<Array>(object.relations());
    return rows ? rows->elements() : Array::Elements {};
}

} // namespace

Ref<Object> OVObject::x() { return presentableCoordinate(*this, "x"_key, "location.x"_key, "locatable.location.x"_key); }

Ref<Object> OVObject::y() { return presentableCoordinate(*this, "y"_key, "location.y"_key, "locatable.location.y"_key); }

Ref<String> OVObject::bitmap()
{
    auto name = transientText(*this, "bitmap"_key);
    return name ? name : "dealer"_s;
}

Ref<String> OVObject::mark()
{
    auto label = transientText(*this, "po_label"_key);
    return label ? label : stringRepresentation();
}

Ref<String> OVObject::objectStringIdentifier()
{
    OVObjectID* id = objectID();
    return id ? id->stringRepresentation() : nullptr;
}

Ref<String> OVObject::infoText()
{
    // Asked first, so an entity without this attribute answers nil and the key is not looked up.
    if (!entity_ || !entity_->findAttributeNamed("infoText"_key))
        return nullptr;
    return as<String>(valueForKey("infoText"_key));
}

// Only logs a warning; the answer is nil for every object.
Ref<Object> OVObject::presentableObject()
{
    SRLog("WARNING: %@ The method %@ is deprecated. Use something else ...", this, "presentableObject"_s.get());
    return nullptr;
}

// Tries the object's own representation property, then that of the object it represents, and last
// the class name in angle brackets. With a meta class named Customer and no text, the answer is
// "<Customer>"; without a meta class name the entity's name is used.
Ref<String> OVObject::stringRepresentation()
{
    if (auto text = textOfRepresentationProperty(*this))
        return text;
    // An object representing itself has been asked already.
    if (auto represented = as<OVObject>(representedObject()); represented && represented.get() != this) {
        if (auto text = textOfRepresentationProperty(*represented))
            return text;
    }
    TXClassDescription* metaClass = txclass();
    auto className = metaClass ? metaClass->name() : nullptr;
    return String::format("<%@>", className ? className.get() : entity_ ? entity_->name().get() : nullptr);
}

// The fault is a newly created object with the mark set; nil when none could be created.
Ref<OVObject> OVObject::createFaultForEntity(OVEntity* entity)
{
    auto object = createObjectForEntity(entity);
    if (object)
        object->setIsFault(true);
    return object;
}

// Orders by numeric primary key. An object without one comes before an object with one: no key
// against 5 is Ascending, 5 against no key is Descending, and two without keys are the Same.
ComparisonResult OVObject::compare(OVObject& other)
{
    auto* key = as<Number>(primaryKey().get());
    auto* otherKey = as<Number>(other.primaryKey().get());
    if (!key || !otherKey)
        return key ? ComparisonResult::Descending : otherKey ? ComparisonResult::Ascending : ComparisonResult::Same;
    return key->compare(*otherKey);
}

// The link rows starting at this object: linkObject adds to this list, and
// linkedObjectsForProperty follows it.
Ref<Object> OVObject::relations() { return valueForKey("sources"_key); }

Ref<String> OVObject::valueDecr() { return descriptionOf(valueDic().dictionary().get()); }

// Collects the destinations of the link rows. With a property, only rows whose propertyId equals
// its txpropertyId count; with nil all rows do. Rows without a destination are left out, and the
// order is that of the rows.
Ref<Array> OVObject::linkedObjectsForProperty(OVObject* property)
{
    auto propertyKey = property ? property->valueForKey("txpropertyId"_key) : nullptr;
    auto linked = MutableArray::array();
    for (const auto& row : linkRowsOf(*this)) {
        if (property && !::isEqual(row->valueForKey("propertyId"_key).get(), propertyKey.get()))
            continue;
        if (auto destination = row->valueForKey("backTo_TXObject_destinations"_key))
            linked->addObject(destination.get());
    }
    return linked;
}

// Links this object to another by a new TXRelation row. It returns YES or throws. The checks all
// come before the row is inserted, so a link refused by them leaves no row behind.
bool OVObject::linkObject(OVObject& object, OVObject* property)
{
    SRLog("linkObject %@ property %@", &object, property);
    // The link row hangs between the source's "sources" and the destination's "destinations": an
    // object of a class without them (a meta row) would leave the row inserted but unattached.
    for (auto [linked, key] : {std::pair<OVObject*, const char*> {this, "sources"}, {&object, "destinations"}}) {
        OVEntity* entity = linked->entity();
        if (!entity || !entity->findRelationshipNamed(*String::withUTF8(key)))
            throw InternalInconsistencyException(String::format("Objects of %@ cannot be linked with other objects.", entity ? entity->name().get() : nullptr));
    }
    // The property plays no part in this test: with a link to object 12 present, a second one to
    // 12 throws even for another property. Only rows that start at this object are looked at, so a
    // link in the opposite direction does not count.
    auto otherKey = object.valueForKey("txobjectId"_key);
    for (const auto& row : linkRowsOf(*this)) {
        if (::isEqual(row->valueForKey("backToTXObjectdestinationsId"_key).get(), otherKey.get()))
            throw InternalInconsistencyException(String::format(SRErrorManager::messageForErrorCode(15, *"Entavo"_s)->utf8(), otherKey.get(),
                valueForKey("txobjectId"_key).get()));
    }
    // Context, model and entity may each be missing; all these cases end in the one exception
    // below.
    OVModel* model = editingContext_ ? editingContext_->model() : nullptr;
    auto relationEntity = model ? model->entityNamed(*"TXRelation"_s) : nullptr;
    auto link = relationEntity ? editingContext_->createObjectForEntity(relationEntity.get()) : nullptr;
    if (!link)
        throw InternalInconsistencyException("linking objects needs an editing context whose model has the entity TXRelation");
    // The row belongs to the context before either end takes it as a member.
    editingContext_->insertObject(*link);
    addObjectToBothSidesOfRelationshipWithKey(link.get(), "sources"_key, false, false);
    object.addObjectToBothSidesOfRelationshipWithKey(link.get(), "destinations"_key, false, false);
    // Set last, and only when given; a link may do without a property.
    if (property)
        link->takeValueForKey(property, &"property"_key);
    return true;
}
