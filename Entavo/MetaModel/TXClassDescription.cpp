/*
 * Holds the base answers of the class description protocol, the way from a description to the
 * Object behind it, and the rules for object exchange. The instance defaults find no properties
 * and derive names from name(), so a row overrides just what it can describe. The export table and
 * the process-wide switch are independent: shouldExportPropertyNamed gives the same answer
 * whichever way the switch is set, so a caller that honours the switch has to ask for both.
 */
#include "Entavo/MetaModel/TXClassDescription.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/String.h"

#include <atomic>
#include <string>
#include <unordered_map>
#include <unordered_set>

Object& TXClassDescription::row() const
{
    // The protocol does not derive from Object, so this is a cross cast that depends on the
    // run-time type. The const_cast is needed because dynamic_cast cannot drop const.
    auto* object = dynamic_cast<Object*>(const_cast<TXClassDescription*>(this));
    if (!object)
        throw InternalInconsistencyException("TXClassDescription: the implementation is no Object");
    return *object;
}

Ref<String> TXClassDescription::entityNameForApplication(const Object*) const { return entityNameWithModulePrefix(); }

TXPropertyDescription* TXClassDescription::propertyNamed(const String&) const { return nullptr; }

TXPropertyDescription* TXClassDescription::stringRepresentationProperty() const { return nullptr; }

// nullptr stands for "not described" here, unlike the empty arrays of the two methods below.
Ref<Array> TXClassDescription::allProperties() const { return nullptr; }
Ref<Array> TXClassDescription::roles() const { return nullptr; }

Ref<Array> TXClassDescription::allDerivedProperties() const { return Array::array(); }

Ref<Array> TXClassDescription::propertiesToBeInvalidatedForOperandPrefix(const String&, Object*) const { return Array::array(); }

Ref<String> TXClassDescription::protocolRelationshipName() const
{
    auto className = name();
    if (!className || className->length() == 0)
        return className;
    // Just the first character changes: "OrderItem" gives "orderItem".
    return className->substringToIndex(1)->lowercaseString()->stringByAppendingString(*className->substringFromIndex(1));
}

Ref<String> TXClassDescription::roleAttributeName() const
{
    auto className = name();
    return className ? String::format("%@Id", className->lowercaseString()) : nullptr;
}

namespace {
// Atomic, so one thread may read the switch while another sets it.
std::atomic<bool> exportsInternalProperties {false};
} // namespace

void TXClassDescription::setExportImportAll(bool all) { exportsInternalProperties = all; }

bool TXClassDescription::exportImportAll() { return exportsInternalProperties; }

bool TXClassDescription::shouldExportPropertyNamed(const String& propertyName, const String& entityName)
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
    // The lookup needs both names to match exactly: "text" of "TXFile" answers false, "text" of an
    // entity outside the table answers true.
    auto entity = internalProperties.find(entityName.utf8());
    return entity == internalProperties.end() || !entity->second.contains(propertyName.utf8());
}
