// A loadable module for the category tests: loading it adds the category "ModuleCategory" to the
// test program's class "CategoryLoadTarget", which it finds by name (it does not link the tests).

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

namespace {

Ref<String> moduleLabel(Object&) { return "from the module"_s; }
Ref<String> moduleTag(Object&) { return "tagged"_s; }

struct ModuleCategoryRegistration {
    ModuleCategoryRegistration()
    {
        const Class* target = Class::named("CategoryLoadTarget");
        if (!target)
            return;
        ClassBuilder<Object> c(const_cast<Class&>(*target), "ModuleCategory");
        c.keyAccessor("label", &moduleLabel);
        c.keyAccessor("moduleTag", &moduleTag);
    }
} moduleCategoryRegistration;

} // namespace
