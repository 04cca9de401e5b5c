#pragma once

#include "Platform/Core/Runtime/Ref.h"

class Dictionary;
class Number;

// The smallest whole number n of at least 1 for which the dictionary holds no number key n. (The
// foundation library's freeNumberKey counts up from the dictionary's count instead.)
Ref<Number> freeNumberKeyFromOne(const Dictionary& dictionary);
