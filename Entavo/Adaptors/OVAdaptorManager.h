#pragma once

#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Dictionary.h"

// Finds and loads the database adaptor plug-ins. An adaptor is a bundle "OV<adaptor>Bundle.bundle"
// in the bundles directory ("/Library/Bundles" under the root prefix); loading it registers its
// channel classes, which the database channel and the host manager then find by name, and makes
// it the resources bundle "OV<adaptor>Bundle".
//
// Plug-ins run with the rights of the process, so a directory, bundle folder or module that
// others may write to is not loaded from.
class OVAdaptorManager : public Object {
    OBJECT_CLASS(OVAdaptorManager)
public:
    OVAdaptorManager();

    // The process-wide manager; it loads the adaptor bundles when it is first asked for.
    static OVAdaptorManager& sharedManager();

    // Loads the adaptors of the bundles directory.
    void loadAdaptorBundles();
    // Loads every adaptor bundle among the directory's own entries; one that fails to load is
    // left out.
    void loadBundlesInDir(const String& directory);
    // Adaptor name → loaded bundle.
    const Ref<MutableDictionary>& bundleDic() const noexcept { return bundleDic_; }
    // In no particular order.
    Ref<Array> adaptorNames() const;

private:
    Ref<MutableDictionary> bundleDic_;
};
