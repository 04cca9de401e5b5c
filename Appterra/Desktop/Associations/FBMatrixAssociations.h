#pragma once

#include "Appterra/Desktop/Associations/FBAssociation.h"

// A column of check boxes bound to one number ("value"): bit i is the box with tag i (tags 0 to
// 30). No box on stores no value, not 0.
class FBSwitchMatrixAssociation : public FBAssociation {
    OBJECT_CLASS(FBSwitchMatrixAssociation)
public:
    using FBAssociation::FBAssociation;

    const Array& aspects() const override;
    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;
    void matrixClicked();
};

// A column of radio buttons bound to a tag ("selectedTag") or a title ("selectedTitle"): the
// button of that tag, else of that title, is on; no value shows none on.
class FBRadioMatrixAssociation : public FBAssociation {
    OBJECT_CLASS(FBRadioMatrixAssociation)
public:
    using FBAssociation::FBAssociation;

    const Array& aspects() const override;
    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;
    void selectionChanged();
};
