#pragma once

#include "Platform/Core/Runtime/Object.h"

#include <optional>

// What a value answers to intValue, longLongValue, floatValue and doubleValue: numbers and texts
// answer them (texts by their leading number), nil and other objects do not.
std::optional<int> intValueOf(const Object* value);
std::optional<long long> longLongValueOf(const Object* value);
std::optional<float> floatValueOf(const Object* value);
std::optional<double> doubleValueOf(const Object* value);
