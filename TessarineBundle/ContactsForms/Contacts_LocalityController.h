#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class Button;
class OVDisplayGroup;
class TextField;

// The controller of the locality lookup: the address typed (zip, city, street, the selected
// country) is looked up through the locate service, the addresses found are listed, and the
// selected ones become new localities. The localities listed are those of nobody, or with the
// switch on all. Its outlets are connected by the form's markup.
class Contacts_LocalityController : public NativeSuperController {
    OBJECT_CLASS(Contacts_LocalityController)
public:
    // Return in a field of the address looks it up; the localities are listed.
    void awakeFromSleep() override;
    // Actions of the form.
    void determineLocation(Object* sender);
    void addAddresses(Object* sender);
    void fetch(Object* sender);

    // Outlets.
    void setZipField(TextField* field) { zipField_ = field; }
    void setCityField(TextField* field) { cityField_ = field; }
    void setStreetField(TextField* field) { streetField_ = field; }
    void setCountryDisplayGroup(OVDisplayGroup* group) { countryDisplayGroup_ = group; }
    void setDicDisplayGroup(OVDisplayGroup* group) { dicDisplayGroup_ = group; }
    void setLocalityDisplayGroup(OVDisplayGroup* group) { localityDisplayGroup_ = group; }
    void setShowCompanySquaresSwitch(Button* button) { showCompanySquaresSwitch_ = button; }

private:
    WeakRef<TextField> zipField_;
    WeakRef<TextField> cityField_;
    WeakRef<TextField> streetField_;
    WeakRef<OVDisplayGroup> countryDisplayGroup_;
    WeakRef<OVDisplayGroup> dicDisplayGroup_;
    WeakRef<OVDisplayGroup> localityDisplayGroup_;
    WeakRef<Button> showCompanySquaresSwitch_;
};
