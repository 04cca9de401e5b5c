// ID representations: how stored code, display groups and markup name entities and key paths by
// the identifications of meta rows, which stay the same across databases and renamings.

#include "Entavo/MetaObjects/TXClass.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVModel.h"

namespace {

// The text after the first occurrence of the separator; nil when there is none.
Ref<String> textAfter(const String& text, const String& separator)
{
    // A range of length 0 means that the separator was not found. "a_b_c" split at "_" gives
    // "b_c", and "a_" gives an empty text, not nil.
    const Range found = text.rangeOfString(separator);
    return found.length ? text.substringFromIndex(found.location + found.length) : nullptr;
}

} // namespace

// With an underscore, only the part after it is looked up, as a property identification: "12_34"
// asks for 34 and ignores 12. Without one, the whole text is a class identification.
Ref<String> TXClass::entityNameForIdentifierRepresentation(const String& representation, OVEditingContext& context)
{
    if (auto propertyPart = textAfter(representation, *"_"_s))
        return context.entityNameForPropertyIdentification(*propertyPart);
    return context.entityNameForClassIdentification(representation);
}

// "12#5!7" hands "5!7" to the property path reader, and the part before the "#" is not used. Text
// without "#" names an entity.
Ref<String> TXClass::stringForIDRepresentation(const String& representation, OVEditingContext& context)
{
    if (auto path = textAfter(representation, *"#"_s))
        return stringForPropIDRepresentation(*path, context);
    return entityNameForIdentifierRepresentation(representation, context);
}

// The way back from an entity name to its identification. A name that belongs to a class gives the
// class's identification; otherwise it is compared with the helper entity names of the properties
// of the class before the underscore. A match gives "12_34", the form that
// entityNameForIdentifierRepresentation reads.
Ref<String> TXClass::identificationRepresentationForEntityName(const String& entityName, TXModule& module)
{
    auto* context = module.editingContext();
    Ref<String> name(const_cast<String*>(&entityName));
    // With a loaded application the text up to the first underscore is taken as a prefix and cut
    // off, so "Sales_Order_items" is searched as "Order_items". A name without underscore stays
    // whole.
    if (context && context->loadedApplication())
        if (auto withoutModule = textAfter(entityName, *"_"_s))
            name = withoutModule;
    if (auto* txclass = as<TXClass>(module.findClassNamed(*name).get()))
        return txclass->text("identification"_key);
    // For "Order_items" the owner is the class "Order". Without an underscore or such a class the
    // loop below has nothing to visit, and the warning follows.
    const Range underscore = name->rangeOfString(*"_"_s);
    auto* owner = underscore.length ? as<TXClass>(module.findClassNamed(*name->substringToIndex(underscore.location)).get()) : nullptr;
    for (const auto& element : owner ? owner->rows("properties"_key)->elements() : Array::Elements {}) {
        auto* property = as<TXProperty>(element.get());
        if (property && ::isEqual(OVEditingContext::helpEntityNameForProperty(*property, nullptr).get(), name.get()))
            return String::format("%@_%@", owner->text("identification"_key), property->text("identification"_key));
    }
    SRLog("Warning: no ID representation for the entity name %@", &entityName);
    return nullptr;
}

// Translates a key path step by step and joins the results with "!". It follows the meta classes
// and the loaded model side by side, because a step may be known to just one of them. If the
// properties "customer" and "name" have the identifications 12 and 7, "customer.name" gives
// "12!7". One step unknown to both makes the whole result nil.
Ref<String> TXClass::propIDRepresentationForString(const String& keyPath) const
{
    auto* context = editingContext();
    OVModel* model = context ? context->model() : nullptr;
    if (!model)
        return nullptr;
    auto entityName = entityNameForApplication(context->loadedApplication().get());
    Ref<OVEntity> entity = entityName ? model->entityNamed(*entityName) : nullptr;
    const TXClass* current = this;
    auto steps = MutableArray::array();
    for (const Ref<Array> names = keyPath.componentsSeparatedByString(*"."_s); const auto& element : *names) {
        auto* name = static_cast<String*>(element.get());
        auto relationship = entity ? entity->findRelationshipNamed(*name) : nullptr;
        const TXClass* next = nullptr;
        // The class's own property comes first. Its type leads to the class for the next step, or
        // to nil when the type names no class.
        if (auto* property = current ? current->propertyWithName(*name) : nullptr) {
            steps->addObject(property->text("identification"_key).get());
            auto* type = as<OVObject>(property->value("type"_key).get());
            next = type ? as<TXClass>(type->valueForKey("class"_key).get()) : nullptr;
        } else if (auto forward = [&]() -> TXProperty* {
                       // A relationship may be the reverse side of a property that the destination
                       // class defines. That property is found by the name of the inverse
                       // relationship.
                       auto inverse = relationship ? relationship->inverseRelationship() : nullptr;
                       auto* destination = relationship ? relationship->destinationEntity() : nullptr;
                       auto* destinationClass = destination ? dynamic_cast<TXClass*>(destination->txclass()) : nullptr;
                       return inverse && destinationClass ? destinationClass->propertyWithName(*inverse->name()) : nullptr;
                   }()) {
            // The minus sign marks the property as followed backwards: if 12 leads from order to
            // customer, "-12" leads from customer to its orders.
            steps->addObject(String::format("-%@", forward->text("identification"_key)).get());
        } else if (entity && entity->findAttributeNamed(*name)) {
            // An attribute is looked up in the class behind the entity. If no property has its
            // name, the name itself stands in the path.
            auto* metaClass = dynamic_cast<TXClass*>(entity->txclass());
            auto* attributeProperty = metaClass ? metaClass->propertyWithName(*name) : nullptr;
            steps->addObject(attributeProperty ? attributeProperty->text("identification"_key).get() : name);
        } else if (relationship) {
            steps->addObject(name);
        } else {
            return nullptr;
        }
        // Both positions move on together, and either may become nil. When both are nil, as after
        // a plain attribute, a further name matches no branch and the path is given up.
        current = next;
        entity = relationship ? Ref<OVEntity>(relationship->destinationEntity()) : nullptr;
    }
    return steps->componentsJoinedByString(*"!"_s);
}
