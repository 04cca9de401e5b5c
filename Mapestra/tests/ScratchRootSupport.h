#pragma once

// A scratch folder as the process's root prefix, for tests and benchmarks on a map database found
// by its name.

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/String.h"

#include <filesystem>
#include <string>

// The folder as root prefix for as long as the object lives, with the bundles of the root before it
// (linked), so that "/etc/..." files and a database found by its name lie in that folder. A program
// started meanwhile gets it through the environment (rootEnvironment). Resources this process
// reads meanwhile are looked up in the folder and remembered there, so it comes after their first
// use.
class ScratchRoot {
public:
    explicit ScratchRoot(const String& folder) : path_(folder.utf8()), saved_(ProcessInfo::rootPrefix())
    {
        std::filesystem::create_directories(path_ + "/Library/SQLite/Databases");
        std::filesystem::create_directories(path_ + "/etc");
        std::filesystem::create_directory_symlink(ProcessInfo::pathUnderRoot(*"/Library/Bundles"_s)->utf8(), path_ + "/Library/Bundles");
        ProcessInfo::setRootPrefix(folder);
    }
    ~ScratchRoot() { ProcessInfo::setRootPrefix(*saved_); }
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    // This process's environment with the folder as TESSARINE_ROOT.
    Ref<Dictionary> rootEnvironment() const
    {
        auto environment = as<MutableDictionary>(ProcessInfo::processInfo().environment()->mutableCopy());
        environment->setObjectForKey(String::withUTF8(path_).get(), "TESSARINE_ROOT");
        return environment;
    }

private:
    std::string path_;
    Ref<String> saved_;
};
