#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class ComboBox;
class OVDisplayGroup;
class TextField;

// The check-outs of stored files: those taken on or after the day in the field (today when the
// form opens; any day when empty) by the user chosen in the box (anybody when it is empty).
class Contacts_FileAccessController : public NativeSuperController {
    OBJECT_CLASS(Contacts_FileAccessController)
public:
    void awakeFromSleep() override;
    void fetch(Object* sender);

    void setAccessDisplayGroup(OVDisplayGroup* group) { accessDisplayGroup_ = group; }
    void setUserDisplayGroup(OVDisplayGroup* group) { userDisplayGroup_ = group; }
    void setFromField(TextField* field) { fromField_ = field; }
    void setUserBox(ComboBox* box) { userBox_ = box; }

private:
    WeakRef<OVDisplayGroup> accessDisplayGroup_;
    WeakRef<OVDisplayGroup> userDisplayGroup_;
    WeakRef<TextField> fromField_;
    WeakRef<ComboBox> userBox_;
};
