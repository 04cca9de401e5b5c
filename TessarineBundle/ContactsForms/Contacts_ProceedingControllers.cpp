/*
 * Drives the forms around proceedings: the list, the single proceeding, its info panel and its
 * entries. The list restricts its rows by class when it wakes and opens a viewer for a new
 * proceeding. The single proceeding keeps its window title in step with the display group through
 * two observers, and turns dropped contacts into supplier or customer. The info panel brings up
 * the forms such contacts are dragged from. Observers and the drop handler are set in
 * awakeFromSleep and taken back in shutdown.
 */
#include "TessarineBundle/ContactsForms/Contacts_ProceedingControllers.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/ContactsForms/ContactsDroppedObjects.h"

// This class derives from plain Object, so it adopts GSMarkupMadeObject and registers its
// selectors itself; setFormController reaches it that way, and createProceeding needs the form it
// brings.
DEFINE_CLASS(Contacts_ProceedingsController, Object,
    c.adopts<GSMarkupMadeObject>();
    GSMarkupMadeObject::registerSelectors(c);
    c.method("createProceeding:", &Contacts_ProceedingsController::createProceeding);
    c.keySetter("setProceedingDisplayGroup:", &Contacts_ProceedingsController::setProceedingDisplayGroup);
    c.keySetter("setTableView:", &Contacts_ProceedingsController::setTableView););
// The drop methods are registered along with the outlets, so that the contact field can call them
// on this controller as its handler.
DEFINE_CLASS(Contacts_ProceedingController, NativeSuperController,
    c.keySetter("setProceedingDisplayGroup:", &Contacts_ProceedingController::setProceedingDisplayGroup);
    c.keySetter("setContactField:", &Contacts_ProceedingController::setContactField);
    GSTextFieldDragAndDropHandler::registerSelectors(c);
    c.adopts<GSTextFieldDragAndDropHandler>(););
DEFINE_CLASS(Contacts_ProceedingInfoController, NativeSuperController,
    c.method("showCreditors:", &Contacts_ProceedingInfoController::showCreditors);
    c.method("showDebitors:", &Contacts_ProceedingInfoController::showDebitors););
DEFINE_CLASS(Contacts_ProceedingEntryController, Object,
    c.adopts<GSMarkupMadeObject>();
    GSMarkupMadeObject::registerSelectors(c);
    c.method("openContact:", &Contacts_ProceedingEntryController::openContact);
    c.keySetter("setContactDisplayGroup:", &Contacts_ProceedingEntryController::setContactDisplayGroup);
    c.keySetter("setDateField:", &Contacts_ProceedingEntryController::setDateField););

// A controller of another class is stored as nil, and createProceeding then answers with a beep.
void Contacts_ProceedingsController::setFormController(Object* controller) { formController_ = as<FBMarkupController>(controller); }

// The class is reached step by step from the group over its data source and entity. If one link is
// missing, the method returns with no qualifier set and nothing fetched.
void Contacts_ProceedingsController::awakeFromSleep()
{
    OVDisplayGroup* proceedings = proceedingDisplayGroup_.get();
    OVDataSource* source = proceedings ? proceedings->dataSource() : nullptr;
    OVEntity* entity = source ? source->entity() : nullptr;
    auto* meta = entity ? as<TXClass>(entity->txclass()) : nullptr;
    if (!meta)
        return;
    SRLog("entity %@ %@ %@", entity->name().get(), meta->name().get(), meta->valueForKey(*"txclassId"_s).get());
    // For a class with ID 7 and sub-classes 8 and 9, the rows must have a txclassId of 7, 8 or 9.
    // The qualifier comes before the fetch, so the first rows loaded are already restricted.
    source->setAuxiliaryQualifier(OVInQualifier::qualifierWithKey(*"txclassId"_s, meta->subclassIdsIncludingSelf(true)).get());
    proceedings->fetch();
}

void Contacts_ProceedingsController::createProceeding(Object*)
{
    OVDisplayGroup* proceedings = proceedingDisplayGroup_.get();
    FBMarkupController* form = formController_.get();
    // The insertion stands last in the condition, so no proceeding is created when there is no
    // form to open it in. The index equals the number of displayed rows, which appends: with 5
    // rows, the new one goes to index 5.
    if (!proceedings || !form || !proceedings->insertObjectAtIndex(proceedings->displayedObjects().count())) {
        Application::beep();
        return;
    }
    // The viewer is opened for the selection, so this relies on the insertion having selected the
    // new proceeding.
    form->openViewerForObject(proceedings->selectedObject());
}

Contacts_ProceedingController::~Contacts_ProceedingController()
{
    // Both observers capture this, so they must not outlive the controller. Releasing them here
    // covers a destruction without shutdown; after shutdown it changes nothing.
    selectionChanged_ = {};
    objectChanged_ = {};
}

