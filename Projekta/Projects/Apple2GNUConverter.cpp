/*
 * Turns the property list of a project folder into GNU makefiles. withDirectory runs
 * initWithDirectory, which reads the project file, has firstUnsafeKey check values bound for the
 * makefile and only then extracts them into fields. convert looks up templates by project type and
 * tag, fills their placeholders with the converter itself as the source of values, which
 * ownValueForKey answers, and writes the results into the folder. convertTreeAtPath does this for
 * a folder and the folders below it, with a fresh converter for each project.
 */
#include "Projekta/Projects/Apple2GNUConverter.h"

#include "Projekta/Projects/ProjectFileFormat.h"
#include "Projekta/Projects/ProjectNames.h"
#include "Projekta/Projects/Projekta.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Strings/CompatibilityExtension.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/String.h"

#include <cstdio>
#include <filesystem>

DEFINE_CLASS(Apple2GNUConverter, Object, );

namespace {

// Null for a missing key and for a value that is not a text, so callers treat both alike.
String* converterText(const Dictionary& dictionary, const char* key) { return as<String>(dictionary.objectForKey(key)); }

const Dictionary* filesTable(const Dictionary& project) { return as<Dictionary>(project.objectForKey("FILESTABLE")); }

// The names of a group of "FILESTABLE"; entries that are no texts are left out.
std::vector<Ref<String>> groupNames(const Dictionary& project, const String& group)
{
    std::vector<Ref<String>> names;
    // A missing table, a missing group and a group that is no array all give an empty list.
    const Dictionary* table = filesTable(project);
    if (auto* list = table ? as<Array>(table->objectForKey(group)) : nullptr)
        for (const auto& entry : *list)
            if (auto* name = as<String>(entry.get()))
                names.emplace_back(name);
    return names;
}

Ref<String> joinedWithBlanks(const std::vector<Ref<String>>& names)
{
    auto joined = MutableString::string();
    for (const auto& name : names) {
        // The blank goes in front of each name but the first, so the result has none at either end
        // and an empty list gives an empty text.
        if (joined->length() > 0)
            joined->appendUTF8(" ");
        joined->appendString(*name);
    }
    return joined;
}

// Whether the value of a project file key may be filled into a makefile: nil, or a text that
// passes the check.
bool isSafeText(Object* value, bool (*check)(const String&))
{
    if (!value)
        return true;
    auto* text = as<String>(value);
    return text && check(*text);
}

// Stricter than isSafeText about the value itself: one that is no array fails, while an empty
// array passes. One bad entry fails the whole list.
bool isSafeList(Object* value, bool (*check)(const String&))
{
    auto* list = as<Array>(value);
    if (!list)
        return false;
    for (const auto& entry : *list)
        if (!isSafeText(entry.get(), check))
            return false;
    return true;
}

// A failure is logged here; the answer lets convert stop when the main makefile could not be
// written.
bool writeConvertedFile(const String& text, const String& path)
{
    if (writeToFILE(text, path, true))
        return true;
    SRLog("Could not write %d bytes to %@!", int(text.utf8().size()), &path);
    return false;
}

} // namespace

Apple2GNUConverter::~Apple2GNUConverter() = default;

// Answers nil when the set-up fails, so a converter handed out has passed the checks and has its
// fields filled.
Ref<Apple2GNUConverter> Apple2GNUConverter::withDirectory(const String& folder, const String* tag)
{
    auto converter = make<Apple2GNUConverter>();
    return converter->initWithDirectory(folder, tag) ? converter : nullptr;
}

bool Apple2GNUConverter::initWithDirectory(const String& folder, const String* tag)
{
    auto path = projectFilePathInFolder(folder);
    if (!path)
        return false;
    auto text = c_stringWithContentsOfFile(*path);
    if (!text)
        return false;
    try {
        // Text that does not parse throws, and a property list that is no dictionary fails the
        // cast. Both leave pbdic_ null and are reported together below.
        pbdic_ = as<Dictionary>(PropertyList::propertyListFromString(*text).get());
    } catch (const Exception&) {
        pbdic_ = nullptr;
    }
    if (!pbdic_) {
        SRLog("%@ is not a property list", path.get());
        return false;
    }
    // Set before the check, because firstUnsafeKey looks at the tag too.
    tag_ = tag ? String::withCharacters(tag->characters()) : nullptr;
    if (auto key = firstUnsafeKey()) {
        SRLog("%@ is not converted: the value of %@ may not go into a makefile", path.get(), key.get());
        return false;
    }
    // Comes last: it dereferences pbdic_ and copies values that must have been checked by then.
    extractFields();
    return true;
}

