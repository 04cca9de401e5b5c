#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

// What the model asks of a meta property row (the stored description of a property of a class
// of the application) when it builds foreign keys. The meta-model classes implement it.
class TXProperty : public Object {
    OBJECT_CLASS(TXProperty)
public:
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
