// LaTeX of a row: one line, the lines of a multi-line equation, and the SI value and unit forms.
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Platform/Core/Collections/Array.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// Renders the parts one by one through the member function passed as form, with one blank between
// neighbours and none at either end. A row without parts gives an empty text.
std::u16string joinedLaTeX(const SDMPartList& parts, Ref<String> (SDMPart::*form)())
{
    std::u16string joined;
    for (size_t index = 0; index < parts.size(); ++index) {
        if (index > 0)
            joined += u' ';
        joined += ((*parts[index]).*form)()->characters();
    }
    return joined;
}

} // namespace

Ref<String> SDMExpressionPart::latexRepresentation()
{
    std::u16string latex;
    for (const Ref<SDMPart>& child : parts_) {
        auto* text = as<SDMTextPart>(child.get());
        // The thin space goes in ahead of the blank that precedes each child, so a differential
        // stands slightly apart from the integrand before it.
        if (text && text->isDifferentialOperator())
            latex += u"\\,";
        latex += u' ';
        latex += child->latexRepresentation()->characters();
    }
    return String::withCharacters(std::move(latex));
}

Ref<Array> SDMExpressionPart::latexMultilineRepresentationEvery(int count)
{
    // Zero has to be replaced because the count is the divisor of the modulo below.
    const int every = count == 0 ? 100 : count;
    auto lines = MutableArray::array();
    std::u16string line;
    int separators = 0;
    for (const Ref<SDMPart>& child : parts_) {
        auto* text = as<SDMTextPart>(child.get());
        // An equal sign closes the line even when nothing has been collected, so a leading one
        // yields an empty first line. The separator count runs on across it: with a count of 2 and
        // plus as a separator, "a + b = c + d" gives "a + b", "c" and "+ d".
        if (text && text->isEqualOperator()) {
            lines->addObject(String::withCharacters(std::exchange(line, {})).get());
            continue;
        }
        // The line is stored before the operator's own text is appended, so the operator opens the
        // new line.
        if (text && text->isMultiLineSeparationOperator() && ++separators % every == 0)
            lines->addObject(String::withCharacters(std::exchange(line, {})).get());
        line += u' ';
        line += child->latexRepresentation()->characters();
    }
    // A row that is empty or ends in an equal sign adds no empty last line.
    if (!line.empty())
        lines->addObject(String::withCharacters(std::move(line)).get());
    return lines;
}

Ref<String> SDMExpressionPart::latexRepresentationForSIUnit() { return String::withCharacters(joinedLaTeX(parts_, &SDMPart::latexRepresentationForSIUnit)); }

Ref<String> SDMExpressionPart::latexRepresentationForSIValue()
{
    std::u16string value = joinedLaTeX(parts_, &SDMPart::latexRepresentation);
    // The blanks between the children must go first, or the patterns below would not match across
    // part boundaries.
    std::erase(value, u' ');
    // 1.5\cdot{10}^{3} is the SI value 1.5e3.
    const size_t times = value.find(u"\\cdot{");
    if (times == std::u16string::npos)
        return String::withCharacters(std::move(value));
    const size_t power = value.find(u"}^{", times);
    if (power == std::u16string::npos)
        return String::withCharacters(std::move(value));
    // Skips the three characters of "}^{". In the example, times is 3, power 11 and the exponent
    // runs from 14 to 15, so "1.5", "e" and "3" are joined.
    const size_t exponentStart = power + 3;
    const size_t exponentEnd = value.find(u'}', exponentStart);
    if (exponentEnd == std::u16string::npos)
        return String::withCharacters(std::move(value));
    return String::withCharacters(value.substr(0, times) + u"e" + value.substr(exponentStart, exponentEnd - exponentStart));
}

Ref<String> searchUpToJoker(const String& text, Ref<String>& joker, size_t start)
{
    const std::u16string& characters = text.characters();
    joker = nullptr;
    // A start beyond the end would make substr throw; clamped, it gives an empty text.
    start = std::min(start, characters.size());
    const size_t open = characters.find(u'{', start);
    if (open == std::u16string::npos)
        return String::withCharacters(characters.substr(start));
    const size_t close = characters.find(u'}', open);
    if (close == std::u16string::npos) {
        SRLog("ATTENTION: Syntax Error in rule: %@", &text);
        return String::withCharacters(characters.substr(start));
    }
    // For "a+{x}b" from 0, open is 2 and close 4: joker becomes "{x}" and "a+" is returned.
    joker = String::withCharacters(characters.substr(open, close - open + 1));
    return String::withCharacters(characters.substr(start, open - start));
}