// Answers the name of the first key whose value fails its check, for the log, or nil when all
// pass. One failure refuses the whole project, so a value newly used in a template needs a check
// here as well.
Ref<String> Apple2GNUConverter::firstUnsafeKey() const
{
    for (const char* key : {"PROJECTNAME", "PROJECTTYPE", "NEXTSTEP_MAINNIB", "PRINCIPAL_CLASS"}) {
        Object* value = pbdic_->objectForKey(key);
        if (auto* type = as<String>(value); type && type->isEqualToASCII("Loadable Bundle"))
            continue;
        if (!isSafeText(value, &isMakefileName))
            return String::withUTF8(key);
    }
    // Flags and folders are held to the check for flag text instead of the one for names.
    for (const char* key : {"NEXTSTEP_COMPILEROPTIONS", "NEXTSTEP_LINKEROPTIONS", "NEXTSTEP_BUILDDIR", "NEXTSTEP_INSTALLDIR"})
        if (!isSafeText(pbdic_->objectForKey(key), &isMakefileFlagText))
            return String::withUTF8(key);
    if (tag_ && !isMakefileName(*tag_))
        return "tag"_s;
    // A missing table is accepted, but one of another type is refused, as the loop below could not
    // look into it.
    Object* table = pbdic_->objectForKey("FILESTABLE");
    if (table && !as<Dictionary>(table))
        return "FILESTABLE"_s;
    // Each group in the table is checked, including those extractFields does not read. Search
    // folders count as flag text, frameworks have a check of their own, and the rest, language
    // groups among them, must be file paths.
    if (auto* groups = as<Dictionary>(table))
        for (const auto& [key, value] : *groups) {
            auto* group = as<String>(key.get());
            bool searchFolders = group && group->isEqualToASCII("FRAMEWORKSEARCH");
            bool frameworks = group && group->isEqualToASCII("FRAMEWORKS");
            if (!isSafeList(value.get(), searchFolders ? &isMakefileFlagText : frameworks ? &isFrameworkFileName : &isMakefileFilePath))
                return String::format("FILESTABLE.%@", key.get());
        }
    return nullptr;
}

void Apple2GNUConverter::extractFields()
{
    const Dictionary& pb = *pbdic_;
    projectName_ = converterText(pb, "PROJECTNAME");
    projectType_ = converterText(pb, "PROJECTTYPE");
    // The type is also the name of the template to look for, so such a project uses the templates
    // called "Bundle".
    if (projectType_ && projectType_->isEqualToASCII("Loadable Bundle"))
        projectType_ = "Bundle"_s;
    mainNib_ = converterText(pb, "NEXTSTEP_MAINNIB");
    compilerFlags_ = converterText(pb, "NEXTSTEP_COMPILEROPTIONS");
    linkerFlags_ = converterText(pb, "NEXTSTEP_LINKEROPTIONS");
    buildDir_ = converterText(pb, "NEXTSTEP_BUILDDIR");
    // Only a missing build folder gets the default: a project named Demo builds in "/Build/Demo".
    if (!buildDir_)
        buildDir_ = String::format("/Build/%@", projectName_.get());
    principalClass_ = converterText(pb, "PRINCIPAL_CLASS");

    auto linked = groupNames(pb, *"OTHER_LINKED"_s);
    std::vector<Ref<String>> mfiles = groupNames(pb, *"CLASSES"_s);
    std::vector<Ref<String>> cfiles;
    // Linked files are sorted by suffix and others are dropped. With A.m in CLASSES and main.m,
    // b.c and c.o in OTHER_LINKED, the Objective-C files are "A.m main.m" and the C files "b.c".
    for (const auto& name : linked) {
        if (name->hasSuffix(*".m"_s))
            mfiles.push_back(name);
        else if (name->hasSuffix(*".c"_s))
            cfiles.push_back(name);
    }
    mfiles_ = joinedWithBlanks(mfiles);
    cfiles_ = joinedWithBlanks(cfiles);
    hfiles_ = joinedWithBlanks(groupNames(pb, *"H_FILES"_s));
    std::vector<Ref<String>> resources;
    for (const char* group : {"OTHER_RESOURCES", "IMAGES", "INTERFACES"})
        for (auto& name : groupNames(pb, *String::withUTF8(group)))
            resources.push_back(std::move(name));
    resourcesfiles_ = joinedWithBlanks(resources);
    auto frameworks = groupNames(pb, *"FRAMEWORKS"_s);
    // Each blank in the joined text becomes a new flag: "A.framework B.framework" gives
    // "-framework A.framework -framework B.framework". An empty list is handled apart, or a flag
    // without a name would remain.
    frameworks_ = frameworks.empty() ? ""_s : String::format("-framework %@", joinedWithBlanks(frameworks)->stringByReplacingOccurrencesOfString(*" "_s, *" -framework "_s).get());

    languages_ = languagesOfProjectDictionary(pb);
    auto localized = MutableArray::array();
    for (const auto& language : *languages_)
        for (const auto& name : groupNames(pb, *String::format("%@_OTHER_RESOURCES", language.get())))
            if (!localized->containsObject(name.get()))
                localized->addObject(name.get());
    localizedResources_ = localized;
}

