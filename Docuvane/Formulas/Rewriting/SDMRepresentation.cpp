/*
 * Converts formulas between two ways of writing numbers. Internally a number carries its sign and
 * power of ten in its text, as in "-2.5E3"; externally these are minus, times and power elements.
 * Going inward, sign merging runs before and after the merging of powers of ten. Going outward,
 * externalRepresentationA first opens the exponents and externalRepresentationB then opens the
 * signs, including those the first step wrote. An unreadable number is logged and turns the whole
 * external result into an empty text.
 */
#include "Docuvane/Formulas/Rewriting/SDMMathMLElements.h"
#include "Docuvane/Formulas/Rewriting/SDMRewritePasses.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Values/String.h"

#include <optional>

using namespace SDMMathMLElements;

namespace SDMRewriting {

namespace {

// The characters a number may begin with. As "E" is not among them, a text without a mantissa,
// such as "E5", is refused.
constexpr std::u16string_view NumberCharacters = u"0123456789.-+";

// "<cn>2.5</cn><apply><power/><cn>10</cn><cn>3</cn></apply>" as the number text "2.5E3".
std::optional<std::u16string> powerOfTenNumber(std::u16string_view mantissaElement, std::u16string_view powerElement)
{
    // Matching this prefix settles both the operator and the base, so just the operand count and
    // the exponent remain to be checked. The base must be written exactly "10".
    static constexpr std::u16string_view tenPower = u"<apply><power/><cn>10</cn>";
    const std::optional<std::u16string_view> mantissa = numberText(mantissaElement);
    if (!mantissa || !powerElement.starts_with(tenPower))
        return std::nullopt;
    const std::optional<Application> power = applicationAt(powerElement);
    if (!power || power->operands.size() != 2 || !power->rest.empty())
        return std::nullopt;
    const std::optional<std::u16string_view> exponent = numberText(power->operands[1]);
    if (!exponent)
        return std::nullopt;
    return std::u16string(*mantissa) + u"E" + std::u16string(*exponent);
}

// A number text with a power of ten in its external form; none after logging when it is no
// number this system writes.
std::optional<std::u16string> externalNumber(std::u16string_view element, std::u16string_view number)
{
    if (number.empty() || NumberCharacters.find(number.front()) == std::u16string_view::npos) {
        SRLog("Critical Error: Expected digits in %@ at location %d", String::withCharacters(std::u16string(element)), 0);
        return std::nullopt;
    }
    const size_t exponentMark = number.find(u'E');
    // Without an exponent the element is kept as it is, sign included.
    if (exponentMark == std::u16string_view::npos)
        return std::u16string(element);
    std::u16string_view mantissa = number.substr(0, exponentMark);
    std::u16string_view exponent = number.substr(exponentMark + 1);
    bool negativeExponent = false;
    if (exponent.starts_with(u'+') || exponent.starts_with(u'-')) {
        negativeExponent = exponent.front() == u'-';
        exponent.remove_prefix(1);
    }
    if (exponent.empty() || exponent.find_first_not_of(u"0123456789") != std::u16string_view::npos) {
        SRLog("Critical Error: Expected digits in %@ at location %d", String::withCharacters(std::u16string(element)), static_cast<int>(exponentMark + 1));
        return std::nullopt;
    }
    // The last digit is kept, so an exponent "00" becomes "0" and not an empty number.
    while (exponent.size() > 1 && exponent.front() == u'0')
        exponent.remove_prefix(1);
    if (mantissa.starts_with(u'+'))
        mantissa.remove_prefix(1);
    const bool negativeMantissa = mantissa.starts_with(u'-');
    if (negativeMantissa)
        mantissa.remove_prefix(1);
    std::u16string product = u"<apply><times/><cn>" + std::u16string(mantissa) + u"</cn><apply><power/><cn>10</cn><cn>" + (negativeExponent ? u"-" : u"")
        + std::u16string(exponent) + u"</cn></apply></apply>";
    // The sign goes around the whole product, not onto the mantissa.
    return negativeMantissa ? u"<apply><minus/>" + product + u"</apply>" : product;
}

// One element in external form; none when a number in it cannot be read.
std::optional<std::u16string> externalElement(std::u16string_view element)
{
    if (const std::optional<std::u16string_view> number = numberText(element))
        return externalNumber(element, *number);
    std::optional<Application> application = applicationAt(element);
    if (!application)
        return std::u16string(element);
    const bool product = application->tag == u"times";
    std::vector<std::u16string> operands;
    for (const std::u16string& operand : application->operands) {
        std::optional<std::u16string> converted = externalElement(operand);
        if (!converted)
            return std::nullopt;
        // The factors of an inner product are placed directly into an outer one: 2E3 · x becomes 2
        // · 10^3 · x with three operands. This restores the neighbours that
        // internalRepresentationB joins. A negative number stays one operand, since its outer
        // element is a minus.
        std::optional<Application> inner = product ? applicationAt(*converted) : std::nullopt;
        if (inner && inner->tag == u"times" && inner->rest.empty())
            operands.insert(operands.end(), inner->operands.begin(), inner->operands.end());
        else
            operands.push_back(std::move(*converted));
    }
    return applicationText(application->head, operands) + application->rest;
}

} // namespace

// Both signs are kept for a negated negative number: "--5" is turned back into a minus around "-5"
// by externalRepresentationB.
std::u16string internalRepresentationA(std::u16string_view text) { return negatedNumbersMerged(text, false); }

// Joins a number and a power of ten that follow each other in a product: 2.5 · 10^3 · x becomes
// 2.5E3 · x. Other operands are converted in turn.
std::u16string internalRepresentationB(std::u16string_view text)
{
    std::optional<Application> application = applicationAt(text);
    if (!application)
        return std::u16string(text);
    if (application->tag != u"times")
        return applicationWithOperands(*application, internalRepresentationB) + application->rest;
    std::vector<std::u16string> factors;
    bool merged = false;
    const std::vector<std::u16string>& operands = application->operands;
    for (size_t index = 0; index < operands.size(); ++index) {
        if (index + 1 < operands.size()) {
            if (std::optional<std::u16string> number = powerOfTenNumber(operands[index], operands[index + 1])) {
                factors.push_back(u"<cn>" + *number + u"</cn>");
                merged = true;
                // Steps over the power element, which is now part of the number.
                ++index;
                continue;
            }
        }
        factors.push_back(internalRepresentationB(operands[index]));
    }
    // A product that was joined into one number loses its "times". A product that had one operand
    // from the start keeps it.
    if (merged && factors.size() == 1)
        return factors.front() + application->rest;
    return applicationText(application->head, factors) + application->rest;
}

// The first pass turns an exponent written as minus 3 into "-3", which powerOfTenNumber needs to
// read it. The last one merges a minus around a number just joined: minus 2.5 · 10^3 becomes
// "-2.5E3".
std::u16string internalRepresentation(std::u16string_view text) { return internalRepresentationA(internalRepresentationB(internalRepresentationA(text))); }

std::u16string externalRepresentationA(std::u16string_view text)
{
    std::u16string converted;
    size_t position = 0;
    while (position < text.size()) {
        const size_t end = elementEnd(text, position);
        // Text that is no element ends the conversion and is copied unchanged with all that
        // follows it.
        if (end == NoElement) {
            converted += text.substr(position);
            break;
        }
        std::optional<std::u16string> element = externalElement(text.substr(position, end - position));
        // One unreadable number discards everything converted so far, so no partly converted
        // formula is returned.
        if (!element)
            return {};
        converted += *element;
        position = end;
    }
    return converted;
}

// Works from the end to the start, so a replacement does not shift the places still to be
// searched. Each search begins before the last match and does not see the text just written; "--5"
// is therefore opened once, into a minus around "-5".
std::u16string externalRepresentationB(std::u16string_view text)
{
    static constexpr std::u16string_view open = u"<cn>-";
    static constexpr std::u16string_view close = u"</cn>";
    std::u16string converted(text);
    size_t position = converted.size();
    while (position > 0) {
        const size_t start = converted.rfind(open, position - 1);
        if (start == std::u16string::npos)
            break;
        const size_t numberStart = start + open.size();
        const size_t numberEnd = converted.find(close, numberStart);
        if (numberEnd != std::u16string::npos) {
            const std::u16string number = converted.substr(numberStart, numberEnd - numberStart);
            converted.replace(start, numberEnd + close.size() - start, u"<apply><minus/><cn>" + number + u"</cn></apply>");
        }
        position = start;
    }
    return converted;
}

// An empty result means a number could not be read, or that the text was empty to begin with.
std::u16string externalRepresentation(std::u16string_view text)
{
    std::u16string converted = externalRepresentationA(text);
    return converted.empty() ? converted : externalRepresentationB(converted);
}

} // namespace SDMRewriting
