/*
 * Runs a list window between a form, a display group and an editing context. load has to succeed
 * first: it connects the outlets, creates the group, binds the table and starts observing the
 * context. After that, actions go to the group or the context, and the context's notifications
 * come back to set or clear the window's edited mark. Fetching passes through the virtual fetch,
 * which lets a subclass choose the rows. The destructor undoes the observing, the delegate link
 * and the table binding.
 */
#include "Quarivo/FormWindows/SRObjectListWindow.h"

#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"

// The selector "fetch" is bound to a virtual method, so sending it reaches a subclass's override.
DEFINE_CLASS(SRObjectListWindow, Object,
    c.adopts<WindowDelegate>();
    c.keySetter("setMainWin:", &SRObjectListWindow::setMainWinOutlet);
    c.keySetter("setTableView:", &SRObjectListWindow::setTableViewOutlet);
    c.method("fetch", &SRObjectListWindow::fetch);
    c.method("save:", &SRObjectListWindow::saveAction);
    c.method("revert:", &SRObjectListWindow::revert);
    c.method("delete:", &SRObjectListWindow::deleteAction);
    c.method("storeDidChange:", &SRObjectListWindow::storeDidChange);
    c.method("storeDidSave:", &SRObjectListWindow::storeDidSave);
    c.method("storeDidRevert:", &SRObjectListWindow::storeDidRevert););

SRObjectListWindow::~SRObjectListWindow()
{
    // Ends the three observations begun in load, so that no notification is sent to a destroyed
    // object.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The delegate is cleared only while it is still this object; one set by somebody else stays.
    if (Window* window = mainWin_.get(); window && window->delegate() == this)
        window->setDelegate(nullptr);
    if (TableView* table = tableView_.get())
        destroyAssociations(*table);
}

void SRObjectListWindow::setMainWinOutlet(SRObjectListWindow& owner, Object* object) { owner.mainWin_ = as<Window>(object); }

void SRObjectListWindow::setTableViewOutlet(SRObjectListWindow& owner, Object* object) { owner.tableView_ = as<TableView>(object); }

bool SRObjectListWindow::load(const char* formName, OVEditingContext& context, const char* entityName, const char* sortKey, bool ascending)
{
    editingContext_ = &context;
    // Loading with this object as owner fills the outlets through the key setters. The carrier has
    // to be kept, since the window and table are held only weakly here.
    markupCarrier_ = loadSmibNamed(*String::withUTF8(formName), this);
    // A form that leaves "mainWin" unconnected still works if its root object is a window.
    if (!mainWin_ && markupCarrier_)
        mainWin_ = as<Window>(markupCarrier_->rootWindow());
    displayGroup_ = OVDisplayGroup::createDisplayGroupForEntityNamed(*String::withUTF8(entityName), &context);
    if (!mainWin_ || !tableView_) {
        SRLog("The form %@ could not be loaded: no list window", String::withUTF8(formName).get());
        return false;
    }
    if (!displayGroup_) {
        SRLog("The context knows no %@: no list window", String::withUTF8(entityName).get());
        return false;
    }
    displayGroup_->setSortOrderings(Array::withObjects({SRSortOrdering::sortOrderingWithKey(*String::withUTF8(sortKey), ascending)}).get());
    bindToDisplayGroup(*tableView_.get(), displayGroup_.get(), false);
    // Delegate and observers come after the checks, so a failed load leaves neither behind.
    // Passing the context as the object limits the notifications to this context.
    mainWin_->setDelegate(this);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, Selector("storeDidChange:"), &OVObjectsChangedInStoreNotification, &context);
    center.addObserver(this, Selector("storeDidSave:"), &OVEditingContextDidSaveChangesNotification, &context);
    center.addObserver(this, Selector("storeDidRevert:"), &OVInvalidatedAllObjectsInStoreNotification, &context);
    return true;
}

void SRObjectListWindow::showMainWin()
{
    if (!mainWin_)
        return;
    // Only the first show positions the window; later ones leave it where the user moved it.
    if (!placed_)
        FBApplication::positionNewWindow(mainWin_.get());
    placed_ = true;
    mainWin_->makeKeyAndOrderFront(nullptr);
}

void SRObjectListWindow::fetch() { fetchWithQualifier(nullptr); }

void SRObjectListWindow::fetchWithQualifier(OVQualifier* qualifier)
{
    if (!displayGroup_)
        return;
    // The qualifier must be in place before the group fetches. Null replaces an earlier
    // restriction, so the plain fetch lists without one.
    if (OVDataSource* source = displayGroup_->dataSource())
        source->setAuxiliaryQualifier(qualifier);
    displayGroup_->fetch();
}

TableView* SRObjectListWindow::tableView() const { return tableView_.get(); }

Ref<Object> SRObjectListWindow::currentUserId() const
{
    Ref<OVObject> user = editingContext_ ? editingContext_->currentUser() : nullptr;
    // A Null object stored as the id comes back as nil, the same answer as for no context or no
    // user.
    return user ? nilForNull(user->valueForKey(*"userId"_s)) : nullptr;
}

bool SRObjectListWindow::save()
{
    // Needs the context set by load. A failed save is shown to the user and reported as false, not
    // thrown on to the caller.
    try {
        editingContext_->saveChanges();
        return true;
    } catch (const Exception& exception) {
        SRErrorManager::outputMessage(exception.reason());
        return false;
    }
}

void SRObjectListWindow::saveAction(Object*)
{
    // Giving up the first responder ends editing in a field, so text still being typed reaches its
    // object before the save.
    if (mainWin_)
        mainWin_->makeFirstResponder(nullptr);
    save();
}

void SRObjectListWindow::revert(Object*)
{
    if (mainWin_)
        mainWin_->makeFirstResponder(nullptr);
    // The objects are read again before the list is, and the virtual fetch applies the subclass's
    // own restriction.
    editingContext_->refetch();
    fetch();
}

void SRObjectListWindow::deleteAction(Object*)
{
    if (displayGroup_)
        displayGroup_->deleteSelection();
}

void SRObjectListWindow::storeDidChange(Notification*)
{
    if (mainWin_)
        mainWin_->setDocumentEdited(true);
}

void SRObjectListWindow::storeDidSave(Notification*)
{
    if (mainWin_)
        mainWin_->setDocumentEdited(false);
}

// After a revert nothing is left unsaved, so the edited mark goes off just as after a save.
void SRObjectListWindow::storeDidRevert(Notification* notification) { storeDidSave(notification); }
