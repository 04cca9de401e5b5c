#pragma once

#include "Facetta/Markup/GSMarkupTagObject.h"

// The "instance" tag: an object of the class "instanceOf" names, usually a controller of a form
// or of the business modules. A module-prefixed name whose class is missing falls back to the
// name after the first "_". Only classes made by a factory are made; without "instanceOf" there is
// no platform object.
class GSMarkupTagInstance : public GSMarkupTagObject {
    OBJECT_CLASS(GSMarkupTagInstance)
public:
    const Class* defaultPlatformObjectClass() const override { return nullptr; }

protected:
    const Class* platformObjectAlloc() override;
};
