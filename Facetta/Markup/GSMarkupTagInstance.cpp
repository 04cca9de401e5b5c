/*
 * Finds the class an "instance" tag asks for by its name at run time. The full name is tried
 * first, then the part after its first underscore; a class without a factory counts as not found
 * in both tries.
 */
#include "Facetta/Markup/GSMarkupTagInstance.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(GSMarkupTagInstance, GSMarkupTagObject, );

namespace {

const Class* classWithFactoryNamed(const String& name)
{
    const Class* found = Class::named(name.utf8());
    return found && found->hasFactory() ? found : nullptr;
}

} // namespace

const Class* GSMarkupTagInstance::platformObjectAlloc()
{
    Ref<String> className = valueForAttribute("instanceOf");
    if (!className)
        return nullptr;
    if (const Class* found = classWithFactoryNamed(*className))
        return found;
    SRLog("Search for class %@ failed!", className.get());
    Range underscore = className->rangeOfString(*"_"_s);
    if (underscore.location != NotFound) {
        // For "Shop_ListController" the underscore's range ends at 5, so "ListController" is
        // looked up.
        if (const Class* found = classWithFactoryNamed(*className->substringFromIndex(underscore.end())))
            return found;
    }
    SRLog("No class for classname %@", className.get());
    return nullptr;
}
