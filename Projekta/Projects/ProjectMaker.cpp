/*
 * Holds a code project in memory as lists of file names plus name, type and path, and writes its
 * files. Creating and listing are separate steps: the create methods write a new file into the
 * project folder but do not list it, while addClassWithName and its siblings list a name only if
 * its file is already there. Paths are built from path_, so it has to be set before either. The
 * build settings live in the project's own inspector, and the window state is kept apart from the
 * project, in the home folder.
 */
#include "Projekta/Projects/ProjectMaker.h"

#include "Projekta/Projects/ProjectInspector.h"
#include "Projekta/Projects/ProjectNames.h"
#include "Projekta/Projects/Projekta.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(ProjectMaker, Object,
    c.method("createClassWithName:", &ProjectMaker::createClassWithName);
    c.method("createHeaderWithName:", &ProjectMaker::createHeaderWithName);
    c.method("createSmibWithName:", &ProjectMaker::createSmibWithName);
    c.method("saveProjectFile", &ProjectMaker::saveProjectFile);
    c.method("writeMakefile", &ProjectMaker::writeMakefile););

namespace {

// The folder of saved window states in the home folder; nil when it is no folder and cannot be made.
Ref<String> projectBuilderFolder()
{
    auto folder = FileManager::defaultManager().homeDirectory()->stringByAppendingPathComponent(*".projectBuilder"_s);
    bool isFolder = false;
    if (FileManager::defaultManager().fileExistsAtPath(*folder, &isFolder))
        return isFolder ? folder : nullptr;
    return FileManager::defaultManager().createDirectoryAtPath(*folder, false) ? folder : nullptr;
}

// Stores a copy, so a later change to the caller's string does not reach the list. Names stay in
// the order they were added, unlike those from addFileWithName, which sorts.
void addUnlessPresent(MutableArray& list, const String& name)
{
    if (!list.containsObject(&name))
        list.addObject(String::withCharacters(name.characters()).get());
}

} // namespace

ProjectMaker::ProjectMaker()
    : classes_(MutableArray::array())
    , headers_(MutableArray::array())
    , frameworks_(MutableArray::array())
    , interfaces_(MutableArray::array())
    , images_(MutableArray::array())
    , otherResources_(MutableArray::array())
    , otherSources_(MutableArray::array())
    , otherLinked_(MutableArray::array())
    , inspector_(make<ProjectInspector>())
{
    // The inspector is made with the project, so settings can be kept in it although its panel was
    // never opened. This is the list's starting value.
    inspector_->setFrameworkSearchPathArray(Array::withObjects({"/Library/Frameworks"_s}).get());
}

ProjectMaker::~ProjectMaker() = default;

Ref<ProjectMaker> ProjectMaker::withPath(const String& path, bool loadPB)
{
    auto project = make<ProjectMaker>();
    project->setPath(path);
    // Without loadPB no project file is read: the project has its path and the constructor's
    // defaults.
    if (loadPB)
        project->initializeProjectFromDirectory(path);
    return project;
}

void ProjectMaker::setPath(const String& path) { path_ = String::withCharacters(path.characters()); }

void ProjectMaker::setName(const String* name) { name_ = name ? String::withCharacters(name->characters()) : nullptr; }

void ProjectMaker::setType(const String* type) { type_ = type ? String::withCharacters(type->characters()) : nullptr; }

Ref<String> ProjectMaker::type() const { return type_ ? String::withCharacters(type_->characters()) : nullptr; }

Ref<String> ProjectMaker::projectFileName() const
{
    // With no path, or one whose last part is "README", there is no file to save. Otherwise
    // "/a/Calc" gives "/a/Calc/PB.sproject", also in a folder that holds the older "PB.project";
    // once written, the newer file is the one projectFilePathInFolder picks.
    if (!path_ || path_->lastPathComponent()->isEqualToASCII("README"))
        return nullptr;
    return path_->stringByAppendingPathComponent(*"PB.sproject"_s);
}

Ref<String> ProjectMaker::projectFilePath(const String& fileName) const
{
    return path_ ? path_->stringByAppendingPathComponent(fileName) : nullptr;
}

