#pragma once

#include "Platform/Core/Values/String.h"

// Identifier names have three forms: as typed (an index in subscript digits U+2080..U+2089 after
// the first character, x₁; accents may be combining characters), the underscore form that keys
// coefficient and identifier dictionaries (x_1), and the MathML presentation form.

// Without its first character when the text begins with "d".
Ref<String> stringAfterRemovingLeadingD(const String& self);
// Without the combining right arrow above (U+20D7) and the combining dot above (U+0307).
Ref<MutableString> stringAfterRemovingAllAccents(const String& self);
// The underscore form: texts of one character or none unchanged; otherwise the accents removed
// and the subscript digits after the first character moved behind "_" as plain digits (x₁₂ →
// x_12).
Ref<String> stringAfterReplacingSuffixesToUnderscore(const String& self);
// The reverse: the text before the first "_" followed by each decimal digit after it as a
// subscript digit (x_12 → x₁₂); other characters after the "_" are dropped.
Ref<String> stringAfterReplacingUnderscoresWithSuffixes(const String& self);

// The name and the index (plain digits, empty when there is none) of the underscore form, without
// accents. Shared by the underscore and the presentation forms.
void splitIdentifierIndex(const String& self, std::u16string& name, std::u16string& index);
