#pragma once

#include "Entavo/MetaObjects/TXBase.h"

class OVQualifier;
class TXModule;

// An application: a set of modules; it sees what its modules and their ancestors hold. The
// export and code-generation settings are process-wide and empty until set.
class TXApplication : public TXBase {
    OBJECT_CLASS(TXApplication)
public:
    Ref<OVQualifier> accessibleClassesQualifier() const;
    Ref<OVQualifier> accessiblePropertiesQualifier() const;
    // The application's modules and their ancestors, each once.
    Ref<Array> allModules() const;

    static void setExportModules(const Array* modules);
    static bool shouldExportObjectOfModule(const Object* module);
    static void setGenerateCodeForModuleNames(const Array* names);
    static bool generateCodeForModuleName(const String& name);
    static void setProjectName(const String* name);
    static Ref<String> projectName();

private:
    Ref<OVQualifier> accessibleQualifier(const char* foreignKey) const;
};
