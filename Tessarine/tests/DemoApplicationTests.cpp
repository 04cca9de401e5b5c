/*
 * Holds the demo application's three resource files to the texts generated from the editing
 * context of a ROOT connection, and can write those texts over the files first.
 */
#include "Tessarine/Demo/DemoApplication.h"

#include "Tessarine/tests/TessarineTestSupport.h"

#include <cstdlib>

// The committed resources are the generator's output, byte for byte. Regenerate deliberately:
// TESSARINE_REGENERATE_GOLDEN=1 build/bin/TessarineTests --gtest_filter='DemoApplication.*'
class DemoApplication : public TessarineDatabaseTest {};

TEST_F(DemoApplication, TheCommittedResourcesAreWhatTheGeneratorWrites)
{
    auto connection = logOn("ROOT", true);
    ASSERT_TRUE(connection);
    auto texts = makeDemoApplicationResources(*connection->editingContext());
    ASSERT_TRUE(texts.model && texts.forms && texts.translations);
    const std::pair<const char*, Ref<String>> files[] = {{"Model.xml", texts.model}, {"GUI.plist", texts.forms}, {"Translation.xml", texts.translations}};
    for (const auto& [name, written] : files) {
        SCOPED_TRACE(name);
        auto path = applicationResource(name);
        // Only the variable's presence counts, so even "0" regenerates. The comparison below still
        // runs, on the file read back from disk.
        if (std::getenv("TESSARINE_REGENERATE_GOLDEN")) {
            ASSERT_TRUE(written->writeToFile(*path, true, StringEncoding::UTF8));
        }
        auto committed = String::withContentsOfFile(*path, StringEncoding::UTF8);
        ASSERT_TRUE(committed) << path->utf8() << " is missing";
        EXPECT_EQ(committed->utf8(), written->utf8());
    }
}
