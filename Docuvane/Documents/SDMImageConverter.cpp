/*
 * Runs an outside script that turns an EPS drawing into a PDF and hands back the path of the
 * result. The name's ending is tested first, then the script is looked up, and the temporary
 * folder is made only once both are settled, so the early returns leave nothing on disk. From then
 * on a failure removes the folder again, while success passes it on to the caller together with
 * the file.
 */
#include "Docuvane/Documents/SDMImageConverter.h"

#include "Baserik/Images/ImageConversion.h"
#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/String.h"

namespace {

Ref<String> epsScriptPath()
{
    Ref<String> configured = UserDefaults::standardUserDefaults().stringForKey(*"convertEPSScriptPath"_s);
    // An empty setting counts as none and falls through to the script in the resources.
    if (configured && configured->length() > 0)
        return configured;
    Ref<Bundle> resources = docuvaneResourcesBundle();
    return resources ? resources->pathForResource(*"convertEPSScript"_s, nullptr) : nullptr;
}

} // namespace

Ref<String> SDMImageConverter::convertEPSToPDF(const String& path)
{
    Ref<String> name = path.lastPathComponent();
    if (!name->lowercaseString()->hasSuffix(*".eps"_s))
        return nullptr;
    Ref<String> script = epsScriptPath();
    if (!script) {
        SRLog("No EPS conversion of %@: there is no conversion script", &path);
        return nullptr;
    }
    std::string error;
    Ref<String> folder = FileManager::defaultManager().createPrivateTemporaryDirectory(&error);
    if (!folder) {
        SRLog("No EPS conversion of %@: %s", &path, error);
        return nullptr;
    }
    // "Plot.EPS" gives "Plot.pdf" in the new folder.
    Ref<String> target = folder->stringByAppendingPathComponent(*name->stringByDeletingPathExtension()->stringByAppendingPathExtension(*"pdf"_s));
    auto task = make<Task>();
    task->setLaunchPath(script);
    task->setArguments(Array::withObjects({Ref<String>(const_cast<String*>(&path)), target}));
    task->setEnvironment(Dictionary::withEntries({{"PATH"_s, "/usr/local/bin:/usr/bin:/bin"_s}}));
    task->setStartsProcessGroup(true);
    bool converted = false;
    // The exit status is read only after the wait has succeeded, and status 0 without a file at
    // the target still counts as a failure.
    if (!task->launch(&error))
        SRLog("Cannot start the EPS conversion script %@: %s", script.get(), error);
    else if (waitForConversionWithinTimeLimit(*task, *String::format("converting %@ to PDF", &path)))
        converted = task->terminationStatus() == 0 && FileManager::defaultManager().fileExistsAtPath(*target);
    if (!converted) {
        SRLog("EPS conversion of %@ failed", &path);
        FileManager::defaultManager().removeItemAtPath(*folder);
        return nullptr;
    }
    return target;
}
