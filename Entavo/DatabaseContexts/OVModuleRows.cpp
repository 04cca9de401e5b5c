/*
 * Builds a module's meta rows in an editing context, giving them identifications made from a
 * shared prefix and their place in the module. Classes and roles are remembered as they are made,
 * which is what lookups by name and the clearing of change times work on, so both see just what
 * was added before the call. Type rows are shared through a dictionary keyed by entity name.
 * Attributes, histories and derived properties are created by the context, while relationships are
 * inserted and linked by hand.
 */
#include "Entavo/DatabaseContexts/OVModuleRows.h"

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <string_view>

namespace {

Ref<String> moduleRowText(const std::string& text) { return String::withUTF8(text); }

void setModuleRowValue(OVObject& row, const char* key, Ref<Object> value) { row.takeValueForKey(value.get(), moduleRowText(key).get()); }

std::string classNameOf(TXClass& txclass) { return txclass.name()->utf8(); }

} // namespace

OVModuleRows::OVModuleRows(OVDatabaseEditingContext& context, TXModule& module, std::string identificationPrefix)
    : context_(context)
    , module_(module)
    , prefix_(std::move(identificationPrefix))
    , classes_(MutableArray::array())
    , types_(MutableDictionary::dictionary())
{
}

void OVModuleRows::identify(OVObject& row, const std::string& path) const
{
    // With prefix "Shop" and path "Order.name" the row is identified as "Shop.Order.name".
    // Changing a path therefore changes the identity under which a later import looks for the row.
    row.forceValue(moduleRowText(prefix_ + "." + path).get(), moduleRowText("identification").get());
}

Ref<TXClass> OVModuleRows::addClass(const char* name, TXClass* parent, std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    auto txclass = parent ? context_.createSubclass(*moduleRowText(name), *parent, module_) : context_.createClass(*moduleRowText(name), module_);
    identify(*txclass, name);
    classes_->addObject(txclass.get());
    addAttributes(*txclass, attributes);
    return txclass;
}

TXClass& OVModuleRows::classNamed(const char* name) const
{
    // The search runs in order of creation, so of two classes with the same name the earlier one
    // is answered.
    for (const auto& element : classes_->elements())
        if (auto* txclass = as<TXClass>(element.get()); txclass && txclass->name()->isEqualToString(moduleRowText(name).get()))
            return *txclass;
    throw InternalInconsistencyException("the module " + prefix_ + " has no class " + name + " yet");
}

void OVModuleRows::addAttributes(TXClass& owner, std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    for (const auto& [attribute, type] : attributes) {
        auto property = context_.addAttribute(*moduleRowText(attribute), *moduleRowText(type), owner, module_);
        identify(*property, classNameOf(owner) + "." + attribute);
        // The module's rows show as their name: in questions, on the desktop and in viewer titles.
        if (std::string_view(attribute) == "name")
            setModuleRowValue(*property, "isStringRepresentationProperty", Number::numberWithInt(1));
    }
}

void OVModuleRows::addHistory(TXClass& owner, const char* name, const char* baseType)
{
    auto property = context_.addAttribute(*moduleRowText(name), *moduleRowText(baseType), owner, module_);
    identify(*property, classNameOf(owner) + "." + name);
    // The property starts as an ordinary attribute of the base type; the category set here is what
    // turns it into a history. The name "name" has no special effect in this method, so such a
    // property needs showAs to become the display value.
    setModuleRowValue(*property, "category", TXCategory::categoryForKind(TXCategory::History, context_));
}

void OVModuleRows::addDerived(TXClass& owner, std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    for (const auto& [name, baseType] : attributes) {
        auto property = context_.addAttribute(*moduleRowText(name), *moduleRowText(baseType), owner, module_);
        identify(*property, classNameOf(owner) + "." + name);
        setModuleRowValue(*property, "category", TXCategory::categoryForKind(TXCategory::DerivedProperty, context_));
    }
}

Ref<OVObject> OVModuleRows::typeForEntity(const char* entityName)
{
    // Reusing the known row matters: a second relationship to the same entity would otherwise
    // insert another type with the identical identification.
    if (auto* known = as<OVObject>(types_->objectForKey(entityName)))
        return Ref<OVObject>(known);
    // The type names the entity only: an import takes no link of a type to its class.
    auto type = TXBase::insertRow(context_, "TXType");
    identify(*type, std::string("Type.") + entityName);
    setModuleRowValue(*type, "name", moduleRowText(entityName));
    types_->setObjectForKey(type.get(), entityName);
    return type;
}

void OVModuleRows::addRelationship(TXClass& owner, const char* name, TXCategory::Kind kind, const char* destinationEntity)
{
    auto property = TXBase::insertRow(context_, "TXProperty");
    identify(*property, classNameOf(owner) + "." + name);
    setModuleRowValue(*property, "name", moduleRowText(name));
    // The destination is given by name and not looked up among the classes made, so a relationship
    // may be added before its destination class.
    setModuleRowValue(*property, "type", typeForEntity(destinationEntity));
    setModuleRowValue(*property, "category", TXCategory::categoryForKind(kind, context_));
    // insertRow is given neither owner nor module, so the property is attached to both here, with
    // the inverse sides kept in step.
    owner.addObjectToBothSidesOfRelationshipWithKey(property.get(), *moduleRowText("properties"));
    module_.addObjectToBothSidesOfRelationshipWithKey(property.get(), *moduleRowText("properties"));
}

void OVModuleRows::addRole(TXClass& owner, const char* name)
{
    auto role = context_.createRole(*moduleRowText(name), owner, module_);
    // The extra "Role" step keeps a role apart from a property of the same name: "Order.Role.x"
    // against "Order.x".
    identify(*role, classNameOf(owner) + ".Role." + name);
    classes_->addObject(role.get());
}

void OVModuleRows::forgetTimesOfChange() const
{
    // The static_cast relies on the list holding nothing but OVObject rows, so whatever is added
    // to classes_ must be one.
    for (const auto& txclass : classes_->elements())
        static_cast<OVObject&>(*txclass).forceValue(nullptr, moduleRowText("modified").get());
}

void OVModuleRows::showAs(TXClass& owner, const char* propertyName)
{
    // A name that matches no property changes nothing and raises nothing. Marks set earlier on
    // other properties stay as they are.
    auto properties = as<Array>(owner.valueForKey(*moduleRowText("properties")));
    for (const auto& element : properties ? properties->elements() : Array::Elements {})
        if (auto* property = as<OVObject>(element.get());
            property && ::isEqual(property->valueForKey(*moduleRowText("name")).get(), moduleRowText(propertyName).get()))
            setModuleRowValue(*property, "isStringRepresentationProperty", Number::numberWithInt(1));
}
