#pragma once

#include "Platform/Core/Values/String.h"

#include <optional>

class Object;

// The comparison operations that every object offers to qualifiers (registered by name on the
// root class, so qualifiers send their operator selector to any value). The receiver is the
// object's value, the argument the value compared against.
bool isEqualTo(Object& self, Object* other);
bool isNotEqualTo(Object& self, Object* other);
bool isLessThan(Object& self, Object* other);
bool isGreaterThan(Object& self, Object* other);
bool isLessThanOrEqualTo(Object& self, Object* other);
bool isGreaterThanOrEqualTo(Object& self, Object* other);
// The receiver is an array holding the argument.
bool doesContain(Object& self, Object* other);
// The argument is an array holding the receiver.
bool containedIn(Object& self, Object* other);
// "*" is the only wildcard: a leading star only matches texts ending with the pattern's core, a
// trailing star only texts beginning with it, anything else texts containing it. The core is the
// pattern without stars; an empty core matches nothing. NO for a receiver that is no text.
bool isLikeString(Object& self, Object* pattern);
bool isCaseInsensitiveLikeString(Object& self, Object* pattern);

// The order of two values of one kind (numbers by numeric value, texts, dates, or any class
// registering "compare:"); nothing when they cannot be ordered.
std::optional<ComparisonResult> compareValues(Object& left, Object* right);
