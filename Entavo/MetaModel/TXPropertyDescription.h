#pragma once

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class Object;

// What the model and the object framework ask of a meta property row (the stored description of
// a property of a class of the application). A protocol: the meta property rows (TXProperty)
// implement it, and so do the stand-ins of tests; every implementation is an Object, reached
// through `row`.
class TXPropertyDescription {
public:
    virtual ~TXPropertyDescription() = default;

    // The row itself, for key-value lookups and weak links.
    Object& row() const;

    virtual Ref<String> columnName() const = 0;
    // The foreign-key attribute name of a to-one reference property; nil for a one-to-many one.
    virtual Ref<String> attributeName() const = 0;
    // The foreign-key attribute name on the destination side of a one-to-many property; nil
    // otherwise.
    virtual Ref<String> backToAttributeName() const = 0;
    virtual bool isOneToManyRelationship() const = 0;

    // What the object framework reads of a property; rows that do not describe it answer nil or NO.
    virtual Ref<String> name() const { return nullptr; }
    // Computed by the custom logic rather than stored by the user.
    virtual bool isDerived() const { return false; }
    // A derived value stored in the object like an attribute.
    virtual bool isCached() const { return false; }
    // Dependent values are not asked whether they accept a proposed value of this property.
    virtual bool suppressShouldChangePopulation() const { return false; }
    // Whether duplicating an object duplicates this property's value (its related objects).
    virtual bool shouldBeDuplicated() const { return false; }
    // The category kind ("category.kind"): 6 for a many-to-many property; -1 when unknown.
    virtual int32_t categoryKind() const { return -1; }
    static constexpr int32_t ManyToManyCategoryKind = 6;
    // The role of a many-to-many property; nil for none.
    virtual Ref<Object> role() const { return nullptr; }
};

// The property description of a row; nullptr for an object that is none.
TXPropertyDescription* propertyDescriptionOf(Object* row);
