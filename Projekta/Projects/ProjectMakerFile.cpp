/*
 * Moves a project between the object's members, the property list in its project file and the text
 * of a makefile. Reading goes from the folder through the parsed dictionary into the lists and the
 * inspector; writing builds the same dictionary anew, puts it in the file and then offers the text
 * to the database row. The keys in readProjectDictionary() and projectDictionary() have to stay in
 * step, since a key known to one side only is lost on the next read and save. The makefile text is
 * filled from the same lists and settings.
 */
#include "Projekta/Projects/ProjectMaker.h"

#include "Projekta/Projects/Apple2GNUConverter.h"
#include "Projekta/Projects/ProjectFileFormat.h"
#include "Projekta/Projects/ProjectInspector.h"
#include "Projekta/Projects/ProjectNames.h"
#include "Projekta/Projects/Projekta.h"

#include "Appterra/Desktop/Windows/FBApplicationEditingContext.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Strings/CompatibilityExtension.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/String.h"

namespace {

// Sorts a copy, so the array handed over keeps its order. A pair with an entry that is not a
// string counts as equal.
Ref<MutableArray> sortedNames(const Array& names)
{
    auto sorted = MutableArray::withArray(names);
    sorted->sortUsingComparator([](Object* left, Object* right) {
        auto* a = as<String>(left);
        auto* b = as<String>(right);
        return a && b ? a->compare(*b) : ComparisonResult::Same;
    });
    return sorted;
}

// Leaves the key out for a nil value; readProjectDictionary() then finds nil for it again.
void setUnlessNil(MutableDictionary& dictionary, const char* key, Object* value)
{
    if (value)
        dictionary.setObjectForKey(value, key);
}

Ref<String> nonEmpty(Ref<String> text) { return text && text->length() > 0 ? text : nullptr; }

} // namespace

bool ProjectMaker::initializeProjectFromDirectory(const String& folder)
{
    bool isFolder = false;
    // A path where nothing exists yet is no error: nothing is read, the members stay as they are,
    // and the answer is true.
    if (!FileManager::defaultManager().fileExistsAtPath(folder, &isFolder))
        return true;
    if (!isFolder) {
        Projekta::reportError(17, folder);
        return false;
    }
    auto file = projectFilePathInFolder(folder);
    if (!file) {
        SRLog("No project file in %@", &folder);
        return false;
    }
    auto text = c_stringWithContentsOfFile(*file);
    // The marker is replaced in the whole text before parsing, so file lists are covered as well:
    // with name_ "Demo", an entry "_project_name_.m" is read as "Demo.m". Without a name the
    // marker stays in the lists, and the check of PROJECTNAME below falls back to the folder's
    // name.
    if (text && name_)
        text = text->stringByReplacingOccurrencesOfString(*"_project_name_"_s, *name_);
    Ref<Dictionary> project;
    try {
        project = text ? as<Dictionary>(PropertyList::propertyListFromString(*text).get()) : nullptr;
    } catch (const Exception&) {
    }
    // An unreadable file, a text that does not parse and a property list that is no dictionary all
    // arrive here as nil, because the parser's exception is caught above.
    if (!project) {
        Projekta::reportError(23, folder);
        return false;
    }
    readProjectDictionary(*project);
    auto* projectName = as<String>(project->objectForKey("PROJECTNAME"));
    if (projectName && !projectName->isEqualToASCII("_project_name_") && !isPlainFileName(projectName))
        SRLog("The project name %@ of %@ is no plain file name: the folder's name is taken", projectName, file.get());
    // The project's own path_ goes before the folder argument as the source of the name. A
    // PROJECTNAME of "a/b" is refused for its slash, so a project at "/Work/Demo" is named "Demo".
    if (!projectName || projectName->isEqualToASCII("_project_name_") || !isPlainFileName(projectName))
        setName(path_ ? path_->lastPathComponent().get() : folder.lastPathComponent().get());
    else
        setName(projectName);
    // The dimensions are looked up under the project's name, so this follows setName(). Finding
    // neither set does not make the read fail.
    if (!loadProjectDimensionsFromFile(name_.get()))
        loadProjectDimensionsFromFile(&*"default"_s);
    return true;
}

