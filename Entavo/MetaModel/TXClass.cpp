/*
 * Gives the meta class row interface its default answers: property lookups that find nothing, and
 * names built from what name() returns. The static export check is independent of any row; it
 * compares an entity name and a property name with a fixed table. Apart from that table no state
 * is kept.
 */
#include "Entavo/MetaModel/TXClass.h"

#include "Entavo/MetaModel/TXProperty.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

DEFINE_CLASS(TXClass, Object);

Ref<String> TXClass::entityNameForApplication(const Object*) const { return entityNameWithModulePrefix(); }

Ref<TXProperty> TXClass::propertyNamed(const String&) const { return nullptr; }

Ref<TXProperty> TXClass::stringRepresentationProperty() const { return nullptr; }

// nullptr says that no list is known, whereas the two list methods below answer an empty array
// that can be walked without a null check.
Ref<Array> TXClass::allProperties() const { return nullptr; }

Ref<Array> TXClass::allDerivedProperties() const { return Array::array(); }

Ref<Array> TXClass::propertiesToBeInvalidatedForOperandPrefix(const String&, Object*) const { return Array::array(); }

Ref<String> TXClass::protocolRelationshipName() const
{
    auto className = name();
    if (!className || className->length() == 0)
        return className;
    // The guard above keeps substringToIndex(1) away from an empty name. "OrderItem" gives
    // "orderItem".
    return className->substringToIndex(1)->lowercaseString()->stringByAppendingString(*className->substringFromIndex(1));
}

Ref<String> TXClass::roleAttributeName() const
{
    auto className = name();
    // The whole name is lowered, not just its first character: "OrderItem" gives "orderitemId".
    return className ? String::format("%@Id", className->lowercaseString()) : nullptr;
}

bool TXClass::shouldExportPropertyNamed(const String& propertyName, const String& entityName)
{
    using Names = std::unordered_set<std::string>;
    static const std::unordered_map<std::string, Names> internalProperties {
        {"TXClass",
            {"awakeFromFetch", "awakeFromInsertion", "changePropertyRulesCode", "classImplementation",
                "classInterface", "deleteObjectRulesCode", "didChangePropertyCode", "implementationHeader",
                "interfaceHeader", "saveObjectRulesCode", "shouldChangePropertyCode",
                "shouldChangePropertyToValueCode", "validateForDeleteCode", "validateForSaveCode",
                "objectWillBeDeletedCode", "remark"}},
        {"TXProperty", {"shouldChangeCode", "shouldChangeToValueCode", "code", "remark"}},
        {"TXFile", {"text", "data"}},
        {"TXForm", {"propertyList", "menuGroup"}},
        {"TXPage", {"propertyList"}},
        {"TXBox", {"propertyList", "users"}},
        {"TXModule", {"files", "subModules", "backTo_TXApplication_modules"}},
    };
    // An entity missing from the table exports everything, and names count per entity: "data" is
    // held back for "TXFile" but exported for "TXForm".
    auto entity = internalProperties.find(entityName.utf8());
    return entity == internalProperties.end() || !entity->second.contains(propertyName.utf8());
}
