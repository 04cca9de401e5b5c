/*
 * Finds adaptor bundles in one directory, loads them and keeps them by adaptor name. The first
 * call of sharedManager creates the manager and runs the whole load, so callers get a filled
 * dictionary. Directory, bundle and executable must each pass the permission check before anything
 * is loaded. A refused directory ends the search, while a refused or failing bundle is only
 * skipped.
 */
#include "Entavo/Adaptors/OVAdaptorManager.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <sys/stat.h>

DEFINE_CLASS(OVAdaptorManager, Object, );

namespace {

// Missing paths count as safe: there is nothing to load from them.
bool isWritableByOthers(const String& path)
{
    struct stat status {};
    return stat(path.utf8().c_str(), &status) == 0 && (status.st_mode & S_IWOTH) != 0;
}

bool refusedAsWritableByOthers(const String& path)
{
    if (!isWritableByOthers(path))
        return false;
    SRLog("%@ may be changed by other users: no adaptor is loaded from it", &path);
    return true;
}

// The text between the leading "OV" and "Bundle.bundle"; nil for an entry that names no adaptor.
Ref<String> adaptorNameOfEntry(const String& entry)
{
    static const std::u16string marker = u"Bundle.bundle";
    const std::u16string& characters = entry.characters();
    if (!characters.starts_with(u"OV"))
        return nullptr;
    // For "OVCsvBundle.bundle" the marker is found at 5, so the name is the 3 characters from
    // index 2, "Csv".
    size_t end = characters.find(marker);
    if (end == std::u16string::npos || end < 2)
        return nullptr;
    return String::withCharacters(characters.substr(2, end - 2));
}

} // namespace

OVAdaptorManager::OVAdaptorManager() : bundleDic_(MutableDictionary::dictionary()) {}

OVAdaptorManager& OVAdaptorManager::sharedManager()
{
    // The static is initialised once, on first use, and the object is never deleted, so the
    // returned reference stays valid until the program ends.
    static OVAdaptorManager* manager = [] {
        auto* created = new OVAdaptorManager();
        created->loadAdaptorBundles();
        return created;
    }();
    return *manager;
}

void OVAdaptorManager::loadAdaptorBundles()
{
    auto directory = bundleDirectory();
    SRLog("loadAdaptorBundles bundleDir %@", directory);
    loadBundlesInDir(*directory);
}

void OVAdaptorManager::loadBundlesInDir(const String& directory)
{
    SRLog("loadBundlesInDir %@", &directory);
    if (refusedAsWritableByOthers(directory))
        return;
    auto entries = FileManager::defaultManager().contentsOfDirectoryAtPath(directory);
    if (!entries)
        return;
    for (const auto& element : *entries) {
        auto adaptorName = adaptorNameOfEntry(*as<String>(element.get()));
        if (!adaptorName)
            continue;
        // Bundle name and path are rebuilt from the adaptor name, not taken from the directory
        // entry.
        auto bundleName = String::format("OV%@Bundle", adaptorName);
        auto bundlePath = directory.stringByAppendingPathComponent(*bundleName->stringByAppendingPathExtension(*"bundle"_s));
        SRLog("adaptorName %@ bundlePath %@", adaptorName, bundlePath);
        auto bundle = Bundle::bundleWithPath(*bundlePath);
        if (!bundle || refusedAsWritableByOthers(*bundlePath))
            continue;
        // A bundle without an executable path passes this step and goes on to load.
        if (auto module = bundle->executablePath(); module && refusedAsWritableByOthers(*module))
            continue;
        std::string error;
        if (!bundle->load(&error)) {
            SRLog("%@ could not be loaded: %@", bundlePath, error);
            continue;
        }
        // Reached only after a successful load, so adaptorNames lists no bundle that failed.
        bundleDic_->setObjectForKey(bundle.get(), *adaptorName);
        registerResourceBundle(bundle.get(), bundleName.get());
        SRLog("Bundle loaded!");
    }
}

Ref<Array> OVAdaptorManager::adaptorNames() const { return bundleDic_->allKeys(); }
