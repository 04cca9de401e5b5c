#include "Baserik/ResourceBundles/LoadedModules.h"

#include <filesystem>
#include <link.h>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> loadedModulePaths()
{
    std::vector<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* context) {
            if (info->dlpi_name && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(context)->push_back(info->dlpi_name);
            return 0;
        },
        &paths);
    return paths;
}

// The real folder of a loaded module, resolved once: every look-up of a resource walks all loaded
// modules, and resolving their links each time cost thousands of system calls at every start.
// Empty when the module's path does not resolve.
fs::path folderOfModule(const std::string& modulePath)
{
    static std::mutex mutex;
    static std::unordered_map<std::string, fs::path> folders;
    std::lock_guard guard(mutex);
    auto [known, added] = folders.try_emplace(modulePath);
    if (added) {
        std::error_code code;
        fs::path module = fs::canonical(modulePath, code);
        if (!code)
            known->second = module.parent_path();
    }
    return known->second;
}

// The folder holding the module when its extension is one of the accepted; nil otherwise.
Ref<Bundle> bundleHoldingModule(const std::string& modulePath, std::initializer_list<std::string_view> extensions)
{
    fs::path folder = folderOfModule(modulePath);
    if (folder.empty())
        return nullptr;
    for (auto accepted : extensions) {
        if (folder.extension() == accepted)
            return Bundle::bundleWithPath(*String::withUTF8(folder.string()));
    }
    return nullptr;
}

} // namespace

Ref<Array> loadedFrameworks()
{
    Array::Elements frameworks;
    for (const auto& modulePath : loadedModulePaths()) {
        if (auto framework = bundleHoldingModule(modulePath, {".framework"}))
            frameworks.push_back(framework);
    }
    return Array::withElements(std::move(frameworks));
}

Ref<Bundle> bundleForClass(const Class& cls)
{
    std::string modulePath = cls.modulePath();
    if (!modulePath.empty()) {
        if (auto bundle = bundleHoldingModule(modulePath, {".framework", ".bundle"}))
            return bundle;
    }
    return Ref<Bundle>(&Bundle::mainBundle());
}
