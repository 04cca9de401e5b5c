/*
 * Computes the constant parts of formula MathML text: negated numbers, sums, products, quotients
 * and powers. The passes share no state; each takes a text and returns a new one, and those that
 * parse work on the application at its start and put back whatever follows it. Sums and products
 * gather their numbers and constant fractions and leave the other operands in order, while
 * quotients and powers are folded where the operands are numbers. Results go through numberElement
 * or floatNumberElement, which decide how a value is written. When a result would not be finite,
 * the passes keep the written form.
 */
#include "Docuvane/Formulas/Rewriting/SDMMathMLElements.h"
#include "Docuvane/Formulas/Rewriting/SDMRewritePasses.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>

using namespace SDMMathMLElements;

namespace SDMRewriting {

namespace {

// The largest size at which a value is still written as a whole number. Two such values multiplied
// stay below about 10^16, which fits in 64 bits.
constexpr double LargestWholeNumber = 99999999;

std::optional<double> numberOperand(std::u16string_view element)
{
    const std::optional<std::u16string_view> text = numberText(element);
    return text ? numberValue(*text) : std::nullopt;
}

// The value of an element made of numbers alone: a number, or sums, differences, products,
// quotients and powers of such elements. None for anything that holds an identifier or a
// function: their values (in the part tree's single precision, e and π among them) would put an
// approximation in place of an exact formula.
std::optional<double> elementValue(std::u16string_view element, size_t depth = 0)
{
    // A "cn" is settled here even when its text is unreadable, since it cannot be an application
    // either.
    if (numberText(element))
        return numberOperand(element);
    const std::optional<Application> application = applicationAt(element);
    // The operands must not be empty, because values.front() is read below. The depth limit bounds
    // the recursion on deeply nested input.
    if (!application || !application->rest.empty() || application->operands.empty() || depth > MaximumDepth)
        return std::nullopt;
    std::vector<double> values;
    for (const std::u16string& operand : application->operands) {
        const std::optional<double> operandValue = elementValue(operand, depth + 1);
        if (!operandValue)
            return std::nullopt;
        values.push_back(*operandValue);
    }
    double value = values.front();
    const std::u16string& tag = application->tag;
    // One operand makes minus a negation, two make it a difference; three or more fall through to
    // none.
    if (tag == u"minus" && values.size() == 1)
        value = -value;
    else if ((tag == u"divide" || tag == u"power" || tag == u"minus") && values.size() == 2)
        value = tag == u"divide" ? value / values[1] : tag == u"power" ? std::pow(value, values[1]) : value - values[1];
    else if (tag == u"plus" || tag == u"times")
        value = std::accumulate(values.begin() + 1, values.end(), value, [&](double sum, double next) { return tag == u"plus" ? sum + next : sum * next; });
    else
        return std::nullopt;
    // Catches what the arithmetic above cannot express, such as a division by 0 or a fractional
    // power of a negative number.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

// The two parts are kept undivided so that 1/3 can be written back as a quotient and not as a
// rounded decimal.
struct Fraction {
    double numerator;
    double denominator;
};

// A divide application whose numerator and denominator have values (and the denominator is not 0).
std::optional<Fraction> fractionOperand(std::u16string_view element)
{
    // A cheap test that spares parsing other operands. It also fixes the head to a plain
    // "<divide/>". For 1/(2+3) the result is 1 and 5, as each part goes through elementValue.
    if (!element.starts_with(u"<apply><divide/>"))
        return std::nullopt;
    const std::optional<Application> application = applicationAt(element);
    if (!application || application->operands.size() != 2 || !application->rest.empty())
        return std::nullopt;
    const std::optional<double> numerator = elementValue(application->operands[0]);
    const std::optional<double> denominator = numerator ? elementValue(application->operands[1]) : std::nullopt;
    if (!denominator || *denominator == 0)
        return std::nullopt;
    return Fraction {*numerator, *denominator};
}

std::u16string divideText(double numerator, double denominator)
{
    return u"<apply><divide/>" + numberElement(numerator) + numberElement(denominator) + u"</apply>";
}

std::u16string timesFolding(std::u16string_view text, bool foldAgain);

// Splits the factors into a number product, constant fractions and staying operands, then writes
// the constant first and the rest in their order. For 2 · (1/3) · x the product is 2 and the
// fraction 1 over 3, giving (2/3) · x. The quotient is not reduced here: 2 · (1/4) becomes 2/4.
std::u16string foldedProduct(const Application& application)
{
    double product = 1;
    bool hasNumbers = false;
    std::vector<Fraction> fractions;
    std::vector<std::u16string> staying;
    std::optional<double> previousNumber;
    for (const std::u16string& operand : application.operands) {
        const std::optional<double> number = numberOperand(operand);
        if (number) {
            product *= *number;
            // A fraction directly after a negative number is not gathered but stays as an operand:
            // (-2) · (1/3) keeps both factors. With x between them the fraction is gathered, since
            // previousNumber describes just the operand before.
            hasNumbers = true;
        } else if (auto fraction = !(previousNumber && *previousNumber < 0) ? fractionOperand(operand) : std::nullopt) {
            fractions.push_back(*fraction);
        } else {
            staying.push_back(operand);
        }
        previousNumber = number;
    }
    // Zero replaces the product only when nothing else stays; 0 · x keeps its x and the factor 0.
    if (hasNumbers && staying.empty() && product == 0)
        return u"<cn>0</cn>";
    std::u16string factor;
    const bool floatProduct = shouldHandleValueAsFloat(product);
    if (!fractions.empty()) {
        // A whole product moves into the numerator. One that is written as a float stays a factor
        // of its own: 2.5 · (1/3) becomes 2.5 beside 1/3, not 2.5/3.
        double numerator = floatProduct ? 1 : product;
        double denominator = 1;
        for (const Fraction& fraction : fractions) {
            numerator *= fraction.numerator;
            denominator *= fraction.denominator;
        }
        if (floatProduct)
            factor = floatNumberElement(product);
        factor += divideText(numerator, denominator);
        // An overflow while multiplying the parts makes the fold useless, so the product is
        // returned as it was written.
        if (!std::isfinite(numerator) || !std::isfinite(denominator))
            return application.text();
    } else if (hasNumbers && (product != 1 || staying.empty())) {
        // A factor 1 beside other factors is left out.
        factor = numberElement(product);
    }
    if (!std::isfinite(product))
        return application.text();
    // A float product and a quotient are two elements and need a "times" around them; a factor
    // that is a single element can stand alone.
    if (staying.empty())
        return floatProduct && !fractions.empty() ? u"<apply><times/>" + factor + u"</apply>" : factor;
    // With no factor to write and one operand left, as in 1 · x, the product is that operand, and
    // the "times" around it is dropped.
    if (factor.empty() && staying.size() == 1)
        return timesFolding(staying.front(), true);
    std::u16string folded = u"<apply>" + application.head + factor;
    for (const std::u16string& operand : staying)
        folded += timesFolding(operand, true);
    return folded + u"</apply>";
}

// Folds a product at the start of the text, or else the operands of the application there. The
// operands of an application headed by an identifier are left untouched. The rest is added once,
// at the end, because neither foldedProduct nor applicationWithOperands includes it.
std::u16string timesFolding(std::u16string_view text, bool foldAgain)
{
    std::optional<Application> application = applicationAt(text);
    if (!application || application->headIsIdentifier())
        return std::u16string(text);
    if (application->tag == u"times")
        return foldedProduct(*application) + application->rest;
    bool changed = false;
    std::u16string rebuilt = applicationWithOperands(*application, [&](const std::u16string& operand) {
        std::u16string folded = timesFolding(operand, true);
        changed = changed || folded != operand;
        return folded;
    });
    // Folded operands can open up further folding below, so the rebuilt application is run through
    // once more. Passing false stops this level from repeating itself again.
    if (changed && foldAgain)
        rebuilt = timesFolding(rebuilt, false);
    return rebuilt + application->rest;
}

// Folds the application at the start of the text when `fold` answers a text for it; otherwise
// folds its operands the same way and puts them back in place.
template <class Fold>
std::u16string foldEveryApplication(std::u16string_view text, Fold fold)
{
    std::optional<Application> application = applicationAt(text);
    if (!application)
        return std::u16string(text);
    if (std::optional<std::u16string> folded = fold(*application))
        return *folded + application->rest;
    return applicationWithOperands(*application, [&](const std::u16string& operand) { return foldEveryApplication(operand, fold); }) + application->rest;
}

// Both operands of a two-operand application of the tag, when both are numbers.
std::optional<std::pair<double, double>> numberPair(const Application& application, std::u16string_view tag)
{
    if (application.tag != tag || application.operands.size() != 2)
        return std::nullopt;
    const std::optional<double> first = numberOperand(application.operands[0]);
    const std::optional<double> second = first ? numberOperand(application.operands[1]) : std::nullopt;
    if (!second)
        return std::nullopt;
    return std::pair {*first, *second};
}

// A whole power b^(p/q) of a whole base b ≥ 0 and an exponent of whole numbers p > 0, q > 1 (a
// root that comes out whole, 4^(3/2) = 8): the whole number r, checked exactly (r^q = b^p); none
// otherwise.
std::optional<double> wholeRootPower(const Application& application)
{
    if (application.tag != u"power" || application.operands.size() != 2)
        return std::nullopt;
    const std::optional<double> base = numberOperand(application.operands[0]);
    std::optional<Application> exponent = applicationAt(application.operands[1]);
    const std::optional<std::pair<double, double>> fraction = exponent && exponent->rest.empty() ? numberPair(*exponent, u"divide") : std::nullopt;
    // Besides the signs, this ensures that the three values are whole and within ±99999999, which
    // the conversions to 64 bits below depend on.
    if (!base || !fraction || *base < 0 || shouldHandleValueAsFloat(*base) || shouldHandleValueAsFloat(fraction->first)
        || shouldHandleValueAsFloat(fraction->second) || fraction->first <= 0 || fraction->second <= 1)
        return std::nullopt;
    // The floating-point power serves as a candidate only; rounding removes small errors, and the
    // whole-number comparison below decides.
    const double power = std::round(std::pow(*base, fraction->first / fraction->second));
    if (power > LargestWholeNumber)
        return std::nullopt;
    // Both sides in whole numbers; any product above the bound is no match.
    const auto wholePower = [](double value, double exponent) -> std::optional<uint64_t> {
        // 0 and 1 are their own powers for the positive exponents used here. Answering at once
        // also keeps 0 out of the division below and spares 1 a long loop.
        if (value <= 1)
            return static_cast<uint64_t>(value);
        uint64_t product = 1;
        for (double step = 0; step < exponent; ++step) {
            // Tests by division before multiplying, so the product cannot overflow. As the value
            // is at least 2 here, the bound also ends the loop early for a huge exponent.
            if (product > static_cast<uint64_t>(LargestWholeNumber * LargestWholeNumber) / static_cast<uint64_t>(value))
                return std::nullopt;
            product *= static_cast<uint64_t>(value);
        }
        return product;
    };
    const std::optional<uint64_t> left = wholePower(power, fraction->second);
    const std::optional<uint64_t> right = wholePower(*base, fraction->first);
    if (!left || !right || *left != *right)
        return std::nullopt;
    return power;
}

} // namespace

// True for fractions, for sizes above 99999999 and also for infinities and NaN, which is not equal
// to its own floor. So 99999999 is whole and 100000000 is a float. A false answer means that the
// value converts to int64_t exactly.
bool shouldHandleValueAsFloat(double value) { return value > LargestWholeNumber || value < -LargestWholeNumber || value != std::floor(value); }

// Without a positive digit count, std::to_chars writes the shortest text that reads back as the
// same value.
std::u16string floatNumberElement(double value, int significantDigits)
{
    char text[64];
    // Negative zero compares equal to 0 and is replaced, so that "-0" is not written.
    const double written = value == 0 ? 0.0 : value;
    const auto result = significantDigits > 0 ? std::to_chars(text, text + sizeof text, written, std::chars_format::general, significantDigits)
                                              : std::to_chars(text, text + sizeof text, written, std::chars_format::general);
    std::u16string element = u"<cn>";
    // std::to_chars writes a small "e", but the number texts here use "E": 1e+20 becomes "1E+20".
    for (const char* character = text; character != result.ptr; ++character)
        element.push_back(*character == 'e' ? u'E' : static_cast<char16_t>(*character));
    return element + u"</cn>";
}

// The digit count applies to floats alone; a whole value is written with all its digits.
std::u16string numberElement(double value, int significantDigits)
{
    if (shouldHandleValueAsFloat(value))
        return floatNumberElement(value, significantDigits);
    return u"<cn>" + utf16(std::to_string(static_cast<int64_t>(value))) + u"</cn>";
}

// Adds the fractions over the product of all denominators, without reducing. For 1/2 + 1/3 the
// terms are 1·3 and 1·2, giving 5/6; 1/2 + 1/2 gives 4/4. Missing or unequal lists count as 0.
std::u16string fractionMathML(const std::vector<double>& enumerators, const std::vector<double>& denominators)
{
    if (enumerators.empty() || enumerators.size() != denominators.size())
        return u"<cn>0</cn>";
    double numerator = 0;
    double denominator = 1;
    for (size_t index = 0; index < enumerators.size(); ++index) {
        double term = enumerators[index];
        for (size_t other = 0; other < denominators.size(); ++other) {
            if (other != index)
                term *= denominators[other];
        }
        numerator += term;
        denominator *= denominators[index];
    }
    if (numerator == 0)
        return u"<cn>0</cn>";
    return divideText(numerator, denominator);
}

// Turns a minus application on one number into a signed number: minus of 5 becomes "-5". The match
// is on the text itself, wherever it stands. One call merges one level, because the search goes on
// behind each replacement and does not see an outer minus around it.
std::u16string negatedNumbersMerged(std::u16string_view text, bool cancelDoubleMinus)
{
    static constexpr std::u16string_view open = u"<apply><minus/><cn>";
    static constexpr std::u16string_view close = u"</cn></apply>";
    std::u16string converted(text);
    size_t position = 0;
    while ((position = converted.find(open, position)) != std::u16string::npos) {
        const size_t numberStart = position + open.size();
        const size_t numberEnd = converted.find(close, numberStart);
        if (numberEnd == std::u16string::npos)
            break;
        std::u16string number = converted.substr(numberStart, numberEnd - numberStart);
        // The nearest "</cn></apply>" may belong to a later number: in 5 - 3 the text between is
        // "5</cn><cn>3". Such a difference is no negation, and the search resumes inside it.
        if (number.find(u'<') != std::u16string::npos) {
            position = numberStart;
            continue;
        }
        // For a number that is already negative, cancelling turns "-5" into "5"; otherwise a
        // second sign is written, "--5", which keeps both signs.
        number = cancelDoubleMinus && number.starts_with(u'-') ? number.substr(1) : u"-" + number;
        const std::u16string replacement = u"<cn>" + number + u"</cn>";
        converted.replace(position, numberEnd + close.size() - position, replacement);
        position += replacement.size();
    }
    return converted;
}

std::u16string minusCNConversion(std::u16string_view text) { return negatedNumbersMerged(text, true); }

// Adds up numbers and constant fractions and writes the constant after the staying terms. For 1 +
// x + 1/2 the sum 1 joins the fractions as 1/1, giving x + 3/2. Terms that stay are simplified in
// turn, and an application headed by an identifier is left as it is.
std::u16string plusCNSimplification(std::u16string_view text)
{
    std::optional<Application> application = applicationAt(text);
    if (!application || application->headIsIdentifier())
        return std::u16string(text);
    if (application->tag != u"plus")
        return applicationWithOperands(*application, [](const std::u16string& operand) { return plusCNSimplification(operand); }) + application->rest;
    double sum = 0;
    bool hasNumbers = false;
    std::vector<double> numerators;
    std::vector<double> denominators;
    std::vector<std::u16string> staying;
    for (const std::u16string& operand : application->operands) {
        if (std::optional<double> number = numberOperand(operand)) {
            sum += *number;
            hasNumbers = true;
        } else if (std::optional<Fraction> fraction = fractionOperand(operand)) {
            numerators.push_back(fraction->numerator);
            denominators.push_back(fraction->denominator);
        } else {
            staying.push_back(operand);
        }
    }
    if (!std::isfinite(sum))
        return std::u16string(text);
    std::u16string constant;
    if (hasNumbers && !numerators.empty()) {
        // A float sum is not put over the common denominator; 2.5 + 1/3 stays a sum of the two.
        if (shouldHandleValueAsFloat(sum)) {
            constant = u"<apply><plus/>" + floatNumberElement(sum) + fractionMathML(numerators, denominators) + u"</apply>";
        } else {
            numerators.push_back(sum);
            denominators.push_back(1);
            constant = fractionMathML(numerators, denominators);
        }
    } else if (hasNumbers && (sum != 0 || staying.empty())) {
        // A term 0 beside other terms is left out.
        constant = numberElement(sum);
    } else if (!numerators.empty()) {
        constant = fractionMathML(numerators, denominators);
    }
    // Numbers written here hold only digits, ".", "-", "+" and "E": an overflow shows as "inf".
    if (constant.find(u"inf") != std::u16string::npos || constant.find(u"nan") != std::u16string::npos)
        return std::u16string(text);
    if (staying.empty())
        return constant.empty() ? std::u16string() : constant + application->rest;
    // With the constant left out and one term remaining, as in 0 + x, the "plus" is dropped.
    if (constant.empty() && staying.size() == 1)
        return plusCNSimplification(staying.front()) + application->rest;
    std::u16string folded = u"<apply>" + application->head;
    for (const std::u16string& operand : staying)
        folded += plusCNSimplification(operand);
    return folded + constant + u"</apply>" + application->rest;
}

std::u16string timesCNSimplification(std::u16string_view text) { return timesFolding(text, true); }

// Reduces whole quotients and computes those with a float part: 6/4 becomes 3/2, 6/3 becomes 2 and
// 2.5/2 becomes 1.25.
std::u16string fractionCNSimplification(std::u16string_view text)
{
    return foldEveryApplication(text, [](const Application& application) -> std::optional<std::u16string> {
        const std::optional<std::pair<double, double>> parts = numberPair(application, u"divide");
        if (!parts)
            return std::nullopt;
        const auto [numerator, denominator] = *parts;
        if (shouldHandleValueAsFloat(numerator) || shouldHandleValueAsFloat(denominator)) {
            const double quotient = numerator / denominator;
            // Returning the application's text, not none, leaves a float divided by 0 as written.
            // The same holds for a whole denominator of 0 below, which must be ruled out before a
            // zero numerator: 0/0 is not 0.
            if (!std::isfinite(quotient))
                return application.text();
            return floatNumberElement(quotient);
        }
        // Whole numbers within ±99999999: exact in 64 bits.
        int64_t wholeNumerator = static_cast<int64_t>(numerator);
        int64_t wholeDenominator = static_cast<int64_t>(denominator);
        if (wholeDenominator == 0)
            return application.text();
        if (wholeNumerator == 0)
            return numberElement(0);
        // std::gcd is positive here even for negative operands, so signs stay where they were:
        // -6/4 becomes -3/2 and 6/(-4) becomes 3/(-2).
        const int64_t divisor = std::gcd(wholeNumerator, wholeDenominator);
        wholeNumerator /= divisor;
        wholeDenominator /= divisor;
        if (wholeDenominator == 1)
            return numberElement(static_cast<double>(wholeNumerator));
        return divideText(static_cast<double>(wholeNumerator), static_cast<double>(wholeDenominator));
    });
}

// Two plain numbers are computed, so 2^10 becomes 1024 and 2^0.5 a decimal. An exponent written as
// a quotient is folded only if wholeRootPower finds a whole result; otherwise the search goes on
// in the operands.
std::u16string powerCNSimplification(std::u16string_view text)
{
    return foldEveryApplication(text, [](const Application& application) -> std::optional<std::u16string> {
        const std::optional<std::pair<double, double>> parts = numberPair(application, u"power");
        if (!parts) {
            const std::optional<double> root = wholeRootPower(application);
            return root ? std::optional(numberElement(*root)) : std::nullopt;
        }
        const double power = std::pow(parts->first, parts->second);
        if (!std::isfinite(power))
            return application.text();
        return numberElement(power);
    });
}

} // namespace SDMRewriting
