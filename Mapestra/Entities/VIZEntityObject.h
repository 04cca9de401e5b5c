#pragma once

#include "Entavo/Objects/OVObject.h"
#include "Entavo/Objects/OVCustomClassProtocol.h"

// The common base of the classes of the map database's entities: it receives the changes of its
// own properties. The model gives its entities one shared VIZEntityLogic, which hands every change
// that runs custom logic to the object.
class VIZEntityObject : public OVObject {
    OBJECT_CLASS(VIZEntityObject)
public:
    virtual void didChangeMapProperty(const String& key);
    // takeValueForKey with the change sequence, only when the value differs from the one stored;
    // unchecked while the object has no editing context.
    void takeChangedValue(Object* value, const String& key);
    // Intermediate rows (of a highway or an edge) in the order of their "sortIndex"; rows of
    // equal index keep their order.
    static Ref<Array> sortedBySortIndex(const Array* intermediates);
};

class VIZEntityLogic : public OVCustomClassProtocol {
    OBJECT_CLASS(VIZEntityLogic)
public:
    void didChangeProperty(const String& key, OVObject& object) override;
};
