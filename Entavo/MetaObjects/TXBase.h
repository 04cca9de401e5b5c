#pragma once

#include "Entavo/MetaObjects/TXMetaRow.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Key.h"

class OVQualifier;

// The base of most meta-model rows: on insertion a row gets a fresh "identification", its handle
// across databases. Also the few lookups the meta rows share. Its change rules are the hooks of
// TXMetaRow.
class TXBase : public OVObject, public TXMetaRow {
    OBJECT_CLASS(TXBase)
public:
    void awakeFromInsertionInEditingContext(OVEditingContext& context) override;

    // The value to store for one of the code keys: nil for a text with no character other than
    // white space and line breaks (and for nil).
    static Ref<Object> codeTextToStore(Object* value);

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

protected:
    // TXPropertyRowsDidChangeNotification for the row's context.
    void postPropertyRowsDidChange();
};

// Posted by a class row (its properties or its parent changed) and by a property row (its name or
// its class changed), with the row's editing context as object: lookups of properties by name
// cached by the classes of that context no longer hold.
DECLARE_NOTIFICATION_NAME(TXPropertyRowsDidChangeNotification);
