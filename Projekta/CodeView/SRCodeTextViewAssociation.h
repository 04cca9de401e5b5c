#pragma once

#include "Appterra/Desktop/Associations/FBTextViewAssociation.h"

// Binds a code text view to a key whose value is stored code (TXCodeAttributedText.h): each
// property marker is shown as its key path in names, marked and coloured, and written back as the
// marker, so unchanged code is stored as it was read. An empty text stores nil. The view's change
// notifications are off while the value is loaded.
class SRCodeTextViewAssociation : public FBTextViewAssociation {
    OBJECT_CLASS(SRCodeTextViewAssociation)
public:
    using FBTextViewAssociation::FBTextViewAssociation;

    void subjectChanged() override;
    Ref<AttributedString> attributedStringForString(const String* text) override;
    bool populateToDisplayGroup() override;
};
