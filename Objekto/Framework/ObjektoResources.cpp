/*
 * Keeps one shared key string, built on the first call, and looks up the framework's bundle by it.
 */
#include "Objekto/Framework/ObjektoResources.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"

const String& objektoProjectKey()
{
    static const Ref<String> key = "Objekto"_s;
    return *key;
}

Ref<Bundle> objektoResourcesBundle() { return projectResourcesBundle(objektoProjectKey()); }
