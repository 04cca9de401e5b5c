/*
 * Turns the text of one rule into a matcher and applies it to the start of a formula text. The
 * constructor cuts the pattern into segments, each a piece of literal text with an optional joker
 * behind it. apply() walks these segments along the text, collects the jokers' values in a
 * Captures map, tests them with valuesAllowed() and conditionHolds(), and lets filledResult()
 * build the replacement. A step that fails gives no result, so the caller keeps its own text.
 * apply() leaves the rule unaltered, so one object can serve many texts.
 */
#include "Docuvane/Formulas/Rewriting/SDMRewriteRule.h"

#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Rewriting/SDMMathMLElements.h"
#include "Docuvane/Formulas/Rewriting/SDMRewritePasses.h"

#include "Baserik/Logging/SRLog.h"

#include <cctype>
#include <map>
#include <optional>

using namespace SDMMathMLElements;

namespace {

// Elements one rule may read while capturing; a text that needs more is left as it is.
constexpr size_t MaximumElementReads = size_t {1} << 14;

using Captures = std::map<std::u16string, std::u16string, std::less<>>;

// Reads the flags out of a joker as written: {A(X)_} is single and must contain the value of {X},
// {A(x)} must not contain it, and [cn] or [..] inside the braces asks for a number or for anything
// but a number. The key must hold both braces, since its first and last characters are cut off
// without a look.
SDMRewriteRule::Joker jokerFromText(std::u16string key)
{
    SDMRewriteRule::Joker joker;
    const std::u16string_view inner = std::u16string_view(key).substr(1, key.size() - 2);
    joker.single = inner.find(u'_') != std::u16string_view::npos;
    const size_t open = inner.find(u'(');
    if (open != std::u16string_view::npos && open + 2 < inner.size() && inner[open + 2] == u')' && std::isalpha(static_cast<unsigned char>(inner[open + 1])))
        joker.variable = inner[open + 1];
    if (inner.find(u"[cn]") != std::u16string_view::npos)
        joker.number = SDMRewriteRule::Joker::Number::Number;
    else if (inner.find(u"[..]") != std::u16string_view::npos)
        joker.number = SDMRewriteRule::Joker::Number::NotNumber;
    // inner is a view into key, so the move has to stay behind the last read of inner.
    joker.key = std::move(key);
    return joker;
}

const std::u16string* capture(const Captures& captures, std::u16string_view key)
{
    const auto found = captures.find(key);
    return found == captures.end() ? nullptr : &found->second;
}

// The variable a dependence condition looks for: the value of the joker named by the letter.
std::optional<std::u16string> variableText(const Captures& captures, char16_t letter)
{
    // Both cases of the letter look up the same capture: x and X lead to {X}.
    const char16_t upper = letter >= u'a' && letter <= u'z' ? static_cast<char16_t>(letter - u'a' + u'A') : letter;
    const std::u16string* value = capture(captures, std::u16string {u'{', upper, u'}'});
    if (!value)
        return std::nullopt;
    if (value->starts_with(u'<'))
        return *value;
    // A value captured from inside an identifier element is a bare name. Wrapping it makes the
    // search find the whole identifier x and not the letter x within a longer name.
    return u"<ci>" + *value + u"</ci>";
}

bool conditionHolds(const SDMRewriteRule::Joker& joker, const std::u16string& value, const Captures& captures)
{
    using Number = SDMRewriteRule::Joker::Number;
    if (joker.number == Number::Number && !value.starts_with(u"<cn>"))
        return false;
    if (joker.number == Number::NotNumber && value.starts_with(u"<cn>"))
        return false;
    if (!joker.variable)
        return true;
    const std::optional<std::u16string> variable = variableText(captures, joker.variable);
    // A condition on a variable that the pattern did not capture cannot be tested, so the rule
    // does not apply.
    if (!variable)
        return false;
    const bool contains = value.find(*variable) != std::u16string::npos;
    // Upper case needs the variable to be found, lower case needs it absent: with x for {X},
    // {A(x)} takes the number 5 but not the sine of x.
    return (joker.variable >= u'A' && joker.variable <= u'Z') == contains;
}

// Refuses matches by what was captured, whatever the jokers themselves demand. A value that begins
// with a lower limit is refused for every pattern. An integral pattern takes no value that holds a
// further integral or evaluation bracket. A bracket pattern takes values with an integral only if
// {A(X)_}, {B(X)_} and {X} are all among its jokers.
bool valuesAllowed(std::u16string_view pattern, const Captures& captures)
{
    const bool integral = pattern.starts_with(u"<apply><int/>");
    const bool bracket = pattern.starts_with(u"<apply><determined/>");
    const bool bracketJokerMissing = !capture(captures, u"{A(X)_}") || !capture(captures, u"{B(X)_}") || !capture(captures, u"{X}");
    for (const auto& [key, value] : captures) {
        if (value.starts_with(u"<lowlimit>"))
            return false;
        if (integral && (value.find(u"<determined/>") != std::u16string::npos || value.find(u"<int/>") != std::u16string::npos))
            return false;
        if (bracket && bracketJokerMissing && value.find(u"<int/>") != std::u16string::npos)
            return false;
    }
    return true;
}

// The result with every joker replaced by its value, in one pass over the result text so that
// captured text is never read as a joker. "{A(X)_{UP}}" is the value of {A(X)} with the value of
// {X} replaced by the value of {UP}.
std::optional<std::u16string> filledResult(std::u16string_view result, const Captures& captures)
{
    std::u16string filled;
    size_t position = 0;
    while (position < result.size()) {
        const size_t open = result.find(u'{', position);
        if (open == std::u16string_view::npos) {
            filled += result.substr(position);
            break;
        }
        filled += result.substr(position, open - position);
        const size_t close = result.find(u'}', open);
        if (close == std::u16string_view::npos) {
            filled += result.substr(open);
            break;
        }
        const std::u16string_view joker = result.substr(open, close - open + 1);
        const size_t substitution = joker.find(u"_{");
        // The first closing brace belongs to the inner joker: for {A(X)_{UP}} the view ends after
        // UP, and one more brace behind it marks a substitution. The source key becomes {A(X)},
        // the limit key {UP}, and the position moves past both braces.
        if (substitution != std::u16string_view::npos && close + 1 < result.size() && result[close + 1] == u'}') {
            const std::u16string sourceKey = std::u16string(joker.substr(0, substitution)) + u"}";
            const std::u16string_view limitKey = joker.substr(substitution + 1);
            const SDMRewriteRule::Joker source = jokerFromText(sourceKey);
            const std::u16string* value = capture(captures, sourceKey);
            const std::u16string* limit = capture(captures, limitKey);
            // A source joker without a letter in parentheses has the value of {X} replaced.
            const std::optional<std::u16string> variable = variableText(captures, source.variable ? source.variable : u'X');
            if (!value || !limit || !variable)
                return std::nullopt;
            filled += replacedEverywhere(*value, *variable, *limit);
            position = close + 2;
            continue;
        }
        // A joker that the pattern did not capture stays in the result as written.
        if (const std::u16string* value = capture(captures, joker))
            filled += *value;
        else
            filled += joker;
        position = close + 1;
    }
    return filled;
}

} // namespace