bool Apple2GNUConverter::isApplicationProjectType() const { return projectType_ && projectType_->isEqualToASCII("Application"); }

// The names compared here are the contract with the templates: renaming one leaves its placeholder
// without a value. A name not listed answers nil.
Ref<Object> Apple2GNUConverter::ownValueForKey(const String& key)
{
    std::string name = key.utf8();
    if (name == "projectName")
        return projectName_;
    // Upper case is for the template text only; resourcePathForExtension uses the type as it is
    // spelled in the field.
    if (name == "projectType")
        return projectType_ ? projectType_->uppercaseString() : nullptr;
    // "Main" becomes "Main.nib", while an empty name answers nil instead of a bare ".nib".
    if (name == "mainNib")
        return mainNib_ && mainNib_->length() > 0 ? String::format("%@.nib", mainNib_.get()) : nullptr;
    if (name == "objcfiles")
        return mfiles_;
    if (name == "cfiles")
        return cfiles_;
    if (name == "hfiles")
        return hfiles_;
    if (name == "libraries") {
        // The suffix has to go last. "-framework Foundation.framework -framework AppKit.framework"
        // becomes "-lFoundation.framework -lAppKit.framework", then ".framework
        // -lgnustep-gui.framework", and the last step leaves " -lgnustep-gui".
        auto libraries = frameworks_->stringByReplacingOccurrencesOfString(*"-framework "_s, *"-l"_s)
                             ->stringByReplacingOccurrencesOfString(*"-lAppKit"_s, *"-lgnustep-gui"_s)
                             ->stringByReplacingOccurrencesOfString(*"-lFoundation"_s, *""_s);
        return libraries->stringByReplacingOccurrencesOfString(*".framework"_s, *""_s);
    }
    if (name == "architecture") {
        auto architecture = as<String>(UserDefaults::standardUserDefaults().objectForKey(*"architecture"_s));
        // A setting is checked like a flag: it goes into the makefile as it stands.
        if (architecture && architecture->length() > 0 && isMakefileFlagText(*architecture))
            return architecture;
        // Used when the setting is missing, empty, no text or refused by the check.
        return "32"_s;
    }
    // Foundation is taken out while it still has its suffix; with the suffixes removed first, this
    // pattern would no longer match. Foundation and AppKit together leave " -framework AppKit".
    if (name == "frameworks")
        return frameworks_->stringByReplacingOccurrencesOfString(*"-framework Foundation.framework"_s, *""_s)
            ->stringByReplacingOccurrencesOfString(*".framework"_s, *""_s);
    if (name == "resourcesfiles")
        return resourcesfiles_;
    if (name == "localizedresourcesfiles")
        return localizedResources_->componentsJoinedByString(*" "_s);
    if (name == "languages")
        return languages_->componentsJoinedByString(*" "_s);
    if (name == "extractBuildDir")
        return buildDir_;
    if (name == "principalClass")
        return principalClass_;
    // Missing flags answer an empty text, not nil, and so do the linker flags below.
    if (name == "compilerFlags")
        return compilerFlags_ ? compilerFlags_ : ""_s;
    if (name == "linkerFlags")
        return linkerFlags_ ? linkerFlags_ : ""_s;
    return nullptr;
}

