#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class OVDisplayGroup;
class TextField;

// The controller of the zip regions form: the zip codes beginning with the text of its zip field
// (Return searches; at least two characters), and zip codes assigned to regions from a
// tab-separated file (ZipRegionImport). Its outlets are connected by the form's markup.
class Contacts_ZipRegionsZipsController : public NativeSuperController {
    OBJECT_CLASS(Contacts_ZipRegionsZipsController)
public:
    void awakeFromSleep() override;
    // Actions of the form.
    void fetch(Object* sender);
    void importCSV(Object* sender);

    // Outlets.
    void setRegionDisplayGroup(OVDisplayGroup* group) { regionDisplayGroup_ = group; }
    void setPositionDisplayGroup(OVDisplayGroup* group) { positionDisplayGroup_ = group; }
    void setZipField(TextField* field) { zipField_ = field; }

private:
    WeakRef<OVDisplayGroup> regionDisplayGroup_;
    WeakRef<OVDisplayGroup> positionDisplayGroup_;
    WeakRef<TextField> zipField_;
};
