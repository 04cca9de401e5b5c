#pragma once

// The outlets of the inspectors' documents: a weak reference with its getter and the setter the
// document's outlet connection calls ("set" and the capitalised name), registered by OUTLET_SETTER.

#include "Platform/Core/Runtime/WeakRef.h"

#define INSPECTOR_OUTLET(Kind, name)                                                               \
public:                                                                                            \
    Kind* name() const { return name##_.get(); }                                                   \
    void set_##name(Object* object) { name##_ = as<Kind>(object); }                                \
                                                                                                   \
private:                                                                                           \
    WeakRef<Kind> name##_;

#define OUTLET_SETTER(Class, Name, name) c.keySetter("set" #Name ":", &Class::set_##name)
