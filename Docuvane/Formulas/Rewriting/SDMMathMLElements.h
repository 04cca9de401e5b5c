#pragma once

// Element-by-element reading of formula MathML text for the rewrite passes, which work on the
// text itself: where an element ends, the operands of an application, and numbers.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SDMMathMLElements {

constexpr size_t NoElement = std::u16string::npos;

// The position after the element that starts exactly at `position`; NoElement when text, a
// closing tag or the end of the text is there, or the element is not closed.
size_t elementEnd(std::u16string_view text, size_t position);
// The name of the element starting at `position` (empty when none starts there).
std::u16string_view elementName(std::u16string_view text, size_t position);

// The elements of a text of concatenated elements; reading stops at the first position without
// an element.
std::vector<std::u16string> operandArrayFromOperandsString(std::u16string_view text);

// An application at the start of a text: the first child (the operator element, kept as written)
// and its name, the operands, and whatever follows the application in the text.
struct Application {
    std::u16string head;
    std::u16string tag;
    std::vector<std::u16string> operands;
    std::u16string rest;

    bool headIsIdentifier() const { return tag == u"ci"; }
    // "<apply>", the head, the operands and "</apply>" (without the rest).
    std::u16string text() const;
};
// None when the text does not begin with a complete application whose children are elements.
std::optional<Application> applicationAt(std::u16string_view text);
std::u16string applicationText(std::u16string_view head, const std::vector<std::u16string>& operands);
// The application with each operand replaced by `process(operand)` (without the rest).
template <class Process>
std::u16string applicationWithOperands(const Application& application, Process process)
{
    std::vector<std::u16string> operands;
    operands.reserve(application.operands.size());
    for (const std::u16string& operand : application.operands)
        operands.push_back(process(operand));
    return applicationText(application.head, operands);
}

// The text with every occurrence of `searched` replaced, searching on after each replacement.
std::u16string replacedEverywhere(std::u16string text, std::u16string_view searched, std::u16string_view replacement);

// The text of a `cn` element that forms the whole text; none otherwise.
std::optional<std::u16string_view> numberText(std::u16string_view element);
// The value of a number text ("-2.5", "3E4", "+1"), read the same in every locale.
std::optional<double> numberValue(std::u16string_view text);

std::u16string utf16(std::string_view ascii);

} // namespace SDMMathMLElements
