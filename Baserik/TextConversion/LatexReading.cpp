/*
 * Reads LaTeX notation back into plain text, and puts protective braces around capitals or takes
 * them off. textFromLatex runs the two notation tables over the text and drops the braces last,
 * with the same function that undoes embracingUppercaseCharacters.
 */
#include "Baserik/TextConversion/LatexConversion.h"

#include "Baserik/TextConversion/ConversionTables.h"
#include "Baserik/TextConversion/ReplacementTable.h"
#include "Platform/Core/Values/CharacterSet.h"

namespace {

bool isUppercaseLetter(char16_t character)
{
    static const Ref<CharacterSet> uppercase = CharacterSet::uppercaseLetterCharacterSet();
    return uppercase->characterIsMember(character);
}

} // namespace

std::u16string textFromLatex(std::u16string_view latex)
{
    // The order matters: "{\'e}" has to be taken whole by the first phase, since the second knows
    // only "\'e" and would leave "{é}".
    std::u16string text = latexToTextFirstPhase().apply(latex);
    latexToTextSecondPhase().applyInPlace(text);
    return removingEmbracesFromUppercaseCharacters(text);
}

std::u16string embracingUppercaseCharacters(std::u16string_view text)
{
    std::u16string result;
    result.reserve(text.size() + text.size() / 4);
    bool inMath = false;
    for (size_t position = 0; position < text.size(); ++position) {
        char16_t character = text[position];
        if (character == u'$')
            inMath = !inMath;
        // The first character stays bare, so "DNA" becomes "D{N}{A}".
        bool embrace = position > 0 && !inMath && isUppercaseLetter(character);
        if (embrace)
            result.push_back(u'{');
        result.push_back(character);
        if (embrace)
            result.push_back(u'}');
    }
    return result;
}

std::u16string removingEmbracesFromUppercaseCharacters(std::u16string_view text)
{
    std::u16string result;
    result.reserve(text.size());
    for (size_t position = 0; position < text.size(); ++position) {
        // Exactly one capital between the braces counts: "{N}" becomes "N", while "{NA}" stays.
        // The length test keeps both look-aheads inside the text.
        bool embraced = text[position] == u'{' && position + 2 < text.size() && text[position + 2] == u'}'
            && isUppercaseLetter(text[position + 1]);
        if (embraced) {
            result.push_back(text[position + 1]);
            position += 2;
        } else {
            result.push_back(text[position]);
        }
    }
    return result;
}
