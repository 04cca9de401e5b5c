/*
 * Finds bundles and the resources in them, and holds the user's language as an index. Bundles are
 * registered under a key in one mutex-guarded registry, by loading them or by searching for a
 * key's resources. Resource look-ups ask the main bundle first, then loaded frameworks, other
 * loaded bundles and the registered ones. They work on a copy of the registry, so its lock is not
 * held while files are searched.
 */
#include "Baserik/ResourceBundles/SRBundleExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/LoadedModules.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/Exception.h"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <mutex>
#include <unordered_set>

namespace {

// The position is the language index: 0 gives "English", 2 gives "Polish". Reordering the entries
// changes the meaning of every index, and their number sets the limit in checkLanguage.
constexpr std::array<const char*, 11> languageKeys {
    "English", "German", "Polish", "Russian", "Czech", "Roum", "Ungar", "Portog", "Serb", "French", "Espan"};

// Atomic, so one thread can set the language while others read it without a lock.
std::atomic<int> currentLanguage {0};

void checkLanguage(int language)
{
    // With eleven keys, 10 passes and both 11 and -1 raise.
    if (language < 0 || language >= static_cast<int>(languageKeys.size()))
        throw InvalidArgumentException(fmt::format("language {} is not one of the indexes 0 to {}", language, languageKeys.size() - 1));
}

// The bundles registered by key, shared by the whole process. The mutex is not recursive, so a
// method must not call another locking method while it holds the lock; containsKey takes it only
// through bundleForKey.
class ResourcesRegistry {
public:
    static ResourcesRegistry& shared()
    {
        static ResourcesRegistry registry;
        return registry;
    }

    Ref<Bundle> bundleForKey(const String& key) const
    {
        std::lock_guard guard(mutex_);
        // The reference is taken before the lock is released, so the bundle stays alive even if
        // its entry is replaced right after.
        return Ref<Bundle>(as<Bundle>(bundles_->objectForKey(key)));
    }
    bool containsKey(const String& key) const { return bundleForKey(key) != nullptr; }
    void setBundleForKey(Bundle& bundle, const String& key)
    {
        std::lock_guard guard(mutex_);
        bundles_->setObjectForKey(&bundle, key);
    }
    // Copies the table under the lock; callers can then walk it freely, and later registrations do
    // not disturb them.
    Ref<Dictionary> snapshot() const
    {
        std::lock_guard guard(mutex_);
        return Ref<Dictionary>(as<Dictionary>(bundles_->copy()));
    }

private:
    mutable std::mutex mutex_;
    Ref<MutableDictionary> bundles_ = MutableDictionary::dictionary();
};

// The key of the running program: a process named "Sync.debug" gives "Sync".
Ref<String> toolName()
{
    return ProcessInfo::processInfo().processName()->stringByDeletingPathExtension();
}

Ref<String> bundleFileName(const String& name)
{
    return name.stringByAppendingPathExtension(*"bundle"_s);
}

bool pathExists(const String& path)
{
    return FileManager::defaultManager().fileExistsAtPath(path);
}

// The "Bundles" folders of the library folders, the user's first.
std::vector<Ref<String>> libraryBundleFolders()
{
    auto home = FileManager::defaultManager().homeDirectory();
    // The order is the order of precedence, since bundleWithName stops at the first match.
    return {
        home->stringByAppendingPathComponent(*"Library/Bundles"_s),
        ProcessInfo::pathUnderRoot(*"/Library/Bundles"_s),
        ProcessInfo::pathUnderRoot(*"/Network/Library/Bundles"_s),
    };
}

Ref<Bundle> loadedFrameworkNamed(const String& name)
{
    auto frameworks = loadedFrameworks();
    for (const auto& element : *frameworks) {
        auto* framework = as<Bundle>(element.get());
        if (framework->name()->isEqualToString(&name))
            return Ref<Bundle>(framework);
    }
    return nullptr;
}

// Loaded frameworks, then other loaded bundles, then registered resources bundles, each once.
std::vector<Ref<Bundle>> bundlesToSearch()
{
    std::vector<Ref<Bundle>> bundles;
    // The main bundle counts as seen from the start and so is left out; pathForResource has asked
    // it before it comes here.
    std::unordered_set<const Bundle*> seen {&Bundle::mainBundle()};
    auto add = [&](Object* element) {
        auto* bundle = as<Bundle>(element);
        // Duplicates are recognised by address. A framework that is also registered under a key
        // keeps its earlier place.
        if (bundle && seen.insert(bundle).second)
            bundles.emplace_back(bundle);
    };
    auto frameworks = loadedFrameworks();
    for (const auto& framework : *frameworks)
        add(framework.get());
    auto allBundles = Bundle::allBundles();
    for (const auto& element : *allBundles) {
        // Bundles that are known but not loaded are passed over here; they can still join the
        // search through the registry.
        if (as<Bundle>(element.get())->isLoaded())
            add(element.get());
    }
    auto registered = registeredResources();
    for (const auto& entry : *registered)
        add(entry.second.get());
    return bundles;
}

} // namespace