bool ProjectMaker::saveProjectFile()
{
    // Both failures answer false, but only a failed write is reported to the user; a project
    // without a file name just declines.
    auto fileName = projectFileName();
    if (!fileName)
        return false;
    if (writeProjectFile(*fileName))
        return true;
    Projekta::reportError(16, *fileName);
    return false;
}

Ref<Object> ProjectMaker::ownValueForKey(const String& key)
{
    return key.isEqualToASCII("projectName") ? Ref<Object>(name_) : nullptr;
}

bool ProjectMaker::createFile(const String* fileName, const String& templateText)
{
    // The code below dereferences fileName, so it depends on isPlainFileName refusing null. A
    // missing path takes this branch too and is logged with the same text.
    if (!isPlainFileName(fileName) || !path_) {
        SRLog("%@ is no plain file name: no file is created", fileName);
        if (fileName)
            Projekta::reportError(16, *fileName);
        return false;
    }
    auto target = projectFilePath(*fileName);
    // An existing file is never overwritten; this refusal is logged but not reported as an error.
    if (FileManager::defaultManager().fileExistsAtPath(*target)) {
        SRLog("%@ already exists!", target.get());
        return false;
    }
    // "Calc.m" leaves "Calc" here. It is set before the fill because the template takes its values
    // from this object.
    nameOfClassToBeAdded_ = fileName->stringByDeletingPathExtension();
    auto text = stringAfterFillingPlaceHoldersFromObject(templateText, this, PlainTextDocumentFormat);
    if (!text->writeToFile(*target, true, StringEncoding::UTF8)) {
        SRLog("Failed to write to %@", target.get());
        Projekta::reportError(16, *fileName);
        return false;
    }
    return true;
}

bool ProjectMaker::saveProjectDimensionsToFile(const String* name)
{
    if (!isPlainFileName(name))
        return false;
    auto folder = projectBuilderFolder();
    if (!folder)
        return false;
    // Having no window state counts as success, and a file saved earlier stays as it is.
    auto session = sessionDictionary();
    if (!session)
        return true;
    // The file is named by the given name alone, so projects saved under the same name share one
    // file.
    return PropertyList::openStepText(session.get())->writeToFile(*folder->stringByAppendingPathComponent(*name), true, StringEncoding::UTF8);
}

bool ProjectMaker::loadProjectDimensionsFromFile(const String* name)
{
    // A refused name, a missing folder and an unreadable file all end as nil data. Even a load can
    // create the folder, since projectBuilderFolder makes it when absent.
    auto folder = isPlainFileName(name) ? projectBuilderFolder() : nullptr;
    auto data = folder ? FileManager::defaultManager().contentsAtPath(*folder->stringByAppendingPathComponent(*name)) : nullptr;
    if (!data)
        return false;
    Ref<Dictionary> session;
    // Malformed text raises an exception, and well-formed text may hold something other than a
    // dictionary. Both answer false before setSessionDictionary, so a broken file leaves the
    // current window state alone.
    try {
        session = as<Dictionary>(PropertyList::propertyListFromData(*data).get());
    } catch (const Exception&) {
        return false;
    }
    if (!session)
        return false;
    setSessionDictionary(session.get());
    return true;
}

void ProjectMaker::addOtherResource(const String& name) { addUnlessPresent(*otherResources_, name); }

void ProjectMaker::addImage(const String& name) { addUnlessPresent(*images_, name); }

void ProjectMaker::addInterface(const String& name) { addUnlessPresent(*interfaces_, name); }

void ProjectMaker::addLocalizedResource(const String& name, const String* language)
{
    if (!language)
        return;
    // The dictionary is made for the first localized resource; until something sets it, it is nil
    // rather than empty.
    if (!localizedResources_)
        localizedResources_ = MutableDictionary::dictionary();
    auto* list = as<MutableArray>(localizedResources_->objectForKey(*language));
    if (!list) {
        auto made = MutableArray::array();
        // The dictionary takes the new list before made goes out of scope, so the plain pointer in
        // list stays valid for the add below.
        localizedResources_->setObjectForKey(made.get(), *language);
        list = made.get();
    }
    addUnlessPresent(*list, name);
}

