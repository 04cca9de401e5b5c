#pragma once

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/Key.h"

class Exception;
class OVQualifier;

// The base of most meta-model rows: on insertion a row gets a fresh "identification", its handle
// across databases. Also the few lookups the meta rows share.
//
// The change rules of a meta class are the virtual hooks below; the custom logic of the meta
// entities (TXMetaLogic) calls them from the object's change and save sequence.
class TXBase : public OVObject {
    OBJECT_CLASS(TXBase)
public:
    void awakeFromInsertionInEditingContext(OVEditingContext& context) override;

    virtual bool shouldChangeMetaProperty(const String& key) { return true; }
    virtual bool shouldChangeMetaPropertyToValue(const String& key, Object* value) { return true; }
    virtual void didChangeMetaProperty(const String& key) {}
    // nil accepts; an exception object (not raised) refuses.
    virtual std::shared_ptr<Exception> validateMetaForSave();
    virtual std::shared_ptr<Exception> validateMetaForDelete();

    // The platform's globally unique string with every "_" replaced by "Y".
    static Ref<String> newIdentification();

    // The rows of the entity that satisfy the qualifier, inserted ones included.
    static Ref<Array> fetchRows(OVEditingContext& context, const char* entityName, Ref<OVQualifier> qualifier,
        const Array* sortOrderings = nullptr);
    // A new row of the entity, inserted into the context; nil when the model has no such entity.
    static Ref<OVObject> insertRow(OVEditingContext& context, const char* entityName);

    // Reads of this row's values that answer nil for unknown keys and the null value.
    Ref<Object> value(const String& key) const;
    Ref<String> text(const String& key) const;
    // The value as an integer; 0 when unset.
    int32_t integer(const String& key) const;
    // The value of the to-many relationship; empty when unset.
    Ref<Array> rows(const String& key) const;
};
