#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"
#include "Quarivo/MapViewer/SRMapViewGenericClientProtocol.h"

class OVDisplayGroup;

// The controller of the localities list: imports localities from a tab-separated file, shows the
// selected ones on the shared map viewer and selects those picked there. Its outlet is connected
// by the form's markup. Location opens the selected locality's location in its viewer.
class Contacts_LocalityCollectionController : public NativeSuperController, public SRMapViewGenericClientProtocol {
    OBJECT_CLASS(Contacts_LocalityCollectionController)
public:
    // Actions of the form.
    void importCSV(Object* sender);
    void showMap(Object* sender);
    // The selected locality's location in its viewer, where it is looked up and placed.
    void showLocation(Object* sender);

    // The map's answer: the localities of these identities become the selection.
    void selectObjectsWithObjectIDs(Array* objectIDs) override;
    OVEditingContext* editingContext() override;

    void setLocalityDisplayGroup(OVDisplayGroup* group) { localityDisplayGroup_ = group; }

private:
    WeakRef<OVDisplayGroup> localityDisplayGroup_;
};
