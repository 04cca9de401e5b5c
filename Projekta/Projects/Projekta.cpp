#include "Projekta/Projects/Projekta.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(Projekta, Object, );

void Projekta::initialize_Projekta() { registerResourcesBundleForKey(projectKey()); }

const String& Projekta::projectKey()
{
    static const Ref<String> key = "Projekta"_s;
    return *key;
}

void Projekta::reportError(int code, const String& argument)
{
    initialize_Projekta();
    auto text = SRErrorManager::messageForErrorCode(code, projectKey());
    // The message is our own resource; the argument is inserted as a value, never read as format.
    auto message = text->stringByReplacingOccurrencesOfString(*"%@"_s, argument);
    SRErrorManager::outputMessage(*message);
}
