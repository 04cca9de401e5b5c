#pragma once

#include "Platform/Core/Runtime/Class.h"

class Array;
class Dictionary;
class String;

// Turns the project file of a code-project folder into makefiles for GNU make and GNUstep's make
// files: "GNUmakefile", "GNUmakefile.preamble", the three postambles and an "install" script, each
// filled from a template of the project's type (and tag). One converter per folder.
//
// Before anything is filled, every value of the project file is checked (ProjectNames.h): a
// project file that names anything else is not converted, with a log line naming the key, so no
// file list or flag can become a make command or a shell text.
class Apple2GNUConverter : public Object {
    OBJECT_CLASS(Apple2GNUConverter)
public:
    Apple2GNUConverter() = default;
    ~Apple2GNUConverter() override;

    // The converter of the folder, or nil when it holds no readable project file or a value of the
    // project file fails its check.
    static Ref<Apple2GNUConverter> withDirectory(const String& folder, const String* tag);

    static void convertCurrentDirectoy();
    static void convertTreeAtPath(const String& path, const String* tag, bool overwrite = false);
    static void convertDirectoy(const String& folder, const String* tag, bool overwrite = false);

    // The template of the kind ("makefile", "preamble", "postamble", "install") for the type and
    // tag; nil when there is none.
    Ref<String> resourcePathForExtension(const String& kind) const;
    bool isApplicationProjectType() const;

    const Ref<String>& projectName() const { return projectName_; }
    const Ref<String>& projectType() const { return projectType_; }

protected:
    // The placeholder values of the templates; any other key answers nil.
    Ref<Object> ownValueForKey(const String& key) override;

private:
    bool initWithDirectory(const String& folder, const String* tag);
    // The first key whose value fails its check; nil when every value passes.
    Ref<String> firstUnsafeKey() const;
    void extractFields();
    void convert(const String& folder, bool overwrite) const;
    Ref<String> filledTemplate(const String& kind) const;

    Ref<Dictionary> pbdic_;
    Ref<String> tag_;
    Ref<String> projectName_;
    Ref<String> projectType_;
    Ref<String> mainNib_;
    Ref<String> compilerFlags_;
    Ref<String> linkerFlags_;
    Ref<String> buildDir_;
    Ref<String> principalClass_;
    Ref<String> mfiles_;
    Ref<String> cfiles_;
    Ref<String> hfiles_;
    Ref<String> resourcesfiles_;
    Ref<String> frameworks_;
    Ref<Array> languages_;
    Ref<Array> localizedResources_;
};
