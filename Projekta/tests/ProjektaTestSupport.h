#pragma once

// Temporary folders, a recording error manager and a home folder of the test's own for the tests
// of the code-project tools.

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Values/String.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A new empty folder, removed with everything in it at the end.
class TemporaryProjectFolder {
public:
    TemporaryProjectFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "projekta-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TemporaryProjectFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    TemporaryProjectFolder(const TemporaryProjectFolder&) = delete;
    TemporaryProjectFolder& operator=(const TemporaryProjectFolder&) = delete;

    Ref<String> text(const std::string& relative = {}) const { return String::withUTF8((relative.empty() ? path : path / relative).string()); }
    bool exists(const std::string& relative) const { return std::filesystem::exists(std::filesystem::symlink_status(path / relative)); }
    std::string contents(const std::string& relative) const
    {
        std::ifstream in(path / relative);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void write(const std::string& relative, const std::string& text) const
    {
        std::filesystem::create_directories((path / relative).parent_path());
        std::ofstream(path / relative) << text;
    }

    std::filesystem::path path;
};

// Keeps the messages the error manager outputs while it lives.
class ErrorRecorder {
public:
    ErrorRecorder()
    {
        SRErrorManager::setOutputStep([this](const String& message) { messages.push_back(message.utf8()); });
    }
    ~ErrorRecorder() { SRErrorManager::setOutputStep(nullptr); }
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;

    bool contains(const std::string& text) const
    {
        for (const auto& message : messages)
            if (message.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> messages;
};

// HOME points to a temporary folder while it lives, so saved window states stay in it.
class TemporaryHome {
public:
    TemporaryProjectFolder folder;

private:
    ScopedHome home_ {*folder.text()};
};

// The resources bundle of the key "Projekta" replaced by a bundle of the test's own while it lives:
// its resources are what the tools find.
class ScopedProjektaResources {
public:
    explicit ScopedProjektaResources(const String& bundleFolder);
    ~ScopedProjektaResources();
    ScopedProjektaResources(const ScopedProjektaResources&) = delete;
    ScopedProjektaResources& operator=(const ScopedProjektaResources&) = delete;

private:
    Ref<Object> original_;
};
