#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

class OVEntity;

// The set of entities that one editing context works with. This is what entities ask of their
// model; the model class implements it.
class OVModel : public Object {
    OBJECT_CLASS(OVModel)
public:
    // The entity of that name; nil when the model has none.
    virtual Ref<OVEntity> entityNamed(const String& name) const = 0;
};
