#pragma once

#include "Projekta/Projects/PanelController.h"

#include "Platform/Gui/Windows/WindowDelegate.h"

class Array;
class Button;
class GSTextView;

// The shared modal panel that lists modified files and asks whether to save them (1), discard
// the changes (2) or cancel (3); closing it any other way answers 0. Main thread only.
class SaveModifiedFilesController : public PanelController, public WindowDelegate {
    OBJECT_CLASS(SaveModifiedFilesController)
public:
    SaveModifiedFilesController();
    ~SaveModifiedFilesController() override;
    static SaveModifiedFilesController* sharedController();

    // Each file name on a line of its own.
    void setFiles(const Array& files);
    // "Save and <text>" and "<text> anyway".
    void setContextString(const String& text);
    // Shows the panel and runs it modally; answers the exit code.
    int openModal();
    void save() { finish(1); }
    void discard() { finish(2); }
    void cancel() { finish(3); }
    void windowWillClose(Notification* notification) override;

    Button* saveButton() const { return saveButton_.get(); }
    Button* dontSaveButton() const { return dontSaveButton_.get(); }
    GSTextView* filesTextView() const { return filesTextView_.get(); }

private:
    void finish(int code);

    WeakRef<Button> saveButton_;
    WeakRef<Button> dontSaveButton_;
    WeakRef<GSTextView> filesTextView_;
    int exitCode_ = 0;
};
