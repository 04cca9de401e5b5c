/*
 * Keeps the project key in a static, so the returned reference stays valid, and finds the
 * resources bundle by that key.
 */
#include "Docuvane/Framework/DocuvaneResources.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"

const String& docuvaneProjectKey()
{
    static const Ref<String> key = "Docuvane"_s;
    return *key;
}

Ref<Bundle> docuvaneResourcesBundle() { return projectResourcesBundle(docuvaneProjectKey()); }
