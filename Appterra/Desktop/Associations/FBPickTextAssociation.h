#pragma once

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"

// Turns a text field into a search field: every change of its text filters the objects a display
// group already holds, by "matchKey1" to "matchKey3" (the text anywhere in the key's value) or
// "leftMatchKey1" (the value begins with the text), ignoring letter case. An empty field shows
// all objects again; nothing is fetched.
class FBPickTextAssociation : public FBAssociation, public ControlTextEditingDelegate {
    OBJECT_CLASS(FBPickTextAssociation)
public:
    using FBAssociation::FBAssociation;

    const Array& aspects() const override;
    void establishConnection() override;
    void breakConnection() override;
    // The field shows what the person typed.
    void subjectChanged() override {}
    void controlTextDidChange(Notification* notification) override;
};
