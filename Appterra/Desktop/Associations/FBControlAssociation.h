#pragma once

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"

class TextField;

// Binds the value ("value") and the enabled state ("enabled") of a text field, a check box or any
// other control. A text field edit is written back when it ends, with line breaks and tabs turned
// into blanks and other control characters removed; a check box writes 1 when on and no value
// when off (unless its GSButton is not editable, when the click is undone by a refresh). A key
// path ("location.street") is shown again when the object holding its last key changes, edited
// in another window of the same context too: the group hears only of its own objects.
class FBControlAssociation : public FBAssociation, public ControlTextEditingDelegate {
    OBJECT_CLASS(FBControlAssociation)
public:
    using FBAssociation::FBAssociation;

    const Array& aspects() const override;
    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;
    bool shouldDisplayGroupChangeSelection(OVDisplayGroup* displayGroup) override;

    void controlTextDidBeginEditing(Notification* notification) override;
    void controlTextDidEndEditing(Notification* notification) override;
    void buttonClicked(Object* sender);

private:
    void showValue();
    void showEnabledBinding();
    // Observes the object the shown key path's last key is read from, in place of the one before.
    void followHolder(Object* holder);

    bool editing_ = false;
    WeakRef<Object> followedHolder_;
    ObserverToken holderChanged_;
};

// Creates a control association for the field, binds "value" to the group and key and
// establishes it; the association lives as long as its connection. No refresh at once.
void bindToDisplayGroup(TextField& field, OVDisplayGroup* displayGroup, const String* key);
