/*
 * Turns qualifier text into a tree of qualifier objects for an entity, by recursive descent. Each
 * level strips outer blanks and brackets, splits at " AND " and then at " OR " outside brackets
 * and quotes, and parses what has neither as one condition: an operator comparison or a null test.
 * Malformed text raises an exception, whereas an unknown key or a value that does not convert is
 * reported through SRErrorManager and gives nil, so callers have to expect both. Whether a derived
 * attribute took part travels back up through a pointer that each split combines over its parts.
 */
#include "Entavo/Qualifiers/OVQualifier.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Qualifiers/OVQualifierSupport.h"
#include "Entavo/Qualifiers/OVStringQualifierExtension.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"

#include <charconv>
#include <optional>
#include <utility>

using namespace qualifier_detail;

namespace {

struct OperatorText {
    std::u16string text;
    Selector selector;
};

// The operator texts of the syntax. "!=" is what descriptions write for "<>", so both parse.
const std::vector<OperatorText>& operatorTable()
{
    // parseCondition tries the entries in this order and takes the first whose text occurs exactly
    // once, so the order matters for conditions that hold several operators. "<" does not match
    // inside "<=", because the search includes a blank on both sides.
    static const std::vector<OperatorText> table {
        {u"=", Selector("isEqualTo:")},
        {u"<>", Selector("isNotEqualTo:")},
        {u"!=", Selector("isNotEqualTo:")},
        {u"<", Selector("isLessThan:")},
        {u">", Selector("isGreaterThan:")},
        {u"<=", Selector("isLessThanOrEqualTo:")},
        {u">=", Selector("isGreaterThanOrEqualTo:")},
        {u"contains", Selector("doesContain:")},
        {u"IN", Selector("containedIn:")},
        {u"like", Selector("isLike:")},
    };
    return table;
}

// Nesting beyond this is refused as a syntax error instead of exhausting the stack.
constexpr int maximumDepth = 200;

// Never returns, so the checks that call it need no return of their own.
[[noreturn]] void raiseSyntaxError(const String& text)
{
    throw InternalInconsistencyException("Syntax Error", String::withCharacters(text.characters()));
}

Ref<String> trimmed(const std::u16string& text)
{
    return stringAfterRemovingLeadingAndTailingSpaces(*String::withCharacters(text));
}

// A key the model does not know names a value in memory: a key path, without the spaces,
// operators, quotes and brackets of the syntax around it.
bool isPlainKey(const String& key)
{
    // The dot is not among these characters, so a path such as "owner.name" passes.
    static const std::u16string syntax = u" \t\r\n<>=!'\"(),";
    return key.length() > 0 && key.characters().find_first_of(syntax) == std::u16string::npos;
}

// The integer a whole text writes (an optional sign and decimal digits, within int); nothing
// for any other text.
std::optional<int> strictInteger(const String& text)
{
    const std::string digits = text.utf8();
    int value = 0;
    // from_chars reads a minus sign but no plus sign, so a leading plus is stepped over by hand.
    const bool plus = digits.starts_with('+');
    const char* first = digits.c_str() + (plus ? 1 : 0);
    const char* last = digits.c_str() + digits.size();
    auto [end, error] = std::from_chars(first, last, value);
    // In turn this refuses "" and "+" (no digits), "+-5" (which would read as -5 once the plus is
    // skipped), numbers outside int, and trailing text as in "12a".
    if (first == last || (plus && *first == '-') || error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

bool startsWithQuote(const String& text)
{
    return text.length() > 0 && (text.characterAtIndex(0) == u'\'' || text.characterAtIndex(0) == u'"');
}

// Keeps a reference to the entity, which must outlive the parser. The flag decides what happens to
// a key the entity does not know: it is reported and gives nil, or it is taken as a value in
// memory that is compared with an integer.
class Parser {
public:
    Parser(const OVEntity& entity, bool allowInMemoryKeys) : entity_(entity), allowInMemoryKeys_(allowInMemoryKeys) {}

    // Answers nil for text that is empty after cleaning. Depth grows with each split, while
    // brackets around the whole text are peeled off within one level. The derived flag may be
    // null; it is written only by a split or by a comparison whose left key is a known attribute,
    // so callers have to initialise it.
    Ref<OVQualifier> parse(const String& text, bool* containsDerivedPart, int depth)
    {
        if (depth > maximumDepth)
            raiseSyntaxError(text);
        Ref<String> cleaned = cleanedString(text);
        if (cleaned->length() == 0)
            return nullptr;
        // Splitting counts brackets and relies on their balance: in "a = 1) AND (b = 2" the
        // connective would sit at depth -1 and be missed.
        if (!isBalanced(*cleaned))
            raiseSyntaxError(text);
        // Cutting at AND first makes OR bind tighter: "a = 1 OR b = 2 AND c = 3" is read as (a = 1
        // OR b = 2) AND c = 3. Brackets are needed for the other grouping.
        if (auto split = splitAtConnective(*cleaned, u" AND ", containsDerivedPart, depth))
            return OVAndQualifier::qualifierWithQualifierArray(**split);
        if (auto split = splitAtConnective(*cleaned, u" OR ", containsDerivedPart, depth))
            return OVOrQualifier::qualifierWithQualifierArray(**split);
        return parseCondition(*cleaned, containsDerivedPart);
    }

private:
    // The parsed parts between the occurrences of the connective outside brackets (where both
    // sides are balanced); nothing when there is none. Parts that give nil are left out.
    std::optional<Ref<Array>> splitAtConnective(const String& text, const std::u16string& connective, bool* containsDerivedPart, int depth)
    {
        const std::u16string& characters = text.characters();
        std::vector<size_t> cuts = topLevelOccurrences(characters, connective);
        if (cuts.empty())
            return std::nullopt;
        // The end of the text serves as the last cut, so the final part goes through the same
        // loop. For "a = 1 AND b = 2" the cuts are 5 and 15, and the parts start at 0 and 10.
        cuts.push_back(characters.size());
        Array::Elements parts;
        bool derived = false;
        size_t start = 0;
        for (size_t cut : cuts) {
            // Each part gets a flag of its own, since parse overwrites the one it is given and a
            // later plain part would erase an earlier derived one.
            bool partDerived = false;
            if (Ref<OVQualifier> parsed = parse(*String::withCharacters(characters.substr(start, cut - start)), &partDerived, depth + 1))
                parts.push_back(parsed);
            derived = derived || partDerived;
            start = cut + connective.size();
        }
        if (containsDerivedPart)
            *containsDerivedPart = derived;
        return Array::withElements(std::move(parts));
    }

    // Counts brackets in a single pass: scanned moves on from one occurrence to the next, which
    // works because the occurrences come in text order. In "(a = 1 AND b = 2) AND c = 3" the first
    // AND lies at depth 1 and is skipped, the second at depth 0 and is kept.
    static std::vector<size_t> topLevelOccurrences(const std::u16string& text, const std::u16string& connective)
    {
        std::vector<size_t> topLevel;
        std::vector<bool> quoted = quotedCharacters(text);
        int bracketDepth = 0;
        size_t scanned = 0;
        for (size_t position : occurrencesOutsideQuotes(text, connective)) {
            for (; scanned < position; ++scanned) {
                if (quoted[scanned])
                    continue;
                if (text[scanned] == u'(')
                    ++bracketDepth;
                else if (text[scanned] == u')')
                    --bracketDepth;
            }
            if (bracketDepth == 0)
                topLevel.push_back(position);
        }
        return topLevel;
    }

    Ref<OVQualifier> parseCondition(const String& text, bool* containsDerivedPart)
    {
        const std::u16string& characters = text.characters();
        for (const OperatorText& candidate : operatorTable()) {
            // The blanks are part of the search, so "a=1" shows no operator, falls through to the
            // null test and is refused there.
            std::u16string separator = u" " + candidate.text + u" ";
            std::vector<size_t> occurrences = occurrencesOutsideQuotes(characters, separator);
            // An operator that occurs twice is passed over and the next one is tried; "a = b = c"
            // therefore ends as a syntax error in nullTest.
            if (occurrences.size() != 1)
                continue;
            Ref<String> key = trimmed(characters.substr(0, occurrences[0]));
            Ref<String> right = trimmed(characters.substr(occurrences[0] + separator.size()));
            if (key->length() == 0 || right->length() == 0)
                raiseSyntaxError(text);
            return comparison(text, *key, candidate.selector, *right, containsDerivedPart);
        }
        return nullTest(text);
    }

    Ref<OVQualifier> nullTest(const String& text)
    {
        // Upper case serves only to find the suffix in any spelling; the key is cut from the
        // original text and keeps its case. "name is null" has 12 characters, the suffix 8, which
        // leaves the first 4 as the key.
        std::u16string upper = text.uppercaseString()->characters();
        static const std::u16string isNotNull = u" IS NOT NULL";
        static const std::u16string isNull = u" IS NULL";
        // The strict size comparison leaves at least one character in front of the suffix for the
        // key.
        bool negated = upper.size() > isNotNull.size() && upper.ends_with(isNotNull);
        if (!negated && !(upper.size() > isNull.size() && upper.ends_with(isNull)))
            raiseSyntaxError(text);
        size_t keyLength = upper.size() - (negated ? isNotNull : isNull).size();
        Ref<String> key = trimmed(text.characters().substr(0, keyLength));
        // Keys in memory are not accepted in null tests, whatever the parser's flag says.
        if (!entity_.findAttributeNamed(*key, true)) {
            reportUnknownKey(*key);
            return nullptr;
        }
        if (negated)
            return OVKeyIsNotNullQualifier::qualifierWithKey(*key);
        return OVKeyIsNullQualifier::qualifierWithKey(*key);
    }

    // Decides by the operands which qualifier fits. An unknown left key is refused or compared in
    // memory; after that a bracketed list behind IN, another attribute on the right and finally a
    // plain value are tried, in this order. The left attribute determines how values on the right
    // are converted.
    Ref<OVQualifier> comparison(const String& condition, const String& key, const Selector& selector, const String& right,
        bool* containsDerivedPart)
    {
        Ref<OVAttribute> attribute = entity_.findAttributeNamed(key, true);
        if (!attribute) {
            if (!allowInMemoryKeys_) {
                reportUnknownKey(key);
                return nullptr;
            }
            // Values in memory are compared with integers; anything else would be read as another
            // qualifier than the one written.
            std::optional<int> value = strictInteger(right);
            if (!isPlainKey(key) || !value)
                raiseSyntaxError(condition);
            return OVKeyValueQualifier::qualifierWithKey(key, selector, Number::numberWithInt(*value));
        }
        if (containsDerivedPart) {
            bool derived = false;
            entity_.attributeForDefinition(key, &derived);
            *containsDerivedPart = derived;
        }
        // IN without brackets goes on below, where its right side is treated as a single key or
        // value.
        if (selector == containedInSelector() && isBracketedList(right)) {
            Ref<Array> values = listValues(right, *attribute);
            return values ? OVInQualifier::qualifierWithKey(key, std::move(values)) : nullptr;
        }
        // Quotes tell a text from a key: name = title compares two attributes if the entity has a
        // "title", while name = 'title' compares with the text.
        if (!startsWithQuote(right) && entity_.findAttributeNamed(right, true))
            return OVKeyComparisonQualifier::qualifierWithLeftKey(key, selector, right);
        if (Ref<Object> value = valueFromStringForAttribute(right, *attribute))
            return OVKeyValueQualifier::qualifierWithKey(key, selector, std::move(value));
        // The right side is neither an attribute nor convertible for the left one, so it is
        // reported in the same way as an unknown key.
        reportUnknownKey(right);
        return nullptr;
    }

    static bool isBracketedList(const String& text)
    {
        const std::u16string& characters = text.characters();
        return characters.size() >= 2 && characters.front() == u'(' && characters.back() == u')';
    }

    // The elements between the brackets, cut at ", ", each converted for the attribute, so that
    // the list compares with stored values of the attribute's class; none when an element does not
    // convert (kept as its text, it was printed quoted and read back as another value). Empty
    // brackets give no element.
    Ref<Array> listValues(const String& text, const OVAttribute& attribute) const
    {
        std::u16string inner = trimmed(text.characters().substr(1, text.length() - 2))->characters();
        Array::Elements values;
        if (inner.empty())
            return Array::withElements(std::move(values));
        size_t start = 0;
        // The separator includes its blank: "1, 2, 3" is cut at 1, 4 and the end into three
        // elements, but "1,2" stays one element. A separator inside a quoted element does not cut.
        std::vector<size_t> cuts = occurrencesOutsideQuotes(inner, u", ");
        cuts.push_back(inner.size());
        for (size_t cut : cuts) {
            Ref<String> element = String::withCharacters(inner.substr(start, cut - start));
            Ref<Object> value = valueFromStringForAttribute(*element, attribute);
            if (!value) {
                reportUnknownKey(*element);
                return nullptr;
            }
            values.push_back(std::move(value));
            // Steps over the two characters of ", ".
            start = cut + 2;
        }
        return Array::withElements(std::move(values));
    }

    void reportUnknownKey(const String& key) const
    {
        SRErrorManager::inputMessage(*String::format("%@ is no valid key of %@", &key, entity_.name()));
    }

    const OVEntity& entity_;
    bool allowInMemoryKeys_;
};

} // namespace

Ref<OVQualifier> OVQualifier::qualifierWithQualifierString(
    const String& text, const OVEntity& entity, bool allowInMemoryKeys, bool* containsDerivedPart)
{
    return Parser(entity, allowInMemoryKeys).parse(text, containsDerivedPart, 0);
}

// The strict form: keys unknown to the entity are reported, and the caller does not learn about
// derived parts.
Ref<OVQualifier> OVQualifier::qualifierWithQualifierString(const String& text, const OVEntity& entity)
{
    return qualifierWithQualifierString(text, entity, false, nullptr);
}

// Sorts the conditions by where they can be evaluated: those with a derived part are appended to
// memoryQualifiers, which keeps what it already holds, and the others are returned. Parts that
// give nil appear in neither list, and a syntax error in one part ends the whole call.
Ref<Array> OVQualifier::qualifiersWithQualifierString(const String& text, const OVEntity& entity, MutableArray& memoryQualifiers)
{
    Ref<String> cleaned = cleanedString(text);
    const std::u16string& characters = cleaned->characters();
    static const std::u16string connective = u" AND ";
    std::vector<size_t> cuts = occurrencesOutsideQuotes(characters, connective);
    cuts.push_back(characters.size());
    Ref<MutableArray> databaseQualifiers = MutableArray::array();
    size_t start = 0;
    for (size_t cut : cuts) {
        Ref<String> part = String::withCharacters(characters.substr(start, cut - start));
        start = cut + connective.size();
        // Has to start as NO for each part, since a null test leaves the flag untouched and then
        // goes to the database list.
        bool derived = false;
        Ref<OVQualifier> qualifier = qualifierWithQualifierString(*part, entity, false, &derived);
        if (!qualifier)
            continue;
        (derived ? memoryQualifiers : *databaseQualifiers).addObject(qualifier.get());
    }
    return databaseQualifiers;
}

// Compares the bare operator exactly, without blanks and with regard to case: "IN" is found, "in"
// is not.
std::optional<Selector> OVQualifier::operatorSelectorForString(const String& text)
{
    for (const OperatorText& candidate : operatorTable())
        if (candidate.text == text.characters())
            return candidate.selector;
    return std::nullopt;
}

// Not a full inverse of the operator table: isNotEqualTo: has two spellings there and gives "!="
// here, and containedIn: gives nil, for which operatorText supplies "IN". An operator added to the
// table needs an entry here too if it is to be written back.
Ref<String> OVQualifier::stringForOperatorSelector(const Selector& selector)
{
    static const std::pair<const char*, const char*> texts[] {
        {"isEqualTo:", "="},
        {"isNotEqualTo:", "!="},
        {"isLessThan:", "<"},
        {"isGreaterThan:", ">"},
        {"isLessThanOrEqualTo:", "<="},
        {"isGreaterThanOrEqualTo:", ">="},
        {"doesContain:", "contains"},
        {"isLike:", "like"},
    };
    for (const auto& [name, text] : texts)
        if (selector.name() == name)
            return String::withUTF8(text);
    return nullptr;
}
