#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

// The custom logic of the meta entities whose rows are meta-model classes (TXMetaRow): it hands
// the change and save checks to the row's own hooks. The object-store model finds it by name and
// gives one shared instance to each such entity when it loads.
class TXMetaLogic : public OVCustomClassProtocol {
    OBJECT_CLASS(TXMetaLogic)
public:
    bool shouldChangeProperty(const String& key, OVObject& object) override;
    bool shouldChangePropertyToValue(const String& key, Object* value, OVObject& object) override;
    void didChangeProperty(const String& key, OVObject& object) override;
    std::shared_ptr<Exception> validateForSave(OVObject& object) override;
    std::shared_ptr<Exception> validateForDelete(OVObject& object) override;
};
