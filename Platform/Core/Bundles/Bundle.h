#pragma once

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <mutex>
#include <string>
#include <vector>

// A folder of code and resources:
//
//     Name.bundle/
//         Info.plist           optional property list: "Identifier", "Executable", "PrincipalClass"
//         Name.so              optional loadable module ("Executable" names another file)
//         Resources/
//             file.type        resources for every language
//             German.lproj/    resources of one language ("English", "German", ...)
//
// The main bundle is the folder of the running executable, with its resources in Resources/ beside
// it; its path ends in ".app" only when that folder's name does. Bundles are made once per path
// and live for the rest of the process, as do the modules they load.
class Bundle : public Object {
    OBJECT_CLASS(Bundle)
public:
    static Bundle& mainBundle();
    // nil when the path is not a folder.
    static Ref<Bundle> bundleWithPath(const String& path);
    // The main bundle and every bundle made so far, in the order they were made.
    static Ref<Array> allBundles();

    // Absolute and without a trailing slash.
    const Ref<String>& bundlePath() const noexcept { return path_; }
    Ref<String> resourcePath() const;
    // The folder name without its extension.
    Ref<String> name() const;
    // The "Identifier" of the info dictionary; nil without one.
    Ref<String> bundleIdentifier() const;
    // The contents of Info.plist; empty when there is none.
    Ref<Dictionary> infoDictionary() const;
    // The loadable module: the file named by "Executable", else Name.so (the program itself for
    // the main bundle); nil when there is no such file.
    Ref<String> executablePath() const;

    // The path of the resource file or folder "name.type" (just "name" when the type is nil or
    // empty), looked up in Resources/<directory>, then in the localization's .lproj folder, then
    // in English.lproj; nil when none has it. Without a localization only the non-localized folder
    // and English.lproj are searched.
    Ref<String> pathForResource(const String& name, const String* type) const;
    Ref<String> pathForResource(const String& name, const String* type, const String* directory, const String* localization) const;
    // The paths of the resources of the type (all with a nil or empty type; the .lproj folders are
    // not resources) in the non-localized folder and in English.lproj, each name once, the
    // non-localized one first, names sorted.
    Ref<Array> pathsForResourcesOfType(const String* type, const String* directory) const;

    // Loads the module with its symbols visible to later modules; its static initialisers register
    // its classes and categories. Answers whether the module is loaded; the reason of a failure
    // goes to error.
    bool load(std::string* error = nullptr);
    bool isLoaded() const;
    // The class named by "PrincipalClass", after loading the module; nil when there is none.
    const Class* principalClass();

private:
    Bundle(Ref<String> path, bool isMain);
    static Ref<Bundle> bundleForNormalizedPath(const std::string& path, bool isMain);
    std::vector<std::string> resourceFolders(const String* directory, const String* localization) const;

    Ref<String> path_;
    bool isMain_;
    mutable std::once_flag infoRead_;
    mutable Ref<Dictionary> info_;
    mutable std::mutex loadMutex_;
    bool loaded_;
};
