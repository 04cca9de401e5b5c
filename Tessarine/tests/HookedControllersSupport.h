#pragma once

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Platform/Core/Runtime/Class.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/FormWindows/NativeSuperController.h"
#include "Tessarine/tests/hooked/HookedControllers.h"

#include <initializer_list>
#include <utility>

// A controller of the tests' plug-in "HookedControllers.bundle" (loaded as the program loads its
// plug-ins) in place of a form's controller: its outlets set by key as the form's connections set
// them, then woken as the form wakes its controllers, so that it takes the drops of its view. Nil
// when the plug-in or the class is missing.
inline Ref<Object> hookedController(const char* className, FBMarkupController& form,
    std::initializer_list<std::pair<const char*, Object*>> outlets)
{
    if (!loadBundleNamed(*String::withUTF8("HookedControllers")))
        return nullptr;
    const Class* hookedClass = classNamed(className);
    Ref<Object> made = hookedClass ? hookedClass->createInstance() : nullptr;
    auto* business = as<NativeSuperController>(made.get());
    if (!business)
        return nullptr;
    for (const auto& [key, value] : outlets)
        made->takeValueForKey(value, *String::withUTF8(key));
    business->setFormController(&form);
    business->awakeFromSleep();
    return made;
}
