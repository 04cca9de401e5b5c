#pragma once

#include "Entavo/MetaObjects/TXBase.h"

// A database user.
class _User_ : public OVObject {
    OBJECT_CLASS(_User_)
public:
    // "[User] <username>".
    Ref<String> stringRepresentation();
};

// Who changed an object last and when.
class TXObjectModification : public OVObject {
    OBJECT_CLASS(TXObjectModification)
public:
    // "<TXObjectModification <modifier's username> <modification>>"; also the description.
    Ref<String> stringRepresentation() const;
    Ref<String> description() const override { return stringRepresentation(); }
};

// A resubmission: a reminder about an object, due at a date.
class TXSubmission : public OVObject {
    OBJECT_CLASS(TXSubmission)
public:
    // The object whose primary key is "targetId", looked up as a TXObject; nil when there is none.
    Ref<OVObject> target();
};

// An operand of a derived property: the operand property and its key path from the derived
// property's class, stored as a property-ID representation.
class TXProperty_operands : public TXBase {
    OBJECT_CLASS(TXProperty_operands)
public:
    // "<class>::<name>" of the operand property.
    Ref<String> fullyQualifiedPropertyName() const;
    // The stored key path in names.
    Ref<String> humanReadableKey() const;
};
