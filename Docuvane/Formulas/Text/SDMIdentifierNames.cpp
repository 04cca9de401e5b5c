/*
 * Converts identifier names between subscript digits and the underscore form, one UTF-16 unit at a
 * time. The way to the underscore form goes through splitIdentifierIndex, which removes accents
 * first, so they are lost there; the way back only shifts the digits after the underscore and
 * cannot restore them.
 */
#include "Docuvane/Formulas/Text/SDMIdentifierNames.h"

namespace {

constexpr char16_t combiningRightArrowAbove = 0x20D7;
constexpr char16_t combiningDotAbove = 0x0307;
constexpr char16_t subscriptZero = 0x2080;
constexpr char16_t subscriptNine = 0x2089;
// Distance between a plain digit and its subscript: "1" is 0x31, and 0x31 + 0x2050 gives 0x2081.
constexpr char16_t subscriptOffset = 0x2050;

} // namespace

Ref<String> stringAfterRemovingLeadingD(const String& self)
{
    if (self.length() > 0 && self.characterAtIndex(0) == u'd')
        return self.substringFromIndex(1);
    return String::withCharacters(self.characters());
}

Ref<MutableString> stringAfterRemovingAllAccents(const String& self)
{
    std::u16string kept;
    for (char16_t character : self.characters()) {
        if (character != combiningRightArrowAbove && character != combiningDotAbove)
            kept += character;
    }
    return make<MutableString>(std::move(kept));
}

void splitIdentifierIndex(const String& self, std::u16string& name, std::u16string& index)
{
    const std::u16string plain = stringAfterRemovingAllAccents(self)->characters();
    name.clear();
    index.clear();
    for (size_t position = 0; position < plain.size(); ++position) {
        const char16_t character = plain[position];
        // A subscript digit in first place stays in the name, so the name is empty only if nothing
        // but accents was there. Later digits are collected wherever they stand: a₁b₂ gives the
        // name ab and the index 12.
        if (position > 0 && character >= subscriptZero && character <= subscriptNine)
            index += static_cast<char16_t>(character - subscriptOffset);
        else
            name += character;
    }
}

Ref<String> stringAfterReplacingSuffixesToUnderscore(const String& self)
{
    if (self.length() <= 1)
        return String::withCharacters(self.characters());
    std::u16string name;
    std::u16string index;
    splitIdentifierIndex(self, name, index);
    if (index.empty())
        return String::withCharacters(std::move(name));
    return String::withCharacters(name + u"_" + index);
}

Ref<String> stringAfterReplacingUnderscoresWithSuffixes(const String& self)
{
    const std::u16string& characters = self.characters();
    // Only the first underscore divides the text. A second one is no digit and is dropped, so
    // x_1_2 becomes x₁₂.
    const size_t underscore = characters.find(u'_');
    if (underscore == std::u16string::npos)
        return String::withCharacters(characters);
    std::u16string result = characters.substr(0, underscore);
    for (size_t position = underscore + 1; position < characters.size(); ++position) {
        const char16_t character = characters[position];
        if (character >= u'0' && character <= u'9')
            result += static_cast<char16_t>(character + subscriptOffset);
    }
    return String::withCharacters(std::move(result));
}
