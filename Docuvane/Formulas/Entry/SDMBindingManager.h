#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class Number;

// One row of the binding table: a part class, its MathML operator element and the structure
// stroke that inserts it. Immutable.
class SDMBinding : public Object {
    OBJECT_CLASS(SDMBinding)
public:
    SDMBinding(const String& className, const String& mathml, char16_t strokecode);

    const Ref<String>& className() const noexcept { return className_; }
    const Ref<String>& mathml() const noexcept { return mathml_; }
    char16_t strokecode() const noexcept { return strokecode_; }
    // The code as a number, for key-value matching.
    Ref<Number> strokeNumber() const;

private:
    Ref<String> className_;
    Ref<String> mathml_;
    char16_t strokecode_;
};

// The binding table of the structure part kinds, built once. Each lookup answers the last row whose
// field equals the one asked for, or none: the subscript row carries the power's stroke, so the
// power stroke finds the power row, and the subscript stroke has no row (rows handle it
// themselves).
class SDMBindingManager {
public:
    SDMBindingManager() = delete;

    static Ref<SDMBinding> bindingForStroke(char16_t strokecode);
    static Ref<SDMBinding> bindingForMathML(const String& tag);
    static Ref<SDMBinding> bindingForClassName(const String& className);
};