Ref<String> Apple2GNUConverter::resourcePathForExtension(const String& kind) const
{
    if (!projectType_)
        return nullptr;
    // Type "Application" with tag "x" looks for a template named "Application_x", the kind being
    // its extension. If that is not found, the plain type is tried in the project's own resources,
    // so a tag needs templates only where it differs.
    auto name = tag_ ? String::format("%@_%@", projectType_.get(), tag_.get()) : projectType_;
    if (auto path = pathForResource(*name, &kind))
        return path;
    auto own = projectResourcesBundle(Projekta::projectKey());
    return own ? own->pathForResource(*projectType_, &kind) : nullptr;
}

// Nil when there is no template of this kind or it cannot be read; convert then leaves that file
// out.
Ref<String> Apple2GNUConverter::filledTemplate(const String& kind) const
{
    auto path = resourcePathForExtension(kind);
    auto text = path ? c_stringWithContentsOfFile(*path) : nullptr;
    if (!text)
        return nullptr;
    // The cast is needed because the filling takes an object that is not const; ownValueForKey
    // itself only reads the fields.
    return stringAfterFillingPlaceHoldersFromObject(*text, const_cast<Apple2GNUConverter*>(this), PlainTextDocumentFormat);
}

void Apple2GNUConverter::convert(const String& folder, bool overwrite) const
{
    std::printf("Converting %s... overwrite %d \n", folder.utf8().c_str(), int(overwrite));
    std::fflush(stdout);
    // The makefile and the preamble are written anew whatever overwrite says. A makefile that
    // cannot be written ends the conversion, as the other files are of no use without it.
    if (auto makefile = filledTemplate(*"makefile"_s))
        if (!writeConvertedFile(*makefile, *folder.stringByAppendingPathComponent(*"GNUmakefile"_s)))
            return;
    if (auto preamble = filledTemplate(*"preamble"_s))
        writeConvertedFile(*preamble, *folder.stringByAppendingPathComponent(*"GNUmakefile.preamble"_s));
    // For files a user may have edited: one that exists is replaced only when overwrite is set.
    auto writeUnlessKept = [&](const String& text, const char* name) {
        auto path = folder.stringByAppendingPathComponent(*String::withUTF8(name));
        if (overwrite || !FileManager::defaultManager().fileExistsAtPath(*path))
            writeConvertedFile(text, *path);
    };
    // One template supplies all three postambles, and each is kept or written on its own.
    if (auto postamble = filledTemplate(*"postamble"_s))
        for (const char* name : {"GNUmakefile_Apple.postamble", "GNUmakefile_GNUstep.postamble", "GNUmakefile.postamble"})
            writeUnlessKept(*postamble, name);
    if (auto install = filledTemplate(*"install"_s))
        writeUnlessKept(*install, "install");
}

void Apple2GNUConverter::convertDirectoy(const String& folder, const String* tag, bool overwrite)
{
    auto converter = withDirectory(folder, tag);
    // Also reached when the project file was found but is no property list or has a refused value;
    // the more exact reason has then been logged already.
    if (!converter) {
        SRLog("Nothing converted in %@: no readable project file", &folder);
        return;
    }
    converter->convert(folder, overwrite);
}

void Apple2GNUConverter::convertTreeAtPath(const String& path, const String* tag, bool overwrite)
{
    namespace fs = std::filesystem;
    // Only real folders are entered: a link to a folder is passed over, so a loop of links ends.
    if (auto names = FileManager::defaultManager().contentsOfDirectoryAtPath(path))
        for (const auto& name : *names) {
            auto child = path.stringByAppendingPathComponent(*static_cast<String*>(name.get()));
            // With an error code the status call does not throw, and an entry that cannot be
            // examined counts as no folder and is skipped.
            std::error_code error;
            if (fs::is_directory(fs::symlink_status(child->utf8(), error)))
                convertTreeAtPath(*child, tag, overwrite);
        }
    // Runs after the subfolders, so inner projects are converted before the one around them. The
    // test keeps folders without a project file from being logged as failures.
    if (projectFilePathInFolder(path))
        convertDirectoy(path, tag, overwrite);
}

// Passes no tag, so the templates are looked up by the project type alone.
void Apple2GNUConverter::convertCurrentDirectoy() { convertDirectoy(*FileManager::defaultManager().currentDirectoryPath(), nullptr); }
