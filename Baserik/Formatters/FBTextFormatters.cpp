/*
 * Turns a value into text and reshapes it for its destination: single-line text, LaTeX, upper case
 * or HTML. Two routes lead in: textOfValue also finds a text for numbers and other objects, while
 * the slash, upper case and HTML formatters take texts alone and answer nil for the rest.
 * Substitutions run through replaced, which passes nil on, so a missing value needs no special
 * case there. The formatters add no state of their own.
 */
#include "Baserik/Formatters/FBTextFormatters.h"

#include "Baserik/TextConversion/SRStringHTMLExtension.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <string_view>

DEFINE_CLASS(FBNoLFFormatter, FBFormatter);
DEFINE_CLASS(FBNBTeXFormatter, FBFormatter);
DEFINE_CLASS(FBLFTeXFormatter, FBFormatter);
DEFINE_CLASS(FBTeXFormatter, FBFormatter);
DEFINE_CLASS(FBSlashTeXFormatter, FBFormatter);
DEFINE_CLASS(FBUppercaseFormatter, FBFormatter);
DEFINE_CLASS(FBHTMLFormatter, FBFormatter);

namespace {

Ref<String> textOfValue(Object* value)
{
    if (auto* text = as<String>(value))
        return Ref<String>(text);
    if (auto* number = as<Number>(value))
        return number->stringValue();
    return descriptionOf(value);
}

Ref<String> replaced(const Ref<String>& text, std::string_view target, std::string_view replacement)
{
    if (!text)
        return nullptr;
    return text->stringByReplacingOccurrencesOfString(*String::withUTF8(target), *String::withUTF8(replacement));
}

// True also for the empty text. Two line feeds arrive here as " \newline  \newline " and are
// stepped over blank by blank and command by command; the first thing that is neither ends the
// scan with false.
bool holdsOnlyBlanksAndLineBreaks(std::u16string_view latex)
{
    constexpr std::u16string_view LineBreak = u"\\newline";
    for (size_t index = 0; index < latex.size();) {
        if (latex[index] == u' ' || latex[index] == u'\t') {
            ++index;
            continue;
        }
        if (!latex.substr(index).starts_with(LineBreak))
            return false;
        index += LineBreak.size();
    }
    return true;
}

} // namespace

Ref<String> FBNoLFFormatter::stringForObjectValue(Object* value) { return replaced(textOfValue(value), "\n", " "); }

Ref<String> FBNBTeXFormatter::stringForObjectValue(Object* value)
{
    Ref<String> text = textOfValue(value);
    if (!text)
        return nullptr;
    // Blanks are exchanged after the conversion, so that "~" reaches LaTeX as a command and is not
    // itself converted as text.
    return replaced(latexRepresentation(*text), " ", "~");
}

Ref<String> FBLFTeXFormatter::stringForObjectValue(Object* value)
{
    // The marker carries the line feeds through the LaTeX conversion, which would otherwise turn
    // them into paragraph breaks.
    constexpr std::string_view LineFeedMarker = "CAabBC";
    Ref<String> marked = replaced(textOfValue(value), "\n", LineFeedMarker);
    if (!marked)
        return nullptr;
    Ref<String> latex = replaced(latexRepresentation(*marked), LineFeedMarker, " \\newline ");
    if (holdsOnlyBlanksAndLineBreaks(latex->characters()))
        return String::string();
    return latex;
}

Ref<String> FBTeXFormatter::stringForObjectValue(Object* value) { return replaced(textOfValue(value), "/", " "); }

Ref<String> FBSlashTeXFormatter::stringForObjectValue(Object* value)
{
    auto* text = as<String>(value);
    if (!text)
        return nullptr;
    // "a/b" becomes "a\slash b": the blank ends the command name, as LaTeX would otherwise read
    // "\slashb". Inserted after the conversion, which would otherwise get the backslash as text.
    return replaced(latexRepresentation(*text), "/", "\\slash ");
}

Ref<String> FBUppercaseFormatter::stringForObjectValue(Object* value)
{
    auto* text = as<String>(value);
    return text ? text->uppercaseString() : nullptr;
}

Ref<String> FBHTMLFormatter::stringForObjectValue(Object* value)
{
    auto* text = as<String>(value);
    return text ? htmlRepresentation(*text) : nullptr;
}