void ProjectMaker::readProjectDictionary(const Dictionary& project)
{
    const auto* groups = as<Dictionary>(project.objectForKey("FILESTABLE"));
    // Answers nil for a missing group or one that is no array, and for every group when FILESTABLE
    // is absent. The callers below then keep the list they have.
    auto group = [groups](const char* key) { return groups ? as<Array>(groups->objectForKey(key)) : nullptr; };
    if (!localizedResources_)
        localizedResources_ = MutableDictionary::dictionary();
    // Languages of an earlier read must not survive into this project. The language "German" is
    // looked up as "German_OTHER_RESOURCES", and a language without such a list gets no entry.
    localizedResources_->removeAllObjects();
    auto languages = languagesOfProjectDictionary(project);
    for (const auto& language : *languages)
        if (auto* list = group(String::format("%@_OTHER_RESOURCES", language.get())->utf8().c_str()))
            localizedResources_->setObjectForKey(MutableArray::withArray(*list).get(), *language);
    // The table holds the addresses of the members because each list found is replaced by a new
    // array. A reference taken earlier through an accessor such as classFileNames() does not
    // follow, so it must be fetched again after a read.
    std::pair<const char*, Ref<MutableArray>*> lists[] = {{"CLASSES", &classes_}, {"H_FILES", &headers_}, {"OTHER_SOURCES", &otherSources_},
        {"INTERFACES", &interfaces_}, {"IMAGES", &images_}, {"OTHER_RESOURCES", &otherResources_}, {"OTHER_LINKED", &otherLinked_}};
    for (auto& [key, list] : lists)
        if (auto* names = group(key))
            *list = sortedNames(*names);
    // Frameworks keep the order of the file, unlike the sorted lists above; makefileContent()
    // writes the linker flags in that order.
    if (auto* names = group("FRAMEWORKS"))
        frameworks_ = MutableArray::withArray(*names);
    if (auto* folders = group("FRAMEWORKSEARCH"))
        inspector_->setFrameworkSearchPathArray(sortedNames(*folders).get());
    // From here on a missing key is handed to the setter as nil, whereas a missing list above
    // leaves the old one in place.
    setType(as<String>(project.objectForKey("PROJECTTYPE")));
    inspector_->setCompilerFlags(as<String>(project.objectForKey("NEXTSTEP_COMPILEROPTIONS")));
    inspector_->setLinkerFlags(as<String>(project.objectForKey("NEXTSTEP_LINKEROPTIONS")));
    inspector_->setBuildDirectory(as<String>(project.objectForKey("NEXTSTEP_BUILDDIR")));
    inspector_->setInstallationDirectory(as<String>(project.objectForKey("NEXTSTEP_INSTALLDIR")));
    inspector_->setPrincipalClass(as<String>(project.objectForKey("PRINCIPAL_CLASS")));
}

