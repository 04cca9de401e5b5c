/*
 * Computes display texts for users, changes and operands, and finds the object a reminder points
 * to. The results are worked out from the row's key values on each call. Stored Null objects are
 * turned into nil where values are read directly, and lookups that need an editing context give
 * nil without one.
 */
#include "Entavo/MetaObjects/TXRecordRows.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/MetaObjects/TXProperty.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"

DEFINE_CLASS(_User_, OVObject, c.keyAccessor("stringRepresentation", &_User_::stringRepresentation););
DEFINE_CLASS(TXObjectModification, OVObject,
    c.keyAccessor("stringRepresentation", &TXObjectModification::stringRepresentation););
DEFINE_CLASS(TXSubmission, OVObject, c.keyAccessor("target", &TXSubmission::target););
DEFINE_CLASS(TXProperty_operands, TXBase,
    c.keyAccessor("fullyQualifiedPropertyName", &TXProperty_operands::fullyQualifiedPropertyName);
    c.keyAccessor("humanReadableKey", &TXProperty_operands::humanReadableKey););

Ref<String> _User_::stringRepresentation() { return String::format("[User] %@", nilForNull(valueForKey("username"_key)).get()); }

Ref<String> TXObjectModification::stringRepresentation() const
{
    // The key-value reads are made through a non-const pointer; the row itself is not changed
    // here.
    auto* self = const_cast<TXObjectModification*>(this);
    return String::format("<TXObjectModification %@ %@>", nilForNull(self->valueForKeyPath(*"modifier.username"_s)).get(),
        nilForNull(self->valueForKey("modification"_key)).get());
}

// A row outside an editing context answers nil even when "targetId" is set, as the context does
// the lookup.
Ref<OVObject> TXSubmission::target()
{
    auto targetId = nilForNull(valueForKey("targetId"_key));
    auto* context = editingContext();
    return targetId && context ? context->objectWithPrimaryKey(targetId.get(), *"TXObject"_s) : nullptr;
}

// Both names are reached by key paths through the linked property, not stored in the operand row.
Ref<String> TXProperty_operands::fullyQualifiedPropertyName() const
{
    return String::format("%@::%@", value("txproperty.backTo_TXClass_properties.name"_key).get(), value("txproperty.name"_key).get());
}

// The context is needed to turn the property IDs in the stored path into names.
Ref<String> TXProperty_operands::humanReadableKey() const
{
    auto key = text("key"_key);
    auto* context = editingContext();
    return key && context ? TXClass::stringForPropIDRepresentation(*key, *context) : nullptr;
}
