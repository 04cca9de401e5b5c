/*
 * Puts two controllers behind a list of files, one for an icon view and one for a table, and
 * passes what is dropped on either to the same shared drop functions. On waking, each makes itself
 * the drag and drop handler of its view and starts one observation, whose token is held until
 * shutdown. A drop then reaches the conclude or mail method, which adds the list and the form
 * controller and hands everything on. Outlets are weak and tested at each use, so a missing view
 * or list makes a call do nothing. They have to be set before awakeFromSleep, which reads them
 * just once.
 */
#include "TessarineBundle/ContactsForms/Contacts_FileViewControllers.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Tables/GSTableView.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Quarivo/FormViews/FormContainerView.h"
#include "TessarineBundle/ContactsForms/ContactsFileListDrops.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

DEFINE_CLASS(Contacts_FilesIconController, NativeSuperController,
    c.adopts<FormContainerViewDragAndDropHandler>();
    c.method("objectsDidChange:", &Contacts_FilesIconController::objectsDidChange);
    c.keySetter("setFileDisplayGroup:", &Contacts_FilesIconController::setFileDisplayGroup);
    c.keySetter("setContainerView:", &Contacts_FilesIconController::setContainerView););

DEFINE_CLASS(Contacts_FilesListController, NativeSuperController,
    c.adopts<FormTableViewDragAndDropHandler>();
    c.method("tableViewShiftDoubleClicked:", &Contacts_FilesListController::tableViewShiftDoubleClicked);
    c.method("openInspector:", &Contacts_FilesListController::openInspector);
    c.keySetter("setFileDisplayGroup:", &Contacts_FilesListController::setFileDisplayGroup);
    c.keySetter("setTableView:", &Contacts_FilesListController::setTableView););

// The view and the list are handled apart: without a view changes are still observed, and without
// a list the view still has its drop handler.
void Contacts_FilesIconController::awakeFromSleep()
{
    FormContainerView* view = containerView_.get();
    if (view)
        view->setDragAndDropHandler(this);
    if (OVDisplayGroup* files = fileDisplayGroup_.get()) {
        // Limited to this list as sender, so changes announced by other groups do not redraw this
        // view. The lambda holds a bare this, which is why the token has to be given up in
        // shutdown.
        filesChanged_ = NotificationCenter::defaultCenter().observe(&OVObjectDidChangeNotification, files,
            [this](Notification& notification) { objectsDidChange(&notification); });
        files->setObserveObjects(true);
    }
}

void Contacts_FilesIconController::shutdown()
{
    // Ends the observation before the base class shuts down, so no late change notification calls
    // into a controller that is being taken apart.
    filesChanged_.reset();
    NativeSuperController::shutdown();
}

// Reloads the whole view whichever object changed; the argument is not looked at.
void Contacts_FilesIconController::objectsDidChange(Object*)
{
    if (FormContainerView* view = containerView_.get())
        view->reloadData();
}

Ref<Array> Contacts_FilesIconController::acceptedPboardTypesInContainerView(FormContainerView*) { return contactsFileListDropTypes(); }

void Contacts_FilesIconController::containerViewConcludeDragWithPasteboardForPboardType(FormContainerView*, Pasteboard* pasteboard, String* type)
{
    // Holds a reference for the length of the call, so the controller outlives whatever the drop
    // sets off, even if the last other reference goes meanwhile.
    Ref<Contacts_FilesIconController> keep(this);
    if (OVDisplayGroup* files = fileDisplayGroup_.get(); files && pasteboard && type)
        dropOnFileList(*files, *pasteboard, *type, formController());
}

void Contacts_FilesIconController::containerViewReceiveDroppedMails(FormContainerView*, Dictionary* mailsByPath)
{
    Ref<Contacts_FilesIconController> keep(this);
    if (OVDisplayGroup* files = fileDisplayGroup_.get(); files && mailsByPath)
        dropMailsOnFileList(*files, *mailsByPath, formController());
}

// Only the table is needed here. The file list is first read when a drop or an open request
// arrives.
void Contacts_FilesListController::awakeFromSleep()
{
    FormTableView* table = tableView_.get();
    if (!table)
        return;
    table->setDragAndDropHandler(this);
    shiftDoubleClicked_ = NotificationCenter::defaultCenter().observe(&GSTableViewShiftDoubleClickedNotificationName, table,
        [this](Notification& notification) { tableViewShiftDoubleClicked(&notification); });
}

void Contacts_FilesListController::shutdown()
{
    shiftDoubleClicked_.reset();
    NativeSuperController::shutdown();
}

// Goes through openInspector, so the double click and the action open the same thing. What is
// opened comes from the list's selection, not from the notification.
void Contacts_FilesListController::tableViewShiftDoubleClicked(Object*) { openInspector(nullptr); }

void Contacts_FilesListController::openInspector(Object*) { openSelectedObjectsViewer(*this, fileDisplayGroup_.get()); }

Ref<Array> Contacts_FilesListController::acceptedPboardTypesInTableView(FormTableView*) { return contactsFileListDropTypes(); }

void Contacts_FilesListController::tableViewConcludeDragWithPasteboardForPboardType(FormTableView*, Pasteboard* pasteboard, String* type)
{
    Ref<Contacts_FilesListController> keep(this);
    // With the list, the pasteboard or the type missing, the drop is passed over without a beep or
    // message.
    if (OVDisplayGroup* files = fileDisplayGroup_.get(); files && pasteboard && type)
        dropOnFileList(*files, *pasteboard, *type, formController());
}

void Contacts_FilesListController::tableViewReceiveDroppedMails(FormTableView*, Dictionary* mails)
{
    Ref<Contacts_FilesListController> keep(this);
    if (OVDisplayGroup* files = fileDisplayGroup_.get(); files && mails)
        dropMailsOnFileList(*files, *mails, formController());
}
