// The naming rules of the class-model conversion.

#include "Objekto/Converter/OBModelConverter.h"

#include "Entavo/MetaModel/TXBaseTypes.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVNaming.h"

namespace {

// Set up on first use, which avoids depending on the order in which static objects of different
// files are initialised. Handing out a reference lets setKeyType replace the one value all
// converters share.
Ref<String>& conversionKeyType()
{
    static Ref<String> type = TXBaseTypes::keyType();
    return type;
}

} // namespace

void OBModelConverter::setKeyType(const String& baseTypeName)
{
    // An unknown base type is ignored without notice and the previous key type stays. The copy
    // detaches the setting from the caller's string.
    if (TXBaseTypes::infoForBaseType(baseTypeName))
        conversionKeyType() = as<String>(baseTypeName.copy());
}

Ref<String> OBModelConverter::keyType() { return conversionKeyType(); }

Ref<String> OBModelConverter::timeType() { return TXBaseTypes::timeType(); }

// With Employee below Person, both give "personId", because the name comes from the root.
Ref<String> OBModelConverter::primaryKeyNameForClass(const OBClass& obclass)
{
    auto rootName = obclass.root()->name();
    return String::format("%@Id", rootName ? rootName->lowercaseString() : String::string());
}

Ref<String> OBModelConverter::columnNameForAttribute(const String& attributeName)
{
    return OVNaming::columnNameForAttribute(attributeName);
}

Ref<String> OBModelConverter::foreignKeyNameForAttributeNamed(const String& attributeName)
{
    // Lower-cases the whole name: "homeAddress" gives "homeaddressId", so names differing only in
    // case share a key name.
    return String::format("%@Id", attributeName.lowercaseString());
}

Ref<String> OBModelConverter::backForeignKeyNameForAttributeNamed(const String& attributeName, const String& className)
{
    // Keeps the case of both parts: "orders" of Customer gives "backToCustomerordersId".
    return String::format("backTo%@%@Id", &className, &attributeName);
}

Ref<String> OBModelConverter::helpEntityNameForAttributeNamed(const String& attributeName, const String& className)
{
    // Acts as a lookup key as well: addManyToManyHelpEntity creates the entity under this name and
    // addManyToMany finds it again by it.
    return String::format("%@_%@", &className, &attributeName);
}

Ref<String> OBModelConverter::relationshipNameForHelpEntityNamed(const String& helpEntityName)
{
    return helpEntityName.lowercaseString();
}

Ref<String> OBModelConverter::relationshipNameForHistoryAttributeNamed(const String& attributeName)
{
    return String::format("%@History", &attributeName);
}

Ref<String> OBModelConverter::relationshipNameForToManyAttributeNamed(const String& attributeName)
{
    return as<String>(attributeName.copy());
}

Ref<String> OBModelConverter::backRelationshipNameForRelationshipWithName(const String& relationshipName, const OVEntity& sourceEntity)
{
    // "projects" of an entity Person gives "backTo_Person_projects".
    return String::format("backTo_%@_%@", sourceEntity.name(), &relationshipName);
}

Ref<String> OBModelConverter::propertyNameForValueInIntermediate() { return OVNaming::propertyNameForValueInIntermediate(); }

Ref<String> OBModelConverter::toDestRelationshipNameForToOneRoleWithName(const String& roleName)
{
    return OVNaming::toDestRelationshipNameForRoleWithName(roleName);
}

Ref<String> OBModelConverter::toDestRelationshipNameForToManyRoleWithName(const String& roleName)
{
    // The suffix leaves the plain lower-case name free for the value that addRole adds for the
    // same role.
    return String::format("%@Array", roleName.lowercaseString());
}

Ref<String> OBModelConverter::toSourceRelationshipNameForRole(const OBClass& role)
{
    OBClass* parentClass = role.parentClass();
    return parentClass && parentClass->name() ? parentClass->name()->lowercaseString() : String::string();
}
