/*
 * Swaps the bundle registered under Projekta's key for one in a test's folder, and registers the
 * earlier one again on destruction.
 */
#include "Projekta/tests/ProjektaTestSupport.h"

#include "Projekta/Projects/Projekta.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Bundles/Bundle.h"

ScopedProjektaResources::ScopedProjektaResources(const String& bundleFolder)
{
    // The messages stay the library's own.
    const std::filesystem::path messages = TEST_BINARY_DIR "/testroot/Library/Bundles/ProjektaResources.bundle/Resources/English.lproj";
    std::filesystem::create_directories(std::filesystem::path(bundleFolder.utf8()) / "Resources");
    // Existing files are not overwritten: the copy throws if the folder already has such messages.
    std::filesystem::copy(messages, std::filesystem::path(bundleFolder.utf8()) / "Resources/English.lproj", std::filesystem::copy_options::recursive);
    Projekta::initialize_Projekta();
    // Must be read before the next line replaces the registration.
    original_ = resourcesBundleForKey(Projekta::projectKey());
    registerResourceBundle(Bundle::bundleWithPath(bundleFolder).get(), &Projekta::projectKey());
}

ScopedProjektaResources::~ScopedProjektaResources() { registerResourceBundle(as<Bundle>(original_.get()), &Projekta::projectKey()); }
