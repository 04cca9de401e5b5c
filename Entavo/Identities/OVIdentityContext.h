#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Number;
class OVModel;
class String;

// What object identities ask of an editing context to write texts that hold across processes and
// to read them back. Editing contexts implement it.
class OVIdentityContext {
public:
    virtual ~OVIdentityContext() = default;

    // The name of the entity built from the meta class row with that key in the loaded
    // application; nil when there is none.
    virtual Ref<String> entityNameForClassId(const Number& classId) const = 0;
    // The model of the context's entities; nil when it has none.
    virtual OVModel* model() const = 0;
};