SDMRewriteRule::SDMRewriteRule(std::u16string_view text)
    : text_(text)
{
    // Exactly one separator is accepted; with none or two, valid_ stays false and apply() gives up
    // at once.
    const size_t separator = text.find(u"##");
    if (separator == std::u16string_view::npos || text.find(u"##", separator + 2) != std::u16string_view::npos)
        return;
    result_ = text.substr(0, separator);
    pattern_ = text.substr(separator + 2);
    const Ref<String> pattern = String::withCharacters(pattern_);
    size_t position = 0;
    while (true) {
        Ref<String> joker;
        Ref<String> literal = searchUpToJoker(*pattern, joker, position);
        Segment segment;
        segment.literal = literal->characters();
        position += segment.literal.size();
        if (joker) {
            segment.hasJoker = true;
            segment.joker = jokerFromText(joker->characters());
            position += segment.joker.key.size();
        }
        // A pattern that ends in a joker gets no empty segment after it, so apply() sees an empty
        // following text there and ends that capture after one element.
        const bool last = !segment.hasJoker || position >= pattern_.size();
        segments_.push_back(std::move(segment));
        if (last)
            break;
    }
    valid_ = true;
}

std::optional<std::u16string> SDMRewriteRule::apply(std::u16string_view mathml) const
{
    if (!valid_)
        return std::nullopt;
    Captures captures;
    size_t position = 0;
    size_t elementReads = 0;
    for (size_t index = 0; index < segments_.size(); ++index) {
        const Segment& segment = segments_[index];
        if (mathml.substr(position).substr(0, segment.literal.size()) != segment.literal)
            return std::nullopt;
        position += segment.literal.size();
        if (!segment.hasJoker)
            continue;
        if (mathml.size() <= position)
            return std::nullopt;
        // The pattern text up to the next joker must follow the captured value.
        const std::u16string_view following = index + 1 < segments_.size() ? std::u16string_view(segments_[index + 1].literal) : std::u16string_view();
        std::u16string value;
        bool captured = false;
        // Takes whole elements one after another until the following literal comes up: before a
        // closing apply tag, {A} takes all remaining operands, while {A_} fails if there is more
        // than one. An empty following text, as between two adjacent jokers, ends the capture
        // after the first element.
        while (position < mathml.size()) {
            const size_t end = elementEnd(mathml, position);
            if (end == NoElement) {
                // No element starts here. A joker still without a value takes the bare text up to
                // the next tag, such as the name in an identifier; after captured elements the
                // loop just ends, and the literal of the next segment decides.
                if (!captured) {
                    const size_t nextTag = mathml.find(u'<', position);
                    const size_t textEnd = nextTag == std::u16string_view::npos ? mathml.size() : nextTag;
                    value = mathml.substr(position, textEnd - position);
                    position = textEnd;
                }
                break;
            }
            if (++elementReads > MaximumElementReads) {
                SRLog("The rule %@ needs more than %d element reads: the text stays as it is", String::withCharacters(text_), static_cast<int>(MaximumElementReads));
                return std::nullopt;
            }
            value += mathml.substr(position, end - position);
            position = end;
            captured = true;
            if (following.empty() || mathml.substr(position).starts_with(following))
                break;
            if (segment.joker.single)
                return std::nullopt;
        }
        // A joker stands for an operand or a name: a rule never applies to what is not there
        // (the derivative of the last term of a sum would otherwise be taken of nothing).
        if (value.empty())
            return std::nullopt;
        // A joker that occurs twice must capture identical text each time.
        const auto [entry, inserted] = captures.emplace(segment.joker.key, value);
        if (!inserted && entry->second != value)
            return std::nullopt;
    }
    if (!valuesAllowed(pattern_, captures))
        return std::nullopt;
    // The conditions wait until every joker has its value, because {A(X)} may stand before the {X}
    // it refers to.
    for (const Segment& segment : segments_) {
        if (segment.hasJoker && !conditionHolds(segment.joker, captures.at(segment.joker.key), captures))
            return std::nullopt;
    }
    std::optional<std::u16string> result = filledResult(result_, captures);
    if (!result)
        return std::nullopt;
    *result += mathml.substr(position);
    if (result->size() > SDMRewriting::MaximumTextLength) {
        SRLog("The rule %@ would make a text of %d characters: the text stays as it is", String::withCharacters(text_), static_cast<int>(result->size()));
        return std::nullopt;
    }
    // An unchanged text counts as no match, so a returned result means that something is
    // different.
    if (*result == mathml)
        return std::nullopt;
    return result;
}
