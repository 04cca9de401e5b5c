#pragma once

#include "Entavo/MetaObjects/TXMetaRow.h"
#include "Entavo/Objects/OVObject.h"

// A generic link from one object (through "backToTXObjectsourcesId") to another, the target
// ("backTo_TXObject_destinations").
class TXRelation : public OVObject, public TXMetaRow {
    OBJECT_CLASS(TXRelation)
public:
    // The represented object of the target.
    Ref<Object> representedObject() override;
    // Deleting the last link to a file ("Contacts_File" or below) asks whether the file goes too;
    // a file that cannot be deleted then refuses the link's deletion.
    std::shared_ptr<Exception> validateMetaForDelete() override;
};
