#pragma once

#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/Data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>

// A private temporary folder that serves as the root prefix of the fixed system paths while the
// test runs, so "/Library/Bundles" is <folder>/Library/Bundles.
class ResourceTestTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedRootPrefix = ProcessInfo::rootPrefix();
        root = files.createPrivateTemporaryDirectory();
        ASSERT_TRUE(root);
        ProcessInfo::setRootPrefix(*root);
    }
    void TearDown() override
    {
        ProcessInfo::setRootPrefix(*savedRootPrefix);
        if (root)
            files.removeItemAtPath(*root);
    }

    // Writes the bytes to the path below the root, making its folders.
    Ref<String> write(const std::string& relative, std::string_view bytes)
    {
        auto path = String::withUTF8(root->utf8() + "/" + relative);
        EXPECT_TRUE(files.createDirectoryAtPath(*path->stringByDeletingLastPathComponent(), true));
        EXPECT_TRUE(files.createFileAtPath(*path, Data::withString(bytes).get()));
        return path;
    }
    // The folder "Library/Bundles/<name>.bundle" with an empty Resources folder.
    Ref<String> makeBundle(const std::string& name, const std::string& folder = "Library/Bundles")
    {
        auto path = String::withUTF8(root->utf8() + "/" + folder + "/" + name + ".bundle");
        EXPECT_TRUE(files.createDirectoryAtPath(*path->stringByAppendingPathComponent(*"Resources"_s), true));
        return path;
    }
    // Registrations and message tables last for the whole process, so every test uses fresh
    // project keys.
    static std::string uniqueName(std::string_view stem)
    {
        static std::atomic<int> counter {0};
        return std::string(stem) + std::to_string(++counter);
    }

    FileManager& files = FileManager::defaultManager();
    Ref<String> savedRootPrefix;
    Ref<String> root;
};
