#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class Button;
class OVDisplayGroup;
class TextField;

// The controller of the companies list: the quick search in its seek field (Return runs it), new
// companies with an empty location to fill in, and the map of the selected companies. Its outlets
// are connected by the form's markup.
class Contacts_CompaniesController : public NativeSuperController {
    OBJECT_CLASS(Contacts_CompaniesController)
public:
    // The form's owner hook: Return in the seek field searches.
    void awakeFromSleep() override;
    // Actions of the form.
    void fetch(Object* sender);
    void extensiveSeekSwitchClicked(Object* sender);
    void add(Object* sender);
    void showMap(Object* sender);

    // Outlets.
    void setCompanyDisplayGroup(OVDisplayGroup* group) { companyDisplayGroup_ = group; }
    void setContactClassDisplayGroup(OVDisplayGroup* group) { contactClassDisplayGroup_ = group; }
    void setSeekField(TextField* field) { seekField_ = field; }
    void setExtensiveSeekSwitch(Button* button) { extensiveSeekSwitch_ = button; }

private:
    Ref<String> seekText() const;

    WeakRef<OVDisplayGroup> companyDisplayGroup_;
    WeakRef<OVDisplayGroup> contactClassDisplayGroup_;
    WeakRef<TextField> seekField_;
    WeakRef<Button> extensiveSeekSwitch_;
};
