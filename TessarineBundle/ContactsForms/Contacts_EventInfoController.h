#pragma once

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/Controls/GSTextField.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/FormWindows/NativeSuperController.h"


// The details of one calendar entry: the cursor in the subject (in the last day for a vacation)
// whenever another entry is shown, a memo made an appointment, a resubmission ALERT_MINUTES
// before the entry, the print of the entry, the alternate location made, shown in the location
// sub-form and removed, the
// viewers of the location and the contact, and drops: a contact (or an object whose person is
// one) on the contact field becomes the entry's contact, a contact on the street or city field
// lends the entry its location as the alternate one; anything else beeps.
class Contacts_EventInfoController : public NativeSuperController, public GSTextFieldDragAndDropHandler {
    OBJECT_CLASS(Contacts_EventInfoController)
public:
    void awakeFromSleep() override;
    void shutdown() override;
    void displayGroupDidChangeSelection(Object* group);

    void mutateToAppointment(Object* sender);
    void generatePDF(Object* sender);
    void alert(Object* sender);
    void showAlternateLocation(Object* sender);
    void removeAlternateLocation(Object* sender);
    void showLocation(Object* sender);
    void showContact(Object* sender);
    void showPersons(Object* sender);
    void showCompanies(Object* sender);

    Ref<Array> acceptedPboardTypesInTextField(GSTextField* field) override;
    void textFieldConcludeDragWithPasteboardForPboardType(GSTextField* field, Pasteboard* pasteboard, String* type) override;

    void setEventDisplayGroup(OVDisplayGroup* group) { eventDisplayGroup_ = group; }
    void setContactField(Object* field) { contactField_ = as<GSTextField>(field); }
    void setStreetField(Object* field) { streetField_ = as<GSTextField>(field); }
    void setCityField(Object* field) { cityField_ = as<GSTextField>(field); }
    void setToField(TextField* field) { toField_ = field; }
    void setSubjectField(TextField* field) { subjectField_ = field; }
    // The window of the alternate location's address.
    void setLocationForm(Object* form) { locationForm_ = form; }

private:
    OVObject* selectedEntry() const;
    // The locality owning the entry's alternate location; nil without one (a contact's location).
    Ref<OVObject> alternateLocality(OVObject& entry) const;
    void openViewer(Object* object);
    void dropObject(OVObject& entry, OVObject& object, GSTextField& field);

    WeakRef<OVDisplayGroup> eventDisplayGroup_;
    WeakRef<GSTextField> contactField_;
    WeakRef<GSTextField> streetField_;
    WeakRef<GSTextField> cityField_;
    WeakRef<TextField> toField_;
    WeakRef<TextField> subjectField_;
    WeakRef<Object> locationForm_;
    ObserverToken selectionChanged_;
    Ref<Timer> pendingFocus_;
    // The locality "Other place" made last, until it is removed.
    Ref<OVObject> madeLocality_;
};
