#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class OVDisplayGroup;

// The role assignment form: the people working for companies who hold the selected roles are
// fetched (without a selected role a beep), and the selected people take the selected role, the
// observers of their list told before and after. Its outlets are connected by the form's markup.
class Contacts_CompanyContactRolesController : public NativeSuperController {
    OBJECT_CLASS(Contacts_CompanyContactRolesController)
public:
    void fetch(Object* sender);
    void apply(Object* sender);

    // Outlets.
    void setRoleDisplayGroup(OVDisplayGroup* group) { roleDisplayGroup_ = group; }
    void setIntermediateDisplayGroup(OVDisplayGroup* group) { intermediateDisplayGroup_ = group; }

private:
    WeakRef<OVDisplayGroup> roleDisplayGroup_;
    WeakRef<OVDisplayGroup> intermediateDisplayGroup_;
};