Ref<Dictionary> ProjectMaker::projectDictionary() const
{
    auto groups = MutableDictionary::dictionary();
    groups->setObjectForKey(&classFileNames(), "CLASSES");
    groups->setObjectForKey(&headerFileNames(), "H_FILES");
    groups->setObjectForKey(&otherSourceFileNames(), "OTHER_SOURCES");
    groups->setObjectForKey(&interfaceFileNames(), "INTERFACES");
    groups->setObjectForKey(&imageFileNames(), "IMAGES");
    groups->setObjectForKey(&otherResourceFileNames(), "OTHER_RESOURCES");
    groups->setObjectForKey(&frameworks(), "FRAMEWORKS");
    groups->setObjectForKey(inspector_->frameworkSearchPathArray().get(), "FRAMEWORKSEARCH");
    groups->setObjectForKey(&otherLinkedFileNames(), "OTHER_LINKED");
    if (localizedResources_)
        for (const auto& [language, list] : *localizedResources_)
            groups->setObjectForKey(list.get(), *String::format("%@_OTHER_RESOURCES", language.get()));

    auto project = MutableDictionary::dictionary();
    setUnlessNil(*project, "PROJECTTYPE", type_.get());
    setUnlessNil(*project, "PROJECTNAME", name_.get());
    // Empty flags are treated like absent ones, so the file gets no key for them.
    setUnlessNil(*project, "NEXTSTEP_COMPILEROPTIONS", nonEmpty(inspector_->compilerFlags()).get());
    setUnlessNil(*project, "NEXTSTEP_LINKEROPTIONS", nonEmpty(inspector_->linkerFlags()).get());
    setUnlessNil(*project, "NEXTSTEP_BUILDDIR", inspector_->buildDirectory().get());
    setUnlessNil(*project, "NEXTSTEP_INSTALLDIR", inspector_->installationDirectory().get());
    setUnlessNil(*project, "PRINCIPAL_CLASS", inspector_->principalClass().get());
    project->setObjectForKey(groups.get(), "FILESTABLE");
    if (localizedResources_)
        project->setObjectForKey(localizedResources_->allKeys().get(), "LANGUAGES");
    return project;
}

bool ProjectMaker::writeProjectFile(const String& path)
{
    auto text = PropertyList::openStepText(projectDictionary().get());
    if (!writeToFILE(*text, path, true))
        return false;
    // The database copy follows only a successful write, and its outcome does not change the
    // answer: the file on disk decides.
    storeProjectTextInDatabase(*text);
    return true;
}

void ProjectMaker::storeProjectTextInDatabase(const String& text)
{
    try {
        OVEditingContext* context = applicationDelegateEditingContext();
        auto* objectID = as<OVObjectID>(projectID_.get());
        // Without an editing context, or with a project ID that is no object ID, there is no row
        // to update.
        if (!context || !objectID)
            return;
        auto project = context->objectForObjectID(*objectID);
        if (!project)
            return;
        // Another pending change is the person's to save: the project text waits for that save.
        bool onlyChange = !context->hasChanges();
        // The context was asked for changes before this line, because the new value would itself
        // count as one and the save below would never be reached.
        project->takeValueForKey(const_cast<String*>(&text), *"sproject"_s);
        if (!onlyChange) {
            SRLog("The project file of %@ is kept for the next save: the context holds other changes", name_.get());
            return;
        }
        context->saveChanges();
    } catch (const Exception& exception) {
        // The project file is already written at this point, so a database failure is reported and
        // goes no further.
        SRErrorManager::reportException(exception);
    }
}