void Contacts_ProceedingController::awakeFromSleep()
{
    // The handler is set before the group is checked, so it is in place even when no group is
    // connected.
    if (GSTextField* field = contactField_.get())
        field->setDragAndDropHandler(this);
    OVDisplayGroup* proceedings = proceedingDisplayGroup_.get();
    if (!proceedings)
        return;
    auto& center = NotificationCenter::defaultCenter();
    // Two observers are needed: one for another proceeding being selected, the other for a change
    // in the object, which may alter its text while the selection stays the same.
    selectionChanged_ = center.observe(&OVDisplayGroupSelectionDidChangeNotification, proceedings, [this](Notification&) { showTitle(); });
    objectChanged_ = center.observe(&OVObjectDidChangeNotification, proceedings, [this](Notification&) { showTitle(); });
    // Neither notification has to come for a selection that already exists, so the title is set
    // once directly.
    showTitle();
}

void Contacts_ProceedingController::shutdown()
{
    // The handler is removed only if it is still this controller; one that was set in the meantime
    // stays.
    if (GSTextField* field = contactField_.get(); field && field->dragAndDropHandler() == this)
        field->setDragAndDropHandler(nullptr);
    // Released before the base class shuts down, so that a change during its shutdown no longer
    // calls showTitle.
    selectionChanged_ = {};
    objectChanged_ = {};
    NativeSuperController::shutdown();
}

void Contacts_ProceedingController::showTitle()
{
    OVDisplayGroup* proceedings = proceedingDisplayGroup_.get();
    auto* proceeding = proceedings ? as<OVObject>(proceedings->selectedObject()) : nullptr;
    FBMarkupController* form = formController();
    Window* window = form ? form->mainWin() : nullptr;
    // The form's main window comes first; the contact field's window is used only when the form
    // gives none.
    if (!window && contactField_)
        window = contactField_->window();
    if (!window)
        return;
    Ref<String> title = proceeding ? proceeding->stringRepresentation() : nullptr;
    // Without a selected proceeding the title becomes empty, so the former proceeding's text does
    // not stay.
    window->setTitle(title ? *title : *String::string());
}

Ref<Array> Contacts_ProceedingController::acceptedPboardTypesInTextField(GSTextField*)
{
    return Array::withObjects({String::withUTF8(contactsObjectsPboardType)});
}

void Contacts_ProceedingController::textFieldConcludeDragWithPasteboardForPboardType(GSTextField*, Pasteboard* pasteboard, String* type)
{
    OVDisplayGroup* proceedings = proceedingDisplayGroup_.get();
    auto* proceeding = proceedings ? as<OVObject>(proceedings->selectedObject()) : nullptr;
    // Dropped objects are looked up in the proceeding's own context, so that the relationship
    // joins objects of one context. Without a selected proceeding there is no context and the drop
    // does nothing.
    OVEditingContext* context = proceeding ? proceeding->editingContext() : nullptr;
    if (!pasteboard || !type || !context)
        return;
    for (const Ref<OVObject>& dropped : droppedObjects(*pasteboard, *type, *context)) {
        // The objects are handled one by one, in the order of the drop. A creditor and a debitor
        // together set both supplier and customer; of two creditors, the second is set after the
        // first and stays if the change is accepted. Another kind of object beeps without stopping
        // the rest.
        if (dropped->isKindOfEntityNamed(*"Contacts_Creditor"_s))
            proceedings->setSelectedObjectValue(dropped.get(), *"supplier"_s);
        else if (dropped->isKindOfEntityNamed(*"Contacts_Debitor"_s))
            proceedings->setSelectedObjectValue(dropped.get(), *"customer"_s);
        else
            Application::beep();
    }
}

// A creditor dragged from this form to the contact field is what the drop method there turns into
// the supplier.
void Contacts_ProceedingInfoController::showCreditors(Object*) { filesOwnerForIdentifier(*String::withUTF8(ContactsFormIdentifiers::creditors)); }

void Contacts_ProceedingInfoController::showDebitors(Object*) { filesOwnerForIdentifier(*String::withUTF8(ContactsFormIdentifiers::debitors)); }

void Contacts_ProceedingEntryController::setFormController(Object* controller) { formController_ = as<FBMarkupController>(controller); }

void Contacts_ProceedingEntryController::openContact(Object*)
{
    // With no contact selected or no form known, nothing happens, and unlike in createProceeding
    // there is no beep.
    Object* contact = contactDisplayGroup_ ? contactDisplayGroup_->selectedObject() : nullptr;
    if (FBMarkupController* form = formController_.get(); contact && form)
        form->openViewerForObject(contact);
}
