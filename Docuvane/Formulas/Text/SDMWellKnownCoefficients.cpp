/*
 * Compares the whole name with each constant in turn, so "ex" or "pi" gives null rather than a
 * partial match.
 */
#include "Docuvane/Formulas/Text/SDMWellKnownCoefficients.h"

#include "Platform/Core/Values/Number.h"

#include <numbers>

Ref<Number> valueForWellKnownCoefficientWithName(const String& name)
{
    if (name.isEqualToASCII("e"))
        return Number::numberWithFloat(std::numbers::e_v<float>);
    if (name.length() == 1 && name.characterAtIndex(0) == u'\u03C0')
        return Number::numberWithFloat(std::numbers::pi_v<float>);
    return nullptr;
}
