/*
 * Keeps the project key as one string, built on the first call and shared by the bundle lookup.
 */
#include "Appterra/Framework/AppterraResources.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"

const String& appterraProjectKey()
{
    static const Ref<String> key = "Appterra"_s;
    return *key;
}

Ref<Bundle> appterraResourcesBundle() { return projectResourcesBundle(appterraProjectKey()); }