void setUserLanguage(int language)
{
    // Checked before storing, so the current language can always be used with
    // languageKeyForLanguage without raising.
    checkLanguage(language);
    currentLanguage = language;
}

int userLanguage() { return currentLanguage; }

Ref<String> languageKeyForLanguage(int language)
{
    // Guards the array access below, which has no range check of its own.
    checkLanguage(language);
    return String::withUTF8(languageKeys[language]);
}

Ref<String> bundleDirectory() { return ProcessInfo::pathUnderRoot(*"/Library/Bundles"_s); }

Ref<String> processPath()
{
    auto applications = ProcessInfo::pathUnderRoot(*"/Library/Orvanta/Applications"_s);
    return applications->stringByAppendingPathComponent(*ProcessInfo::processInfo().processName());
}

// The name comes without extension: "Icons" with no directory leads to
// Library/Bundles/Icons.bundle under the root. A null directory means bundleDirectory.
Ref<Bundle> bundleNamed(const String& name, const String* directory)
{
    auto file = bundleFileName(name);
    auto path = directory ? directory->stringByAppendingPathComponent(*file) : bundleDirectory()->stringByAppendingPathComponent(*file);
    return Bundle::bundleWithPath(*path);
}

Ref<Bundle> bundleWithName(const String& name)
{
    // Without a directory this looks in /Library/Bundles, so that folder comes before the user's
    // own, and the network folder comes last.
    if (auto bundle = bundleNamed(name))
        return bundle;
    for (const auto& folder : libraryBundleFolders()) {
        if (auto bundle = bundleNamed(name, folder.get()))
            return bundle;
    }
    return nullptr;
}

Ref<Bundle> loadBundleNamed(const String& name, const String* directory)
{
    auto bundle = bundleNamed(name, directory);
    if (!bundle)
        return nullptr;
    std::string error;
    if (!bundle->load(&error)) {
        SRLog("loadBundleNamed %@ failed: %@", &name, error);
        return nullptr;
    }
    // Reached only after the code has loaded; a failed load leaves the registry as it was.
    registerResourceBundle(bundle.get(), &name);
    return bundle;
}

// For "Mail" the file is "MailBundle.bundle" and the key "MailBundle". The two GNUstep folders are
// tried in order and the first existing path is taken.
bool loadApplicationNamed(const String& name)
{
    auto fileName = String::format("%@Bundle.bundle", &name);
    Ref<String> path;
    for (const char* folder : {"/opt/GNUstep/Local/Library/Bundles", "/usr/GNUstep/Local/Library/Bundles"}) {
        auto candidate = ProcessInfo::pathUnderRoot(*String::withUTF8(folder))->stringByAppendingPathComponent(*fileName);
        if (pathExists(*candidate)) {
            path = candidate;
            break;
        }
    }
    // This last path is not tested for existence; a missing bundle shows in bundleWithPath
    // answering nil below.
    if (!path)
        path = ProcessInfo::pathUnderRoot(*"/Library/Orvanta/Bundles"_s)->stringByAppendingPathComponent(*fileName);

    SRLog("loadClasses %@", path);
    auto bundle = Bundle::bundleWithPath(*path);
    if (!bundle)
        return false;
    // Registered before loading, unlike in loadBundleNamed, so the entry stays even when the load
    // then fails and false is returned.
    registerResourceBundle(bundle.get(), String::format("%@Bundle", &name).get());
    SRLog(">> %@ <<", bundle);
    return bundle->load();
}

