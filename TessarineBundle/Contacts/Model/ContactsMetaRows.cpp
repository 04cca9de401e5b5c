#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include "Desivo/Forms/UIForm.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/MetaObjects/TXBase.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <string>
#include <string_view>

namespace {

Ref<String> rowText(const std::string& text) { return String::withUTF8(text); }

void setRowValue(OVObject& row, const char* key, Ref<Object> value) { row.takeValueForKey(value.get(), rowText(key).get()); }

void identifyRow(OVObject& row, const std::string& path) { row.forceValue(rowText("Contacts." + path).get(), rowText("identification").get()); }

std::string nameOf(TXClass& txclass) { return txclass.name()->utf8(); }

// The description as the form model writes it back, so the resource holds what an import reads.
Ref<String> normalizedDescription(const char* description)
{
    auto parsed = as<Dictionary>(PropertyList::propertyListFromString(*rowText(description)));
    return PropertyList::openStepText(UIForm::formWithPropertyList(*parsed)->propertyList().get());
}

} // namespace

ContactsMetaRows::ContactsMetaRows(OVDatabaseEditingContext& context, TXModule& module)
    : context_(context)
    , module_(module)
    , descriptions_(MutableDictionary::dictionary())
    , translations_(MutableArray::array())
    , classes_(MutableArray::array())
    , types_(MutableDictionary::dictionary())
{
}

Ref<TXClass> ContactsMetaRows::addClass(const char* name, TXClass* parent, std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    auto txclass = parent ? context_.createSubclass(*rowText(name), *parent, module_) : context_.createClass(*rowText(name), module_);
    identifyRow(*txclass, name);
    classes_->addObject(txclass.get());
    addAttributes(*txclass, attributes);
    return txclass;
}

TXClass& ContactsMetaRows::classNamed(const char* name) const
{
    for (const auto& element : classes_->elements())
        if (auto* txclass = as<TXClass>(element.get()); txclass && txclass->name()->isEqualToString(rowText(name).get()))
            return *txclass;
    throw InternalInconsistencyException(std::string("the contacts module has no class ") + name + " yet");
}

void ContactsMetaRows::addAttributes(TXClass& owner, std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    for (const auto& [attribute, type] : attributes) {
        auto property = context_.addAttribute(*rowText(attribute), *rowText(type), owner, module_);
        identifyRow(*property, nameOf(owner) + "." + attribute);
        // The module's rows show as their name: in questions, on the desktop and in viewer titles.
        if (std::string_view(attribute) == "name")
            setRowValue(*property, "isStringRepresentationProperty", Number::numberWithInt(1));
    }
}

void ContactsMetaRows::addHistory(TXClass& owner, const char* name, const char* baseType)
{
    auto property = context_.addAttribute(*rowText(name), *rowText(baseType), owner, module_);
    identifyRow(*property, nameOf(owner) + "." + name);
    setRowValue(*property, "category", TXCategory::categoryForKind(TXCategory::History, context_));
}

void ContactsMetaRows::addDerived(TXClass& owner, std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    for (const auto& [name, baseType] : attributes) {
        auto property = context_.addAttribute(*rowText(name), *rowText(baseType), owner, module_);
        identifyRow(*property, nameOf(owner) + "." + name);
        setRowValue(*property, "category", TXCategory::categoryForKind(TXCategory::DerivedProperty, context_));
    }
}

Ref<OVObject> ContactsMetaRows::typeForEntity(const char* entityName)
{
    if (auto* known = as<OVObject>(types_->objectForKey(entityName)))
        return Ref<OVObject>(known);
    // The type names the entity only: an import takes no link of a type to its class.
    auto type = TXBase::insertRow(context_, "TXType");
    identifyRow(*type, std::string("Type.") + entityName);
    setRowValue(*type, "name", rowText(entityName));
    types_->setObjectForKey(type.get(), entityName);
    return type;
}

void ContactsMetaRows::addRelationship(TXClass& owner, const char* name, TXCategory::Kind kind, const char* destinationEntity)
{
    auto property = TXBase::insertRow(context_, "TXProperty");
    identifyRow(*property, nameOf(owner) + "." + name);
    setRowValue(*property, "name", rowText(name));
    setRowValue(*property, "type", typeForEntity(destinationEntity));
    setRowValue(*property, "category", TXCategory::categoryForKind(kind, context_));
    owner.addObjectToBothSidesOfRelationshipWithKey(property.get(), *rowText("properties"));
    module_.addObjectToBothSidesOfRelationshipWithKey(property.get(), *rowText("properties"));
}

void ContactsMetaRows::addRole(TXClass& owner, const char* name)
{
    auto role = context_.createRole(*rowText(name), owner, module_);
    identifyRow(*role, nameOf(owner) + ".Role." + name);
    classes_->addObject(role.get());
}

void ContactsMetaRows::addForm(const char* name, const char* identifier, const char* description)
{
    auto form = TXBase::insertRow(context_, "TXForm");
    identifyRow(*form, std::string("Form.") + name);
    setRowValue(*form, "name", rowText(name));
    setRowValue(*form, "identifier", rowText(identifier));
    setRowValue(*form, "menuName", rowText(name));
    setRowValue(*form, "defaultMenuGroup", rowText("Contacts"));
    module_.addObjectToBothSidesOfRelationshipWithKey(form.get(), *rowText("forms"));
    descriptions_->setObjectForKey(normalizedDescription(description).get(), identifier);
}

void ContactsMetaRows::addViewer(TXClass& shown, const char* name, const char* identification, const char* description)
{
    auto viewer = TXBase::insertRow(context_, "TXBox");
    identifyRow(*viewer, std::string("Box.") + name);
    setRowValue(*viewer, "name", rowText(name));
    setRowValue(*viewer, "identification", rowText(identification));
    setRowValue(*viewer, "viewer", Number::numberWithInt(1));
    auto text = normalizedDescription(description);
    setRowValue(*viewer, "propertyList", text);
    shown.addObjectToBothSidesOfRelationshipWithKey(viewer.get(), *rowText("boxes"));
    module_.addObjectToBothSidesOfRelationshipWithKey(viewer.get(), *rowText("boxes"));
    descriptions_->setObjectForKey(text.get(), identification);
}

void ContactsMetaRows::addTranslation(const char* key, const char* english, const char* german)
{
    auto row = TXBase::insertRow(context_, "TXTranslation");
    identifyRow(*row, std::string("Translation.") + key);
    setRowValue(*row, "key", rowText(key));
    setRowValue(*row, "english", rowText(english));
    setRowValue(*row, "german", rowText(german));
    translations_->addObject(row.get());
}
