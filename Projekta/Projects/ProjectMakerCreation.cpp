/*
 * Turns a chosen type and the folder path already set into a project on disk.
 * createProjectOfType() takes one of two ways: some types start as a copy of a template folder,
 * whose marked names and texts are replaced and whose project file is then read into the object;
 * the others start as a bare folder, with a main.m when a template text for it is found. Both ways
 * must leave name_ set, because the build directory and the closing save come after them.
 */
#include "Projekta/Projects/ProjectMaker.h"

#include "Projekta/Projects/ProjectFileFormat.h"
#include "Projekta/Projects/ProjectInspector.h"
#include "Projekta/Projects/ProjectNames.h"
#include "Projekta/Projects/Projekta.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Strings/CompatibilityExtension.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"

#include <utility>
#include <vector>

namespace {

const char* const projectNameMarker = "_project_name_";

// Decides between the two ways of createProjectOfType(): a type listed here needs a resource
// folder of exactly the same name to copy.
bool isFolderMadeType(const String& type)
{
    for (const char* name : {"ObjectClient", "ApplicationClient", "ObjectTool", "FreeLabControl", "ZidivOruDovuvod", "ATMega8", "ATMega328", "Application"})
        if (type.isEqualToASCII(name))
            return true;
    return false;
}

// The main file's template of a new tool or framework: the user default's text when set, else the
// library's template resource.
Ref<String> mainTemplateText(const char* defaultKey, const char* resource)
{
    // A default that is not a string is passed over, and the resource is used instead.
    if (auto text = as<String>(UserDefaults::standardUserDefaults().objectForKey(*String::withUTF8(defaultKey))))
        return text;
    auto path = pathForResource(*String::withUTF8(resource), &*"template"_s, Projekta::projectKey());
    return path ? c_stringWithContentsOfFile(*path) : nullptr;
}

} // namespace

const Array& ProjectMaker::projectTemplatesArray()
{
    static const Ref<Array> types = Array::withObjects({"ApplicationClient"_s, "ObjectClient"_s, "Application"_s, "ObjectTool"_s,
        "FreeLabControl"_s, "ZidivOruDovuvod"_s, "Tool"_s, "Bundle"_s, "Framework"_s, "ATMega8"_s, "ATMega328"_s, "ATMega2560"_s});
    return *types;
}

Ref<Array> ProjectMaker::sprojectTemplates()
{
    Projekta::initialize_Projekta();
    return templateNamesBesideMarker(pathForResource(*"Tool"_s, &*"sprojecttemp"_s).get());
}

Ref<Array> ProjectMaker::templateNamesBesideMarker(const String* markerPath)
{
    // For the marker "/T/Tool.sprojecttemp" the walk starts at "/T", and an entry
    // "Extra/Game.sprojecttemp" gives "Game". The folder is dropped, so equal names in two folders
    // appear twice.
    if (!markerPath)
        return nullptr;
    auto names = MutableArray::array();
    forEachEntryBelow(*markerPath->stringByDeletingLastPathComponent(), [&names](const String& entry, ProjectEntryKind) {
        if (entry.hasSuffix(*".sprojecttemp"_s))
            names->addObject(entry.lastPathComponent()->stringByDeletingPathExtension().get());
    });
    return names;
}

bool ProjectMaker::createProjectOfType(const String* type)
{
    if (!type || type->length() == 0 || !path_)
        return false;
    setType(type);
    // The folder's last component becomes the project's name and goes into file names and file
    // texts, so it is checked before anything is created on disk.
    if (!isPlainFileName(path_->lastPathComponent().get())) {
        Projekta::reportError(16, *path_);
        return false;
    }
    if (!(isFolderMadeType(*type_) ? createProjectFromTemplateFolder() : createProjectInNewFolder()))
        return false;
    // This has to follow the branch above: both ways set name_, and reading a template's project
    // file sets a build directory of its own that this one replaces. A folder "/Users/x/Demo"
    // gives "/Build/Demo" unless the project file carries another name.
    inspector_->setBuildDirectory(String::format("/Build/%@", name_.get()).get());
    saveProjectFile();
    return true;
}

