#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

// The custom logic of entities of shape and connector records, for objects whose class is not the
// record class: the stand-ins of form contexts, which keep no object class of their own. They get
// the record classes' keys and drop their built paths at every property change, as BezierPath and
// Connector objects do. An application's entity takes it by a custom-logic class of its name
// derived from it.
class BezierPathCustomLogic : public OVCustomClassProtocol {
    OBJECT_CLASS(BezierPathCustomLogic)
public:
    // "kindString", as the key "customLogicValue_kindString" of BezierPath.
    bool implementsCustomLogicValues() const override { return true; }
    Ref<Object> customLogicValueForKey(const String& key, OVObject& object) override;
    void takeCustomLogicValue(Object* value, const String& key, OVObject& object) override;
    void didChangeProperty(const String& key, OVObject& object) override;
};

class ConnectorCustomLogic : public OVCustomClassProtocol {
    OBJECT_CLASS(ConnectorCustomLogic)
public:
    void didChangeProperty(const String& key, OVObject& object) override;
};