Ref<String> ProjectMaker::makefileContent() const
{
    Projekta::initialize_Projekta();
    auto path = pathForResource(*"Makefile"_s, &*"template"_s, Projekta::projectKey());
    auto text = path ? c_stringWithContentsOfFile(*path) : nullptr;
    if (!text)
        return nullptr;
    struct Kind {
        const char* type;
        const char* nameCommand;
        const char* makefile;
    };
    const Kind kinds[] = {{"Application", "APP_NAME", "application.make"}, {"Tool", "TOOL_NAME", "tool.make"},
        {"Bundle", "BUNDLE_NAME", "bundle.make"}, {"Loadable Bundle", "BUNDLE_NAME", "bundle.make"}, {"Framework", "FRAMEWORK_NAME", "framework.make"}};
    auto values = MutableDictionary::dictionary();
    // Both keys get a value up front, so their placeholders are covered when the type matches no
    // row of the table.
    values->setObjectForKey(""_s.get(), "NAMECMD");
    values->setObjectForKey(""_s.get(), "MAKEFILE");
    for (const Kind& kind : kinds)
        if (type_ && type_->isEqualToASCII(kind.type)) {
            values->setObjectForKey(String::withUTF8(kind.nameCommand).get(), "NAMECMD");
            values->setObjectForKey(String::withUTF8(kind.makefile).get(), "MAKEFILE");
            // The first letter picks out the BUNDLE_NAME rows, so a new row whose command starts
            // with "B" would get this line too. For "Demo" with the principal class "DemoMain" it
            // reads "Demo_PRINCIPAL_CLASS = DemoMain".
            if (*kind.nameCommand == 'B')
                values->setObjectForKey(String::format("%@_PRINCIPAL_CLASS = %@", name_.get(), inspector_->principalClass().get()).get(), "ADDITIONALMAKEFILECONTENT");
        }
    setUnlessNil(*values, "NAME", name_.get());
    setUnlessNil(*values, "NEXTSTEP_INSTALLDIR", inspector_->installationDirectory().get());
    auto buildDirectory = inspector_->buildDirectory();
    values->setObjectForKey(buildDirectory ? buildDirectory.get() : "./"_s.get(), "NEXTSTEP_BUILDDIR");
    setUnlessNil(*values, "APPLICATION_ICON", name_ ? name_->stringByAppendingPathExtension(*"tiff"_s).get() : nullptr);
    // Joins the groups in the order given, with a blank after each name: "a.m" and "b.m" give "a.m
    // b.m ". The text inside is a new string, not the template text of the enclosing method.
    auto eachFollowedByBlank = [](std::initializer_list<const MutableArray*> groups) {
        auto text = MutableString::string();
        for (const MutableArray* group : groups)
            for (const auto& name : *group)
                text->appendFormat("%@ ", name.get());
        return text;
    };
    values->setObjectForKey(eachFollowedByBlank({classes_.get()}).get(), "CLASSES");
    values->setObjectForKey(eachFollowedByBlank({otherSources_.get()}).get(), "OTHERSOURCES");
    values->setObjectForKey(eachFollowedByBlank({otherResources_.get(), interfaces_.get(), images_.get()}).get(), "RESOURCES");
    values->setObjectForKey(eachFollowedByBlank({otherLinked_.get()}).get(), "OTHER_LINKED");
    auto appleLibraries = MutableString::string();
    auto libraries = MutableString::string();
    for (const auto& framework : *frameworks_) {
        // "AppKit.framework" becomes " -framework AppKit" in the Apple list and " -lgnustep-gui
        // -lgnustep-base" in the other; "Foo.framework" becomes " -framework Foo" and " -lFoo".
        // With both AppKit and Foundation listed, "-lgnustep-base" appears twice.
        auto bare = static_cast<String*>(framework.get())->stringByDeletingPathExtension();
        appleLibraries->appendFormat(" -framework %@", bare.get());
        if (bare->isEqualToASCII("AppKit"))
            libraries->appendUTF8(" -lgnustep-gui -lgnustep-base");
        else if (bare->isEqualToASCII("Foundation"))
            libraries->appendUTF8(" -lgnustep-base");
        else
            libraries->appendFormat(" -l%@", bare.get());
    }
    values->setObjectForKey(appleLibraries.get(), "ADDITIONAL_OBJC_LIBS_APPLE");
    values->setObjectForKey(libraries.get(), "ADDITIONAL_OBJC_LIBS");
    auto folders = MutableString::string();
    auto searchFolders = inspector_->frameworkSearchPathArray();
    for (const auto& folder : *searchFolders)
        folders->appendFormat("-L%@/ ", folder.get());
    // A search folder "/opt/libs" has become "-L/opt/libs/ " here.
    values->setObjectForKey(folders.get(), "FRAMEWORK_DIRS");
    return stringAfterFillingPlaceHoldersFromObject(*text, values.get(), PlainTextDocumentFormat);
}

// Hands the project folder to the converter and does not use makefileContent(). Without a path
// nothing is converted, and the answer is true as well.
bool ProjectMaker::writeMakefile()
{
    if (path_)
        Apple2GNUConverter::convertDirectoy(*path_, nullptr);
    return true;
}
