/*
 * Applies the ASCII table to strings without changing them: one function converts the whole text
 * into a new string, the other reports the next match in a range and its replacement.
 */
#include "Baserik/TextConversion/SRStringAsciiExtension.h"

#include "Baserik/TextConversion/ConversionTables.h"
#include "Baserik/TextConversion/ReplacementSearch.h"

Ref<String> asciiRepresentation(const String& self)
{
    return String::withCharacters(unicodeToASCII().apply(self.characters()));
}

Range rangeOfUnicodeWithAsciiReplacement(const String& self, Ref<String>* replacement, Range range)
{
    return rangeOfReplacement(unicodeToASCII(), self, replacement, range);
}