bool ProjectMaker::createProjectFromTemplateFolder()
{
    Projekta::initialize_Projekta();
    auto folder = pathForResource(*type_, &*""_s);
    if (!folder || !FileManager::defaultManager().copyItemAtPath(*folder, *path_)) {
        Application::beep();
        return false;
    }
    // fillTemplateFolder() puts name_ in place of the marker, so the name must be set before it
    // runs.
    setName(path_->lastPathComponent().get());
    fillTemplateFolder();
    setName(path_->lastPathComponent().get());
    // Takes the file lists, type and flags of the copied project file into this object; without it
    // the save in createProjectOfType() would write the lists as they were before the copy.
    initializeProjectFromDirectory(*path_);
    return true;
}

void ProjectMaker::fillTemplateFolder()
{
    auto marker = String::withUTF8(projectNameMarker);
    // The entries are collected before the first rename, so the walk never runs over a tree that
    // is changing under it.
    std::vector<std::pair<Ref<String>, ProjectEntryKind>> entries;
    forEachEntryBelow(*path_, [&entries](const String& entry, ProjectEntryKind kind) { entries.emplace_back(Ref<String>(const_cast<String*>(&entry)), kind); });
    // A folder comes before what it holds and is renamed first, so an entry lies below the renamed
    // folders of its parents.
    for (const auto& [entry, kind] : entries) {
        // With the name "Demo", the entry "_project_name_.app/_project_name_.m" has the renamed
        // parent "Demo.app"; it is found at "Demo.app/_project_name_.m" and moved to
        // "Demo.app/Demo.m".
        auto renamedParent = entry->stringByDeletingLastPathComponent()->stringByReplacingOccurrencesOfString(*marker, *name_);
        auto current = path_->stringByAppendingPathComponent(*renamedParent)->stringByAppendingPathComponent(*entry->lastPathComponent());
        if (kind == ProjectEntryKind::RegularFile) {
            if (auto text = c_stringWithContentsOfFile(*current)) {
                auto filled = stringAfterFillingPlaceHoldersFromObject(*text, this, PlainTextDocumentFormat)
                                  ->stringByReplacingOccurrencesOfString(*marker, *name_);
                // A file is written back only when filling changed its text. A failure is
                // reported, and the loop goes on with the remaining entries.
                if (!filled->isEqualToString(text.get()) && !writeToFILE(*filled, *current, true))
                    Projekta::reportError(21, *current);
            }
        }
        if (entry->rangeOfString(*marker).length == 0)
            continue;
        auto target = path_->stringByAppendingPathComponent(*entry->stringByReplacingOccurrencesOfString(*marker, *name_));
        if (!FileManager::defaultManager().moveItemAtPath(*current, *target))
            SRLog("Move to %@ failed!", target.get());
    }
}

bool ProjectMaker::createProjectInNewFolder()
{
    bool isFolder = false;
    // A folder that already exists is accepted; only a path that can be neither created nor used
    // as a folder ends the work.
    if (!FileManager::defaultManager().createDirectoryAtPath(*path_, false)
        && !(FileManager::defaultManager().fileExistsAtPath(*path_, &isFolder) && isFolder)) {
        Projekta::reportError(16, *path_);
        return false;
    }
    saveProjectFile();
    Ref<String> mainTemplate;
    if (type_->isEqualToASCII("Tool"))
        mainTemplate = mainTemplateText("tool_main_template_file", "toolMain");
    else if (type_->isEqualToASCII("Framework"))
        mainTemplate = mainTemplateText("framework_main_template_file", "frameworkMain");
    else if (type_->isEqualToASCII("Bundle"))
        inspector_->setInstallationDirectory(&*"/Library/Bundles"_s);
    else
        SRLog("[ProjectController createProjectWithType:] Project type %@ unkown!", type_.get());
    setName(path_->lastPathComponent().get());
    // Without a template text the project is still made, just without main.m. That holds for a
    // bundle and for a type with no case above.
    if (mainTemplate) {
        if (!createFile(&*"main.m"_s, *mainTemplate))
            return false;
        // The entry is only in memory here and reaches the project file with the save at the end
        // of createProjectOfType().
        otherLinked_->addObject("main.m"_s.get());
    }
    return true;
}
