#pragma once

#include <functional>
#include <string>
#include <string_view>

// The text in Unicode normalization form KC (compatibility composition), except that every
// character for which `keep` answers true passes unchanged: the stretches between such characters
// are composed each on its own. The conversions keep the characters they have their own
// replacement for, so that "²" stays a superscript and a no-break space stays unbreakable.
std::u16string compatibilityComposed(std::u16string_view text, const std::function<bool(char16_t)>& keep);
