#include "Facetta/tests/ControlTagSupport.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Values/String.h"

void ControlTagTest::SetUp()
{
    ensureApplication();
    // The same bundle under the same key as the bundle loading tests: registering it again
    // changes nothing.
    registerResourceBundle(Bundle::bundleWithPath(*String::withUTF8(TEST_FIXTURES_DIR "/MarkupResources.bundle")).get(),
        String::withUTF8("FacettaTestResources").get());
}

GSMarkupCarrier& ControlTagTest::load(const std::string& objects)
{
    carrier_ = loadGSMarkupFromString(*String::withUTF8(objectsDocument(objects)), nullptr);
    if (!carrier_)
        throw std::runtime_error("the markup loaded nothing: " + objects);
    return *carrier_;
}
