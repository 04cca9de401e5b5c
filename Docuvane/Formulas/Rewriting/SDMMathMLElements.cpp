/*
 * Reads formula MathML straight from its text, without building a tree. The measuring of one
 * element in elementEnd carries the rest: operandArrayFromOperandsString and applicationAt walk a
 * text by starting each element exactly where the previous one ended. Names and number contents
 * are returned as views into the caller's text and must not outlive it, while an Application holds
 * its own copies. Text that does not fit gives NoElement, an empty name or no value.
 */
#include "Docuvane/Formulas/Rewriting/SDMMathMLElements.h"

#include <charconv>
#include <cmath>
#include <string>

namespace SDMMathMLElements {

namespace {

bool isNameCharacter(char16_t character)
{
    return (character >= u'a' && character <= u'z') || (character >= u'A' && character <= u'Z') || (character >= u'0' && character <= u'9')
        || character == u'_' || character == u'-' || character == u':' || character == u'*';
}

// The position of the ">" closing the tag that opens at `open`, passing over quoted values.
size_t tagClose(std::u16string_view text, size_t open)
{
    // Holds the quote character that opened the current value, so the ">" in a="x>y" does not end
    // the tag and an apostrophe inside double quotes does not end the value.
    char16_t quote = 0;
    for (size_t index = open + 1; index < text.size(); ++index) {
        const char16_t character = text[index];
        if (quote) {
            if (character == quote)
                quote = 0;
        } else if (character == u'"' || character == u'\'') {
            quote = character;
        } else if (character == u'>') {
            return index;
        }
    }
    return NoElement;
}

size_t nameLength(std::u16string_view text, size_t start)
{
    size_t end = start;
    while (end < text.size() && isNameCharacter(text[end]))
        ++end;
    return end - start;
}

} // namespace

// A closing tag has an empty name, because "/" is not a name character; elementEnd relies on this
// to refuse a position at "</cn>".
std::u16string_view elementName(std::u16string_view text, size_t position)
{
    if (position + 1 >= text.size() || text[position] != u'<')
        return {};
    return text.substr(position + 1, nameLength(text, position + 1));
}

// Counts open elements of the same name until the first one is closed. In
// "<apply><apply><plus/></apply></apply>" the depth goes 1, 2, 1, 0, and "<plus/>" leaves it
// alone.
size_t elementEnd(std::u16string_view text, size_t position)
{
    const std::u16string_view name = elementName(text, position);
    if (name.empty())
        return NoElement;
    size_t close = tagClose(text, position);
    if (close == NoElement)
        return NoElement;
    if (text[close - 1] == u'/')
        return close + 1;
    // Elements of the same name nest; others are passed over as text.
    size_t depth = 1;
    size_t index = close + 1;
    while (depth > 0) {
        const size_t open = text.find(u'<', index);
        if (open == std::u16string_view::npos)
            return NoElement;
        const bool closing = open + 1 < text.size() && text[open + 1] == u'/';
        const size_t nameStart = open + (closing ? 2 : 1);
        // The whole name is compared, so "<cnx>" does not count as a "cn". A tag of another name
        // is left by one character, and the search goes on inside it.
        if (text.substr(nameStart, nameLength(text, nameStart)) != name) {
            index = open + 1;
            continue;
        }
        close = tagClose(text, open);
        if (close == NoElement)
            return NoElement;
        // A self-closed element of the same name has no closing tag to come, so it must not raise
        // the depth.
        if (closing)
            --depth;
        else if (text[close - 1] != u'/')
            ++depth;
        index = close + 1;
    }
    return index;
}

std::vector<std::u16string> operandArrayFromOperandsString(std::u16string_view text)
{
    std::vector<std::u16string> operands;
    size_t position = 0;
    while (position < text.size()) {
        const size_t end = elementEnd(text, position);
        if (end == NoElement)
            break;
        operands.emplace_back(text.substr(position, end - position));
        position = end;
    }
    return operands;
}

std::u16string Application::text() const { return applicationText(head, operands); }

std::optional<Application> applicationAt(std::u16string_view text)
{
    static constexpr std::u16string_view open = u"<apply>";
    static constexpr std::u16string_view close = u"</apply>";
    if (!text.starts_with(open))
        return std::nullopt;
    // The head starts right after "<apply>", at 7; for "<times/>" it ends at 15, where the
    // operands begin.
    const size_t headEnd = elementEnd(text, open.size());
    if (headEnd == NoElement)
        return std::nullopt;
    Application application;
    application.head = text.substr(open.size(), headEnd - open.size());
    application.tag = elementName(text, open.size());
    size_t position = headEnd;
    // Each child must start where the last one ended, so even a space between children makes the
    // whole application unreadable. A text that runs out before "</apply>" ends here too, through
    // NoElement.
    while (!text.substr(position).starts_with(close)) {
        const size_t operandEnd = elementEnd(text, position);
        if (operandEnd == NoElement)
            return std::nullopt;
        application.operands.emplace_back(text.substr(position, operandEnd - position));
        position = operandEnd;
    }
    application.rest = text.substr(position + close.size());
    return application;
}

std::u16string applicationText(std::u16string_view head, const std::vector<std::u16string>& operands)
{
    std::u16string text = u"<apply>";
    text += head;
    for (const std::u16string& operand : operands)
        text += operand;
    text += u"</apply>";
    return text;
}

std::optional<std::u16string_view> numberText(std::u16string_view element)
{
    static constexpr std::u16string_view open = u"<cn>";
    static constexpr std::u16string_view close = u"</cn>";
    if (!element.starts_with(open) || !element.ends_with(close) || element.size() < open.size() + close.size())
        return std::nullopt;
    std::u16string_view content = element.substr(open.size(), element.size() - open.size() - close.size());
    // "<cn>1</cn><cn>2</cn>" also begins and ends as required, but it is two elements; the inner
    // "<" tells them apart.
    if (content.find(u'<') != std::u16string_view::npos)
        return std::nullopt;
    return content;
}

std::optional<double> numberValue(std::u16string_view text)
{
    std::string ascii;
    ascii.reserve(text.size());
    for (char16_t character : text) {
        // Narrowing would otherwise turn a foreign character into a digit: U+0131 cut to one byte
        // is "1".
        if (character > 0x7F)
            return std::nullopt;
        ascii.push_back(static_cast<char>(character));
    }
    std::string_view digits = ascii;
    // std::from_chars does not accept a leading plus.
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Reading must use up the whole text, so "2x" gives none. The finite check drops "inf" and
    // "nan", which std::from_chars accepts.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::u16string replacedEverywhere(std::u16string text, std::u16string_view searched, std::u16string_view replacement)
{
    // An empty searched text is found at every position, so the loop below would not end.
    if (searched.empty())
        return text;
    for (size_t position = text.find(searched); position != std::u16string::npos; position = text.find(searched, position + replacement.size()))
        text.replace(position, searched.size(), replacement);
    return text;
}

// Widens byte by byte, which is correct for ASCII alone.
std::u16string utf16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

} // namespace SDMMathMLElements
