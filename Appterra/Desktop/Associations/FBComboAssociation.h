#pragma once

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"

class OVEntity;
class OVRelationship;

// A combo box listing the displayed objects of one group ("titles", read through the combo box's
// data source), whose choice becomes that group's selection and, when bound, the chosen title
// ("selectedTitle") or object ("selectedObject") of another group's selected object. The chosen
// object may also be reached through a to-one relationship of the listed objects (a list of
// contact links choosing a person).
//
// Entry modes: 1 and 2 let the person type with completion; in mode 2 typing may end on a text
// that is no title; other modes make the text not selectable. The platform's combo box tells a
// choice from its list by its action, so the association is its target as well as its delegate.
class FBComboAssociation : public FBAssociation, public ControlTextEditingDelegate, public ComboBoxDataSource {
    OBJECT_CLASS(FBComboAssociation)
public:
    using FBAssociation::FBAssociation;

    const Array& aspects() const override;
    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;

    void setMode(int mode);
    int mode() const { return mode_; }
    // The enabled state the combo box gets whenever the association shows a chosen value.
    void setComboBoxEnabled(bool enabled) { enableComboBox_ = enabled; }

    long numberOfItemsInComboBox(ComboBox* comboBox) override;
    Object* comboBoxObjectValueForItemAtIndex(ComboBox* comboBox, long index) override;

    bool controlTextShouldEndEditing(Control* control, FieldEditor* fieldEditor) override;
    void controlTextDidEndEditing(Notification* notification) override;
    void comboChose(Object* sender);

    // The index of the combo box's text among the titles (selected when found), else -1 with no
    // item selected.
    long selectItemFromStringValue();
    void populateSelectionToDisplayGroup();
    void mouseDownWithCommandAndControl();
    void notifyControlCarrier();

private:
    ComboBox* comboBox() const;
    // The title of the listed object at the index; nil outside the list or without a title.
    String* titleAtIndex(long index) const;
    long indexOfTitle(const String* title) const;
    void showItem(long index);
    // The first to-one relationship of the list's entity whose destination the entity is, or
    // derives from; nil when there is none.
    OVRelationship* linkRelationshipTo(OVEntity* destination) const;
    OVEntity* listEntity() const;
    // The index in the list of the object that the selected object's key holds, directly or as
    // the destination of a listed object's to-one relationship; -1 when it is not listed.
    long indexOfChosenObject(Object& selected, const String& key) const;

    int mode_ = 0;
    bool enableComboBox_ = true;
    // The titles of the listed objects (the null value for one without a title), taken when the
    // combo box first asks after its items were reloaded.
    const Array& titles() const;
    mutable Ref<Array> titles_;
};

// Posted after each choice of the person, with the combo box as object.
DECLARE_NOTIFICATION_NAME(FBComboClickedNotification);

// Creates a combo association, binds "titles", establishes it and refreshes at once.
void bindToDisplayGroup(ComboBox& comboBox, OVDisplayGroup* displayGroup, const String* key);
