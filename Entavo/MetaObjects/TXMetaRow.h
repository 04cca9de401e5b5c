#pragma once

#include <memory>

class Exception;
class Object;
class String;

// The change and save checks of a meta-model row, whatever its base (TXBase or a plain link row
// such as TXForm_users or TXRelation). The custom logic of the meta entities (TXMetaLogic) calls
// them from the object's change and save sequence; a row implements it next to its OVObject base.
class TXMetaRow {
public:
    virtual ~TXMetaRow() = default;

    virtual bool shouldChangeMetaProperty(const String& key) { return true; }
    virtual bool shouldChangeMetaPropertyToValue(const String& key, Object* value) { return true; }
    virtual void didChangeMetaProperty(const String& key) {}
    // nil accepts; an exception object (not raised) refuses.
    virtual std::shared_ptr<Exception> validateMetaForSave() { return nullptr; }
    virtual std::shared_ptr<Exception> validateMetaForDelete() { return nullptr; }
};
