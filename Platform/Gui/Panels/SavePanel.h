#pragma once

#include "Platform/Gui/Windows/Panel.h"

#include <vector>

class EmbeddedWidgetView;

// The panel that asks where to save a file: a file chooser, the name field, an optional accessory
// view. It answers absolute paths; a required file type is appended to a name without it; a file
// that exists is replaced only when the person agrees. The run answers 1 (OK) or 0 (Cancel).
class SavePanel : public Panel {
    OBJECT_CLASS(SavePanel)
public:
    SavePanel();
    ~SavePanel() override;
    static Ref<SavePanel> savePanel();

    Ref<String> prompt() const { return prompt_; }
    void setPrompt(const String& prompt);
    Ref<String> requiredFileType() const { return requiredFileType_; }
    // Without a leading dot ("pdf"); nil or empty for any.
    void setRequiredFileType(const String* type);
    Ref<String> directory() const { return directory_; }
    void setDirectory(const String& directory);
    Ref<String> nameFieldStringValue() const;
    void setNameFieldStringValue(const String& name);
    View* accessoryView() const { return accessoryView_.get(); }
    void setAccessoryView(View* view);
    bool canCreateDirectories() const { return canCreateDirectories_; }
    void setCanCreateDirectories(bool can) { canCreateDirectories_ = can; }

    // Runs the panel modally in the folder with the name; answers 1 for OK and 0 for Cancel.
    long runModalForDirectoryFile(const String* directory, const String* file);
    long runModal();
    // The absolute path chosen, after OK.
    Ref<String> filename() const { return filename_; }

    // The panel's buttons.
    void ok(Object* sender);
    void cancel(Object* sender);

protected:
    // The file chooser of the panel's kind (saving here, opening in an open panel).
    virtual void setUpChooser();
    // Checks the chosen paths and keeps them; NO keeps the panel open.
    virtual bool acceptChosenPaths(const std::vector<Ref<String>>& paths);
    // The paths the chooser holds (its selection, else the name field in the folder).
    std::vector<Ref<String>> chosenPaths() const;
    void setFilename(Ref<String> path) { filename_ = std::move(path); }
    void layOut();

    Ref<EmbeddedWidgetView> chooserView_;

private:
    Ref<String> prompt_;
    Ref<String> requiredFileType_;
    Ref<String> directory_;
    Ref<String> nameField_;
    Ref<String> filename_;
    Ref<View> accessoryView_;
    bool canCreateDirectories_ = true;
};

// The panel that asks which files or folders to open; folders only when it may choose
// directories and not files.
class OpenPanel : public SavePanel {
    OBJECT_CLASS(OpenPanel)
public:
    OpenPanel();
    static Ref<OpenPanel> openPanel();

    bool canChooseFiles() const { return canChooseFiles_; }
    void setCanChooseFiles(bool can);
    bool canChooseDirectories() const { return canChooseDirectories_; }
    void setCanChooseDirectories(bool can);
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows);

    // Runs the panel for files of the types (extensions; empty for any); answers 1 or 0.
    long runModalForDirectoryFileTypes(const String* directory, const String* file, const std::vector<Ref<String>>& types);
    // Absolute paths chosen, after OK.
    const std::vector<Ref<String>>& filenames() const { return filenames_; }

protected:
    void setUpChooser() override;
    bool acceptChosenPaths(const std::vector<Ref<String>>& paths) override;

private:
    std::vector<Ref<String>> types_;
    std::vector<Ref<String>> filenames_;
    bool canChooseFiles_ = true;
    bool canChooseDirectories_ = false;
    bool allowsMultipleSelection_ = false;
};
