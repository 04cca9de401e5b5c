/*
 * Represents a directory with resources, an optional Info.plist and an optional loadable module. A
 * process-wide registry keeps one Bundle per normalized path, and both mainBundle() and
 * bundleWithPath() obtain their objects through it. Resource lookups search a fixed sequence of
 * folders under Resources, while loading and the principal class depend on entries of the info
 * dictionary, which is read on first use. The registry and the loading state have separate
 * mutexes.
 */
#include "Platform/Core/Bundles/Bundle.h"

#include "Platform/Core/Files/PosixFiles.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unordered_map>

namespace fs = std::filesystem;

DEFINE_CLASS(Bundle, Object,
    c.keyAccessor("bundlePath", &Bundle::bundlePath);
    c.keyAccessor("resourcePath", &Bundle::resourcePath);
    c.keyAccessor("bundleIdentifier", &Bundle::bundleIdentifier);
    c.keyAccessor("infoDictionary", &Bundle::infoDictionary););

namespace {

const char* const developmentLocalization = "English";

// Guards both containers below. The vector owns the bundles and keeps their order of registration;
// the map holds plain pointers, which stay valid because nothing is removed from the vector.
std::mutex registryMutex;
std::vector<Ref<Bundle>> bundlesInOrder;
std::unordered_map<std::string, Bundle*> bundlesByPath;

// "/opt/a/../b/" becomes "/opt/b", so different spellings share one registry key. The work is
// purely textual: symbolic links are not resolved, and two links to one directory count as two
// paths. A lone "/" is kept.
std::string normalizedPath(const std::string& path)
{
    std::error_code code;
    std::string normal = fs::absolute(path, code).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

bool exists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// Asks the system for the running program, so the result does not depend on the working directory
// unless the link cannot be read.
std::string executableFolder()
{
    std::error_code code;
    auto executable = fs::read_symlink("/proc/self/exe", code);
    if (code)
        return normalizedPath(".");
    return executable.parent_path().string();
}

bool isEmpty(const String* text)
{
    return !text || text->length() == 0;
}

std::string fileName(const String& name, const String* type)
{
    if (isEmpty(type))
        return name.utf8();
    return name.utf8() + "." + type->utf8();
}

} // namespace

// The main bundle counts as loaded from the start because its code is already running, so load()
// returns without opening anything.
Bundle::Bundle(Ref<String> path, bool isMain) : path_(std::move(path)), isMain_(isMain), loaded_(isMain)
{
}

// The plain pointer outlives the temporary reference because the registry keeps its own.
Bundle& Bundle::mainBundle()
{
    static Bundle* main = bundleForNormalizedPath(executableFolder(), true).get();
    return *main;
}

Ref<Bundle> Bundle::bundleWithPath(const String& path)
{
    std::string normal = normalizedPath(path.utf8());
    if (!isDirectoryAtPath(normal))
        return nullptr;
    // The main bundle has to be registered first. Otherwise a request for the executable's folder
    // would create an ordinary bundle there, and mainBundle() would later get that one.
    mainBundle();
    return bundleForNormalizedPath(normal, false);
}

Ref<Bundle> Bundle::bundleForNormalizedPath(const std::string& path, bool isMain)
{
    // Search and insertion share one lock, so two threads cannot create two bundles for one path.
    // For a known path the existing bundle is returned and isMain has no effect.
    std::lock_guard guard(registryMutex);
    if (auto found = bundlesByPath.find(path); found != bundlesByPath.end())
        return Ref<Bundle>(found->second);
    Ref<Bundle> bundle = adopt(new Bundle(String::withUTF8(path), isMain));
    bundlesInOrder.push_back(bundle);
    bundlesByPath.emplace(path, bundle.get());
    return bundle;
}

Ref<Array> Bundle::allBundles()
{
    // Must run before the lock is taken: its first call locks the same non-recursive mutex.
    mainBundle();
    std::lock_guard guard(registryMutex);
    return Array::withElements(Array::Elements(bundlesInOrder.begin(), bundlesInOrder.end()));
}

Ref<String> Bundle::resourcePath() const
{
    return path_->stringByAppendingPathComponent(*"Resources"_s);
}

Ref<String> Bundle::name() const
{
    return path_->lastPathComponent()->stringByDeletingPathExtension();
}

Ref<String> Bundle::bundleIdentifier() const
{
    return Ref<String>(as<String>(infoDictionary()->objectForKey("Identifier")));
}

Ref<Dictionary> Bundle::infoDictionary() const
{
    // The file is read once, so later changes to it go unnoticed. The empty dictionary is set
    // first, so a missing, unreadable or unsuitable file still leaves callers a usable object. A
    // missing file is not logged, since the info is optional.
    std::call_once(infoRead_, [this] {
        info_ = Dictionary::dictionary();
        auto infoPath = path_->stringByAppendingPathComponent(*"Info.plist"_s);
        auto contents = Data::withContentsOfFile(*infoPath);
        if (!contents)
            return;
        try {
            if (auto dictionary = as<Dictionary>(PropertyList::propertyListFromData(*contents)))
                info_ = dictionary;
            else
                writeLogLine("Bundle: " + infoPath->utf8() + " holds no dictionary; the bundle has no info");
        } catch (const Exception& exception) {
            writeLogLine("Bundle: " + infoPath->utf8() + " cannot be read (" + exception.reason().utf8() + "); the bundle has no info");
        }
    });
    return info_;
}

// Without an Executable entry the module is named after the bundle: /opt/Foo.bundle gives
// /opt/Foo.bundle/Foo.so. Null means that the file does not exist, which load() reports as an
// error.
Ref<String> Bundle::executablePath() const
{
    if (isMain_) {
        std::error_code code;
        auto executable = fs::read_symlink("/proc/self/exe", code);
        return code ? nullptr : String::withUTF8(executable.string());
    }
    auto module = Ref<String>(as<String>(infoDictionary()->objectForKey("Executable")));
    if (!module)
        module = name()->stringByAppendingPathExtension(*"so"_s);
    auto modulePath = path_->stringByAppendingPathComponent(*module);
    return exists(modulePath->utf8()) ? modulePath : nullptr;
}

// Gives the search order. Directory Images and localization German lead to Resources/Images,
// Resources/German.lproj/Images and Resources/English.lproj/Images, so an unlocalized file wins
// over a localized one. English is not added twice.
std::vector<std::string> Bundle::resourceFolders(const String* directory, const String* localization) const
{
    std::string resources = resourcePath()->utf8();
    std::string subfolder = isEmpty(directory) ? std::string() : "/" + directory->utf8();
    std::vector<std::string> folders {resources + subfolder};
    if (!isEmpty(localization) && localization->utf8() != developmentLocalization)
        folders.push_back(resources + "/" + localization->utf8() + ".lproj" + subfolder);
    folders.push_back(resources + "/" + developmentLocalization + ".lproj" + subfolder);
    return folders;
}

Ref<String> Bundle::pathForResource(const String& name, const String* type) const
{
    return pathForResource(name, type, nullptr, nullptr);
}

Ref<String> Bundle::pathForResource(const String& name, const String* type, const String* directory, const String* localization) const
{
    // With an empty name and no type, the candidate would be the folder itself, which exists.
    if (name.length() == 0)
        return nullptr;
    std::string file = fileName(name, type);
    for (const auto& folder : resourceFolders(directory, localization)) {
        std::string candidate = folder + "/" + file;
        if (exists(candidate))
            return String::withUTF8(candidate);
    }
    return nullptr;
}

// A name found in several folders is listed once, with the path from the earliest folder, as in
// pathForResource. Names are sorted within each folder, not across the whole result.
Ref<Array> Bundle::pathsForResourcesOfType(const String* type, const String* directory) const
{
    std::string suffix = isEmpty(type) ? std::string() : "." + type->utf8();
    std::set<std::string> seen;
    Array::Elements paths;
    for (const auto& folder : resourceFolders(directory, nullptr)) {
        std::error_code code;
        std::vector<std::string> names;
        // The error code form makes a missing folder yield no entries instead of an exception.
        for (fs::directory_iterator entry(folder, code), end; !code && entry != end; entry.increment(code)) {
            std::string entryName = entry->path().filename().string();
            if (entryName.ends_with(".lproj"))
                continue;
            // The strict size comparison drops a file whose whole name is the suffix, such as
            // ".plist". An empty suffix lets every name through.
            if (entryName.size() > suffix.size() && entryName.ends_with(suffix))
                names.push_back(std::move(entryName));
        }
        std::sort(names.begin(), names.end());
        for (const auto& entryName : names) {
            if (seen.insert(entryName).second)
                paths.push_back(String::withUTF8(folder + "/" + entryName));
        }
    }
    return Array::withElements(std::move(paths));
}

// The lock is held while the module is opened, so concurrent callers wait and find it loaded.
// After a failure loaded_ stays false and a later call tries again. The error text is optional and
// is written only on failure.
bool Bundle::load(std::string* error)
{
    std::lock_guard guard(loadMutex_);
    if (loaded_)
        return true;
    auto modulePath = executablePath();
    if (!modulePath) {
        if (error)
            *error = "bundle " + path_->utf8() + " has no loadable module";
        return false;
    }
    // The handle is never closed: classes registered by the module must outlive every object.
    if (!dlopen(modulePath->utf8().c_str(), RTLD_NOW | RTLD_GLOBAL)) {
        if (error) {
            // dlerror() clears the message when it is read, so it is called once and the result
            // kept.
            const char* reason = dlerror();
            *error = reason ? reason : "cannot load " + modulePath->utf8();
        }
        return false;
    }
    loaded_ = true;
    return true;
}

bool Bundle::isLoaded() const
{
    std::lock_guard guard(loadMutex_);
    return loaded_;
}

const Class* Bundle::principalClass()
{
    Ref<String> className(as<String>(infoDictionary()->objectForKey("PrincipalClass")));
    if (!className)
        return nullptr;
    // Loading comes before the lookup so that the module can register its classes. A bundle
    // without a module may still name a class that is already registered, and a failed load shows
    // only if the lookup finds nothing.
    if (executablePath())
        load();
    return Class::named(className->utf8());
}
