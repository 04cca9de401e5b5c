#pragma once

#include "Platform/Core/Runtime/Class.h"

class Array;
class Dictionary;
class MutableArray;
class MutableDictionary;
class ProjectInspector;
class String;

// The model of a code project: a folder on disk with source files, interface descriptions and
// resources, and the project file "PB.sproject" that lists them by group and carries the build
// settings (held by the project's ProjectInspector). It creates a project folder from a template,
// reads and writes the project file, creates files from templates and writes makefiles. It is the
// base of the coding-project window controller, which overrides the hooks below.
//
// Every file name a caller or a project file hands over is checked as a plain file name
// (ProjectNames.h) before it is joined to a path. Errors go to the error manager under the key
// "Projekta": 16 (folder, project file or new file not written), 17 (not a folder), 21 (a template
// file not rewritten), 23 (no property list). Main thread only.
class ProjectMaker : public Object {
    OBJECT_CLASS(ProjectMaker)
public:
    ProjectMaker();
    ~ProjectMaker() override;
    static Ref<ProjectMaker> withPath(const String& path, bool loadPB = true);

    // The names of the installed project templates: the ".sprojecttemp" files beside the resource
    // "Tool.sprojecttemp" and in the folders below it; nil when "Tool" is not installed.
    static Ref<Array> sprojectTemplates();
    // The names beside a marker file found at the path (nil: none); symbolic links are not followed.
    static Ref<Array> templateNamesBesideMarker(const String* markerPath);
    // The types a person may choose, in order.
    static const Array& projectTemplatesArray();

    bool createProjectOfType(const String* type);
    bool initializeProjectFromDirectory(const String& folder);

    void setName(const String* name);
    Ref<String> name() const { return name_; }
    void setType(const String* type);
    Ref<String> type() const;
    Ref<String> path() const { return path_; }
    void setPath(const String& path);
    // "PB.sproject" in the project folder; nil for a folder named "README".
    Ref<String> projectFileName() const;
    bool saveProjectFile();
    virtual bool writeProjectFile(const String& path);
    Ref<String> makefileContent() const;
    bool writeMakefile();
    bool createFile(const String* fileName, const String& templateText);

    // Hooks for a subclass that keeps window state; the base keeps nothing.
    virtual void setSessionDictionary(Dictionary* dictionary) {}
    virtual Ref<Dictionary> sessionDictionary() { return nullptr; }
    bool saveProjectDimensionsToFile(const String* name);
    bool loadProjectDimensionsFromFile(const String* name);

    MutableArray& classFileNames() const { return *classes_; }
    MutableArray& headerFileNames() const { return *headers_; }
    MutableArray& otherSourceFileNames() const { return *otherSources_; }
    MutableArray& interfaceFileNames() const { return *interfaces_; }
    MutableArray& imageFileNames() const { return *images_; }
    MutableArray& otherResourceFileNames() const { return *otherResources_; }
    MutableArray& otherLinkedFileNames() const { return *otherLinked_; }
    MutableArray& frameworks() const { return *frameworks_; }
    // Language name → its list of localized resources; nil until a language is added or read.
    MutableDictionary* localizedResources() const { return localizedResources_.get(); }

    void addOtherResource(const String& name);
    void addImage(const String& name);
    void addInterface(const String& name);
    void addLocalizedResource(const String& name, const String* language);
    void addFramework(const String& name);
    Ref<Array> projectFiles() const;

    bool addClassWithName(const String* name);
    bool addHeaderWithName(const String* name);
    bool addSmibWithName(const String* name);
    bool createClassWithName(const String* name);
    bool createHeaderWithName(const String* name);
    bool createSmibWithName(const String* name);
    Ref<String> pathForClassNamed(const String& name) const;
    Ref<String> pathForHeaderNamed(const String& name) const;

    ProjectInspector& inspector() const { return *inspector_; }
    const Ref<String>& nameOfClassToBeAdded() const { return nameOfClassToBeAdded_; }
    // The database row of the project file's copy (set by a subclass).
    void setProjectID(Object* projectID) { projectID_ = projectID; }

protected:
    // Templates can use the key "projectName"; a subclass may answer more.
    Ref<Object> ownValueForKey(const String& key) override;

private:
    bool createProjectFromTemplateFolder();
    bool createProjectInNewFolder();
    void fillTemplateFolder();
    Ref<Dictionary> projectDictionary() const;
    void readProjectDictionary(const Dictionary& project);
    void storeProjectTextInDatabase(const String& text);
    bool addFileWithName(const String* name, const char* extension, MutableArray& group);
    Ref<String> projectFilePath(const String& fileName) const;

    Ref<String> path_;
    Ref<MutableArray> classes_;
    Ref<MutableArray> headers_;
    Ref<MutableArray> frameworks_;
    Ref<MutableArray> interfaces_;
    Ref<MutableArray> images_;
    Ref<MutableArray> otherResources_;
    Ref<MutableArray> otherSources_;
    Ref<MutableArray> otherLinked_;
    Ref<String> type_;
    Ref<String> name_;
    Ref<MutableDictionary> localizedResources_;
    Ref<ProjectInspector> inspector_;
    Ref<String> nameOfClassToBeAdded_;
    Ref<Object> projectID_;
};
