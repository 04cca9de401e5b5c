#pragma once

// What the form description tests share: fixture descriptions, descriptions written inline as
// OpenStep text, golden texts, and the summary of a written description's connections.

#include "Baserik/tests/FixtureFiles.h"
#include "Baserik/tests/LogCapture.h"
#include "Desivo/Connections/UIConnectionKinds.h"
#include "Desivo/Forms/UIForm.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/PropertyLists/PropertyList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

inline const std::string& formFixturesFolder()
{
    static const std::string folder = TEST_FIXTURES_DIR;
    return folder;
}

// The property list of a file (any form the platform reads).
inline Ref<Dictionary> descriptionInFile(const std::string& path)
{
    auto contents = readFileContents(path);
    EXPECT_TRUE(contents) << path;
    if (!contents)
        return MutableDictionary::dictionary();
    auto data = Data::withBytes(contents->data(), contents->size());
    return as<Dictionary>(PropertyList::propertyListFromData(*data));
}

inline Ref<Dictionary> fixtureDescription(const char* name) { return descriptionInFile(formFixturesFolder() + "/" + name); }

// A description written inline as OpenStep text.
inline Ref<Dictionary> description(const char* openStepText) { return as<Dictionary>(PropertyList::propertyListFromString(*String::withUTF8(openStepText))); }

// Compares the text with the golden file of that name byte for byte; with
// TESSARINE_REGENERATE_GOLDEN set it writes the file instead.
inline void expectGoldenText(const std::string& text, const char* goldenName)
{
    const std::string path = formFixturesFolder() + "/" + goldenName;
    if (std::getenv("TESSARINE_REGENERATE_GOLDEN"))
        std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(readFileContents(path).value_or("(missing " + path + ")"), text);
}

// "owner>target:aspect" for each connection record of a written description, in order.
inline std::vector<std::string> connectionSummary(const Dictionary& written)
{
    std::vector<std::string> summary;
    for (const auto& entry : *as<Array>(written.objectForKey("connections"))) {
        auto* record = as<Dictionary>(entry.get());
        summary.push_back(textOfValue(record->objectForKey("owner")) + ">" + textOfValue(record->objectForKey("target")) + ":"
            + textOfValue(record->objectForKey("aspect")));
    }
    return summary;
}