// Takes the name without its extension: "AppKit" is listed as "AppKit.framework". Unlike the other
// add methods it saves the project file at once, even if the framework was already listed, and it
// drops the result, so a failed save still leaves the framework in the list.
void ProjectMaker::addFramework(const String& name)
{
    addUnlessPresent(*frameworks_, *String::format("%@.framework", &name));
    saveProjectFile();
}

// Builds a new array on each call, group by group with classes first. Images, frameworks and
// localized resources are not part of it.
Ref<Array> ProjectMaker::projectFiles() const
{
    auto files = MutableArray::array();
    for (const MutableArray* group : {classes_.get(), headers_.get(), interfaces_.get(), otherResources_.get(), otherSources_.get(), otherLinked_.get()})
        files->addObjectsFromArray(*group);
    return files;
}

// Takes the bare name, so "Calc" with ".m" looks for "Calc.m" in the project folder. The result
// tells whether the file is listed afterwards: a name already present answers true, a file that
// does not exist answers false and leaves the group unchanged.
bool ProjectMaker::addFileWithName(const String* name, const char* extension, MutableArray& group)
{
    if (!isPlainFileName(name))
        return false;
    auto fileName = name->stringByAppendingString(*String::withUTF8(extension));
    if (!FileManager::defaultManager().fileExistsAtPath(*projectFilePath(*fileName))) {
        // The group is recognised by its address; a missing header or form is refused without a
        // log line.
        if (&group == classes_.get())
            SRLog("Warning: File %@ not found!", fileName.get());
        return false;
    }
    if (group.containsObject(fileName.get()))
        return true;
    group.addObject(fileName.get());
    // Sorting after each addition keeps the group in the order of String::compare, wherever the
    // new name belongs.
    group.sortUsingComparator([](Object* left, Object* right) { return static_cast<String*>(left)->compare(*static_cast<String*>(right)); });
    return true;
}

bool ProjectMaker::addClassWithName(const String* name) { return addFileWithName(name, ".m", *classes_); }

bool ProjectMaker::addHeaderWithName(const String* name) { return addFileWithName(name, ".h", *headers_); }

bool ProjectMaker::addSmibWithName(const String* name) { return addFileWithName(name, ".smib", *interfaces_); }

namespace {

// Answers nil when the template is not found, and the create methods then answer false without
// touching the project folder.
Ref<String> projectTemplateText(const char* name)
{
    Projekta::initialize_Projekta();
    auto path = pathForResource(*String::withUTF8(name), &*"template"_s, Projekta::projectKey());
    return path ? String::withContentsOfFile(*path, StringEncoding::UTF8) : nullptr;
}

} // namespace

bool ProjectMaker::createClassWithName(const String* name)
{
    // The empty name has to be caught here, because with the extension added it would reach
    // createFile as ".m".
    if (!name || name->length() == 0)
        return false;
    auto text = projectTemplateText("mfile");
    return text && createFile(name->stringByAppendingString(*".m"_s).get(), *text);
}

bool ProjectMaker::createHeaderWithName(const String* name)
{
    if (!name || name->length() == 0)
        return false;
    auto text = projectTemplateText("hfile");
    return text && createFile(name->stringByAppendingString(*".h"_s).get(), *text);
}

bool ProjectMaker::createSmibWithName(const String* name)
{
    if (!name || name->length() == 0)
        return false;
    // A new form starts as an empty pair of braces, so no template resource is needed.
    return createFile(name->stringByAppendingString(*".smib"_s).get(), *"{}"_s);
}

// Only builds the path; the file need not exist, and the answer is nil while the project has no
// path.
Ref<String> ProjectMaker::pathForClassNamed(const String& name) const { return projectFilePath(*name.stringByAppendingString(*".m"_s)); }

Ref<String> ProjectMaker::pathForHeaderNamed(const String& name) const { return projectFilePath(*name.stringByAppendingString(*".h"_s)); }
