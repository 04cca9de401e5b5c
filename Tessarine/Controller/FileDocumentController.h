#pragma once

#include "Quarivo/FormWindows/FBMarkupController.h"

class SDMDocumentController;

// The window of a document file ("tsrd"), outside any database: the form "FileDocument" on the
// formula realm's flat-file context, titled with the file's name and kept by the form manager
// under the file's path. Saving writes the file (the document controller's save), so the edited
// mark follows the file, not the flat-file context alone.
//
// Ownership: the form's carrier owns the document controller (a back link here). Main thread only.
class FileDocumentController : public FBMarkupController {
    OBJECT_CLASS(FileDocumentController)
public:
    FileDocumentController();
    ~FileDocumentController() override;

    // nil when the form cannot be loaded or the realm has no flat-file context (before a log-on).
    // A file that cannot be read as UTF-8 text gives an empty window.
    static Ref<FileDocumentController> initWithPath(const String& path);

    const String& path() const { return *path_; }
    Ref<String> identifier() const override { return path_; }
    SDMDocumentController* documentController() const { return documentController_.get(); }
    void setDocumentController(SDMDocumentController* controller) { documentController_ = controller; }

    // YES when the file was written.
    bool save() override;
    // The window comes forward with the caret in the document's text.
    void showMainWin() override;

private:
    Ref<String> path_;
    WeakRef<SDMDocumentController> documentController_;
};
