#pragma once

#include "Projekta/Projects/PanelController.h"

#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"

class Array;
class GSTextField;
class MutableArray;
class OVDisplayGroup;
class TableView;

// The build settings of one project in a small panel of its own: compiler and linker flags, build
// and installation folders, the principal class and the framework search folders. The settings
// follow the five fields on every change and when the panel closes. Main thread only.
class ProjectInspector : public PanelController, public ControlTextEditingDelegate {
    OBJECT_CLASS(ProjectInspector)
public:
    ProjectInspector();
    ~ProjectInspector() override;

    void setCompilerFlags(const String* flags) { compilerFlags_ = copiedText(flags); }
    Ref<String> compilerFlags() const { return copiedText(compilerFlags_.get()); }
    void setLinkerFlags(const String* flags) { linkerFlags_ = copiedText(flags); }
    Ref<String> linkerFlags() const { return copiedText(linkerFlags_.get()); }
    void setBuildDirectory(const String* folder) { buildDirectory_ = copiedText(folder); }
    Ref<String> buildDirectory() const { return copiedText(buildDirectory_.get()); }
    void setInstallationDirectory(const String* folder) { installationDirectory_ = copiedText(folder); }
    Ref<String> installationDirectory() const { return copiedText(installationDirectory_.get()); }
    void setPrincipalClass(const String* name) { principalClass_ = copiedText(name); }
    Ref<String> principalClass() const { return copiedText(principalClass_.get()); }
    // Keeps a copy (an empty list for nil) and shows it.
    void setFrameworkSearchPathArray(const Array* folders);
    Ref<Array> frameworkSearchPathArray() const;

    void open() override;
    // The settings into the fields and the folder list.
    void propagateValues();
    // The fields into the settings.
    void extractValues();
    // Asks for a folder with an open panel and appends it.
    void addFrameworkSearchFolder();
    void removeFrameworkSearchFolder();
    // Move the selected folder one place, wrapping around at the ends; it stays selected.
    void orderUp();
    void orderDown();

    void controlTextDidChange(Notification* notification) override { extractValues(); }

    OVDisplayGroup& displayGroup() const { return *displayGroup_; }
    GSTextField* compilerFlagsField() const { return compilerFlagsField_.get(); }
    GSTextField* linkerFlagsField() const { return linkerFlagsField_.get(); }
    GSTextField* buildDirectoryField() const { return buildDirectoryField_.get(); }
    GSTextField* installationDirectoryField() const { return installationDirectoryField_.get(); }
    GSTextField* principalClassField() const { return principalClassField_.get(); }

private:
    static Ref<String> copiedText(const String* text);
    void moveSelectedFolder(int step);

    Ref<String> compilerFlags_;
    Ref<String> linkerFlags_;
    Ref<String> buildDirectory_;
    Ref<String> installationDirectory_;
    Ref<String> principalClass_;
    Ref<MutableArray> searchPaths_;
    Ref<OVDisplayGroup> displayGroup_;
    Ref<Object> closingObservation_;
    // Outlets, set by the form.
    WeakRef<GSTextField> compilerFlagsField_;
    WeakRef<GSTextField> linkerFlagsField_;
    WeakRef<GSTextField> buildDirectoryField_;
    WeakRef<GSTextField> installationDirectoryField_;
    WeakRef<GSTextField> principalClassField_;
    WeakRef<TableView> searchPathTable_;
};
