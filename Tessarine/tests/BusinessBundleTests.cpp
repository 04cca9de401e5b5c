#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

// The business plug-in of the application "Tessarine" is laid out where the log-on looks for it.
TEST(BusinessBundle, TheApplicationsPlugInLoadsAndServesAsTheTessarineBundlesResources)
{
    ASSERT_TRUE(loadBundleNamed(*String::withUTF8("TessarineBundle")));
    auto bundle = resourcesBundleForKey(*String::withUTF8("TessarineBundle"));
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->isLoaded());
    EXPECT_TRUE(bundle->bundlePath()->isEqualToString(bundleDirectory()->stringByAppendingPathComponent(*String::withUTF8("TessarineBundle.bundle")).get()));
}
