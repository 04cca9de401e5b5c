/*
 * Supplies the framework's resource key and fetches its bundle by that same key.
 */
#include "Entavo/Framework/EntavoResources.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"

const String& entavoProjectKey()
{
    static const Ref<String> key = "Entavo"_s;
    return *key;
}

Ref<Bundle> entavoResourcesBundle() { return projectResourcesBundle(entavoProjectKey()); }