void registerResourceBundle(Bundle* bundle, const String* key)
{
    if (!bundle || !key)
        return;
    ResourcesRegistry::shared().setBundleForKey(*bundle, *key);
}

// Finds the resources of a key once: a key already registered keeps its bundle. For "Mail" it
// tries MailResources.bundle in the bundle directory, then the bundle that defines a class named
// "Mail".
void registerResourcesBundleForKey(const String& key)
{
    if (ResourcesRegistry::shared().containsKey(key))
        return;
    auto bundle = bundleNamed(*String::format("%@Resources", &key));
    if (bundle) {
        SRLog("Attention: Found bundle for %@ at %@!", &key, bundle->bundlePath());
    } else if (const Class* frameworkClass = Class::named(key.utf8())) {
        // bundleForClass falls back to the main bundle, so once the class exists a bundle is
        // found; the failure below means neither the resources bundle nor the class was there.
        bundle = bundleForClass(*frameworkClass);
    }
    if (!bundle) {
        SRLog("registerResourcesBundleForKey %@ failed!", &key);
        return;
    }
    registerResourceBundle(bundle.get(), &key);
}

void registerResourcesBundleForTool()
{
    auto key = toolName();
    if (ResourcesRegistry::shared().containsKey(*key))
        return;
    // A tool "Sync" looks for SyncResources.bundle but is registered under plain "Sync", the key
    // resourcesBundleForTool asks for.
    auto path = bundleDirectory()->stringByAppendingPathComponent(*String::format("%@Resources.bundle", key));
    auto bundle = Bundle::bundleWithPath(*path);
    if (!bundle) {
        SRLog("No bundle at path %@", path);
        return;
    }
    registerResourceBundle(bundle.get(), key.get());
}

Ref<Bundle> projectResourcesBundle(const String& key)
{
    // Registration comes first so that the look-up after it can find a bundle not used before. A
    // failed registration is only logged, and the look-up may still find a loaded framework.
    registerResourcesBundleForKey(key);
    return resourcesBundleForKey(key);
}

Ref<Bundle> resourcesBundleForKey(const String& key)
{
    // A loaded framework of that name wins over a bundle registered under the same key.
    if (auto framework = loadedFrameworkNamed(key))
        return framework;
    return ResourcesRegistry::shared().bundleForKey(key);
}

// Only reads the registry; nil until a bundle is registered under the tool's name, as
// registerResourcesBundleForTool does.
Ref<Bundle> resourcesBundleForTool() { return ResourcesRegistry::shared().bundleForKey(*toolName()); }

Ref<Array> registeredResourceKeys() { return registeredResources()->allKeys(); }

Ref<Dictionary> registeredResources() { return ResourcesRegistry::shared().snapshot(); }

Ref<String> pathForResource(const String& name, const String* type)
{
    if (auto path = Bundle::mainBundle().pathForResource(name, type))
        return path;
    // The order of bundlesToSearch decides between resources of equal name: the first bundle that
    // has one wins.
    for (const auto& bundle : bundlesToSearch()) {
        if (auto path = bundle->pathForResource(name, type))
            return path;
    }
    return nullptr;
}

Ref<String> pathForResource(const String& name, const String* type, const String& projectKey)
{
    if (auto path = pathForResource(name, type))
        return path;
    // The key's bundle is searched for only when the general look-up failed. Once registered it
    // belongs to bundlesToSearch, so later look-ups reach it without the key.
    auto ownResources = projectResourcesBundle(projectKey);
    return ownResources ? ownResources->pathForResource(name, type) : nullptr;
}
