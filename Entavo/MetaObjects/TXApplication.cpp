/*
 * Works out what an application can see by collecting its modules together with their ancestors,
 * either as module rows or as ids inside a qualifier. Both walks drop duplicates, since several
 * modules may share an ancestor. The static methods keep the export and code-generation settings
 * in one process-wide structure that every application row shares.
 */
#include "Entavo/MetaObjects/TXApplication.h"

#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

// "allModules" answers the web pages' lookup of a page class by module prefix.
DEFINE_CLASS(TXApplication, TXBase, c.keyAccessor("allModules", &TXApplication::allModules););

namespace {

struct ApplicationSettings {
    Ref<Array> exportModules;
    Ref<Array> generateCodeForModuleNames;
    Ref<String> projectName;
};

// A function-local static is built at the first call, so the settings can be used from other
// static initializers. Access to the members afterwards is not synchronized.
ApplicationSettings& applicationSettings()
{
    static ApplicationSettings settings;
    return settings;
}

} // namespace

Ref<OVQualifier> TXApplication::accessibleQualifier(const char* foreignKey) const
{
    auto ids = MutableArray::array();
    for (const Ref<Array> list = rows("modules"_key); const auto& element : *list) {
        auto* module = as<TXModule>(element.get());
        // An element that is no TXModule contributes an empty list instead of ending the walk.
        for (const Ref<Array> moduleIds = module ? module->parentmoduleIdsIncludingSelf(true) : Array::array(); const auto& id : *moduleIds) {
            if (!ids->containsObject(id.get()))
                ids->addObject(id.get());
        }
    }
    // The key names the foreign key that links a class or property row to its module, so a row
    // qualifies when its module is among the collected ids.
    return OVInQualifier::qualifierWithKey(*String::withUTF8(foreignKey), ids);
}

Ref<OVQualifier> TXApplication::accessibleClassesQualifier() const { return accessibleQualifier("backToTXModuleclassesId"); }

Ref<OVQualifier> TXApplication::accessiblePropertiesQualifier() const { return accessibleQualifier("backToTXModulepropertiesId"); }

Ref<Array> TXApplication::allModules() const
{
    auto modules = MutableArray::array();
    for (const Ref<Array> list = rows("modules"_key); const auto& element : *list) {
        auto* module = as<TXModule>(element.get());
        for (const Ref<Array> ancestors = module ? module->superModulesIncludingSelf() : Array::array(); const auto& ancestor : *ancestors) {
            if (!modules->containsObject(ancestor.get()))
                modules->addObject(ancestor.get());
        }
    }
    return modules;
}

// Holds the caller's array itself, not a copy: later changes to a mutable array show in the
// answers of shouldExportObjectOfModule.
void TXApplication::setExportModules(const Array* modules) { applicationSettings().exportModules = const_cast<Array*>(modules); }

bool TXApplication::shouldExportObjectOfModule(const Object* module)
{
    const auto& modules = applicationSettings().exportModules;
    // Without a list no module is exported; an unset list does not mean "all".
    return modules && modules->containsObject(module);
}

void TXApplication::setGenerateCodeForModuleNames(const Array* names)
{
    applicationSettings().generateCodeForModuleNames = const_cast<Array*>(names);
}

bool TXApplication::generateCodeForModuleName(const String& name)
{
    const auto& names = applicationSettings().generateCodeForModuleNames;
    // As with the export list, an unset list answers false for every name.
    return names && names->containsObject(&name);
}

// The copy keeps the setting independent of later changes to a mutable string; passing null clears
// it.
void TXApplication::setProjectName(const String* name) { applicationSettings().projectName = name ? as<String>(name->copy()) : nullptr; }

Ref<String> TXApplication::projectName() { return applicationSettings().projectName; }
