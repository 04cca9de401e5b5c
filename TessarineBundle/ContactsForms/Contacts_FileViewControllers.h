#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormViews/FormContainerViewHandlers.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class FormContainerView;
class OVDisplayGroup;

// The two views of a list of stored files (a folder's files in its viewer, a folder's files in the
// depot form): files dropped from the desktop and mails from a mail program become stored files of
// the list, opened in their viewers; stored files dragged from other forms join it
// (ContactsFileListDrops). Outlets are connected by the form's markup.

// The icon view: redrawn whenever a listed file changes.
class Contacts_FilesIconController : public NativeSuperController, public FormContainerViewDragAndDropHandler {
    OBJECT_CLASS(Contacts_FilesIconController)
public:
    void awakeFromSleep() override;
    void shutdown() override;
    void objectsDidChange(Object* notification);

    Ref<Array> acceptedPboardTypesInContainerView(FormContainerView* view) override;
    bool answersConcludeDragWithPasteboard() override { return true; }
    void containerViewConcludeDragWithPasteboardForPboardType(FormContainerView* view, Pasteboard* pasteboard, String* type) override;
    void containerViewReceiveDroppedMails(FormContainerView* view, Dictionary* mailsByPath) override;

    void setFileDisplayGroup(OVDisplayGroup* group) { fileDisplayGroup_ = group; }
    void setContainerView(FormContainerView* view) { containerView_ = view; }

private:
    WeakRef<OVDisplayGroup> fileDisplayGroup_;
    WeakRef<FormContainerView> containerView_;
    ObserverToken filesChanged_;
};

// The table: a Shift double click opens the selected file's viewer.
class Contacts_FilesListController : public NativeSuperController, public FormTableViewDragAndDropHandler {
    OBJECT_CLASS(Contacts_FilesListController)
public:
    void awakeFromSleep() override;
    void shutdown() override;
    void tableViewShiftDoubleClicked(Object* notification);
    // The selected file's viewer; a beep without one.
    void openInspector(Object* sender);

    unsigned answeredOperations() const override { return FormTableViewHandlerConcludesByType; }
    Ref<Array> acceptedPboardTypesInTableView(FormTableView* tableView) override;
    void tableViewConcludeDragWithPasteboardForPboardType(FormTableView* tableView, Pasteboard* pasteboard, String* type) override;
    void tableViewReceiveDroppedMails(FormTableView* tableView, Dictionary* mails) override;

    void setFileDisplayGroup(OVDisplayGroup* group) { fileDisplayGroup_ = group; }
    void setTableView(FormTableView* view) { tableView_ = view; }

private:
    WeakRef<OVDisplayGroup> fileDisplayGroup_;
    WeakRef<FormTableView> tableView_;
    ObserverToken shiftDoubleClicked_;
};
