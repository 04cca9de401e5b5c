#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class Array;

// A function that may be applied to an argument (sin, ln, det ...): what the user types and sees,
// its MathML element name, its LaTeX, its arity and the identifier class of its result. Immutable.
class SDMFunction : public Object {
    OBJECT_CLASS(SDMFunction)
public:
    SDMFunction(Ref<String> screenRep, Ref<String> mathml, Ref<String> latex, int32_t arity, Ref<String> resultingClassName);
    // The texts are copied, the class name is shared.
    static Ref<SDMFunction> functionWithScreen(const String& screenRep, const String& mathml, const String* latex, int32_t arity,
        Ref<String> resultingClassName);

    const Ref<String>& screenRep() const noexcept { return screenRep_; }
    const Ref<String>& mathml() const noexcept { return mathml_; }
    // The stored LaTeX, else a backslash followed by the MathML name.
    Ref<String> latex() const;
    int32_t arity() const noexcept { return arity_; }
    const Ref<String>& resultingClassName() const noexcept { return resultingClassName_; }

    Ref<String> description() const override { return screenRep_; }

private:
    Ref<String> screenRep_;
    Ref<String> mathml_;
    Ref<String> latex_;
    int32_t arity_;
    Ref<String> resultingClassName_;
};

// The function table: built once on first use, never changed. All operations are class-level.
class SDMFunctionManager {
public:
    // The functions in table order.
    static const Array& functions();
    static Ref<SDMFunction> functionForScreen(const String& text);
    // The last function whose screen text equals the text, or none. With the flag given, it tells
    // whether the text is the beginning of any function's screen text (the like pattern of the
    // text followed by "*").
    static Ref<SDMFunction> functionForScreen(const String& text, bool* couldBecomeOne);
    // The screen texts of the functions whose screen text ends the text, in table order.
    static Ref<Array> functionsForString(const String& text);
    // The last function whose MathML name equals the name, or none.
    static Ref<SDMFunction> functionForMathML(const String& name);
};

// The absolute value: the negated argument when it is below zero, else the argument.
double dabs(double value);
