#pragma once

// Formula MathML written compactly, for the rewrite tests and benchmarks: op(a, b, …) is an
// application of the empty element op to a, b, …; bvar(…), lowlimit(…), uplimit(…) and degree(…) are those
// elements around their content; cn:t and ci:t are number and identifier elements; a text in
// braces stands for itself. Blanks after commas are ignored. (No test framework here.)

#include "Docuvane/Formulas/Rewriting/SDMExpressionPartSimplification.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace RewriteTestSupport {

inline std::vector<std::string_view> topLevelArguments(std::string_view text)
{
    std::vector<std::string_view> arguments;
    int depth = 0;
    size_t start = 0;
    for (size_t index = 0; index <= text.size(); ++index) {
        const char character = index < text.size() ? text[index] : ',';
        if (character == '(' || character == '{')
            ++depth;
        else if (character == ')' || character == '}')
            --depth;
        else if (character == ',' && depth == 0) {
            std::string_view argument = text.substr(start, index - start);
            while (argument.starts_with(' '))
                argument.remove_prefix(1);
            if (!argument.empty())
                arguments.push_back(argument);
            start = index + 1;
        }
    }
    return arguments;
}

inline std::string compactMathML(std::string_view text)
{
    std::string mathml;
    for (std::string_view element : topLevelArguments(text)) {
        if (element.starts_with('{')) {
            mathml += element;
            continue;
        }
        if (element.starts_with("cn:") || element.starts_with("ci:")) {
            const std::string name(element.substr(0, 2));
            mathml += "<" + name + ">" + std::string(element.substr(3)) + "</" + name + ">";
            continue;
        }
        const size_t open = element.find('(');
        if (open == std::string_view::npos || !element.ends_with(')'))
            return "unreadable: " + std::string(element);
        const std::string name(element.substr(0, open));
        const std::string content = compactMathML(element.substr(open + 1, element.size() - open - 2));
        if (name == "bvar" || name == "lowlimit" || name == "uplimit" || name == "degree")
            mathml += "<" + name + ">" + content + "</" + name + ">";
        else
            mathml += "<apply><" + name + "/>" + content + "</apply>";
    }
    return mathml;
}

// Complete simplification in the form a formula is shown in (the down rules, which work on
// negative numbers as single elements): "nil" when there is no text.
inline std::string displayedSimplification(const std::string& mathml)
{
    using Simplification = SDMExpressionPartSimplification;
    Ref<String> simplified = Simplification::completelySimplifiedMathML(*String::withUTF8(mathml));
    Ref<String> internal = simplified ? Simplification::mathmlAfterConvertingToInternalRepresentation(*simplified) : nullptr;
    Ref<String> shown = internal ? Simplification::mathmlAfterConvertingToExternalRepresentation(*Simplification::mathmlAfterConvertingDown(*internal)) : nullptr;
    return shown ? shown->utf8() : "nil";
}

// A function of x built from sin, cos, ln and exp (e to a power) by composition, products and
// quotients, nested up to `depth` levels, drawn by the generator (raw draws only: the same on
// every machine).
inline std::string elementaryFunction(std::mt19937& generator, int depth)
{
    const uint32_t choice = generator() % (depth <= 1 ? 4 : 6);
    const std::string inner = depth <= 1 ? std::string("ci:x") : elementaryFunction(generator, depth - 1);
    switch (choice) {
    case 0:
        return "sin(" + inner + ")";
    case 1:
        return "cos(" + inner + ")";
    case 2:
        return "ln(" + inner + ")";
    case 3:
        return "power(ci:e, " + inner + ")";
    case 4:
        return "times(" + inner + ", " + elementaryFunction(generator, depth - 1) + ")";
    default:
        return "divide(" + inner + ", " + elementaryFunction(generator, depth - 1) + ")";
    }
}

// Derivatives by x, in the compact notation: of x^n for n = 1 to 50, then of `drawn` elementary
// functions nested up to four levels.
inline std::vector<std::string> derivativeCorpus(size_t drawn)
{
    std::vector<std::string> corpus;
    for (int exponent = 1; exponent <= 50; ++exponent)
        corpus.push_back("diff(bvar(ci:x), power(ci:x, cn:" + std::to_string(exponent) + "))");
    std::mt19937 generator(20261213);
    while (corpus.size() < 50 + drawn)
        corpus.push_back("diff(bvar(ci:x), " + elementaryFunction(generator, 1 + static_cast<int>(generator() % 4)) + ")");
    return corpus;
}

// A drawn number from 1 to the limit, in the compact notation.
inline std::string drawnNumber(std::mt19937& generator, uint32_t limit) { return "cn:" + std::to_string(1 + generator() % limit); }

// A polynomial in x of one to three terms c·x^k (k from 0 to 3), drawn by the generator.
inline std::string drawnPolynomial(std::mt19937& generator)
{
    const uint32_t terms = 1 + generator() % 3;
    std::string sum = "plus(";
    for (uint32_t term = 0; term < terms; ++term) {
        const uint32_t exponent = generator() % 4;
        const std::string coefficient = drawnNumber(generator, 5);
        sum += term ? ", " : "";
        sum += exponent == 0 ? coefficient : "times(" + coefficient + ", " + (exponent == 1 ? std::string("ci:x") : "power(ci:x, cn:" + std::to_string(exponent) + ")") + ")";
    }
    return sum + ")";
}

// A function of x drawn from a grammar of what people differentiate: numbers, x and a constant a
// as leaves; sums of two to four terms, differences, products of two and of three factors, a
// constant over a function, quotients of polynomials, square, cube and n-th roots, whole powers
// (negative ones too), and sin, cos, tan, ln and exp nested in one another up to `depth` levels.
// Every draw is a statement of its own: the order of draws is the same with every compiler.
inline std::string grammarFunction(std::mt19937& generator, int depth)
{
    const auto pick = [&](uint32_t count) { return generator() % count; };
    if (depth <= 0) {
        const uint32_t leaf = pick(5);
        return leaf == 0 ? drawnNumber(generator, 9) : leaf == 1 ? std::string("ci:a") : std::string("ci:x");
    }
    const auto list = [&](uint32_t count) {
        std::string operands = grammarFunction(generator, depth - 1);
        for (uint32_t index = 1; index < count; ++index)
            operands += ", " + grammarFunction(generator, depth - 1);
        return operands;
    };
    static const char* const functions[] = {"sin", "cos", "tan", "ln"};
    switch (pick(12)) {
    case 0:
        return "plus(" + list(2 + pick(3)) + ")";
    case 1:
        return "minus(" + list(2) + ")";
    case 2:
        return "times(" + list(3) + ")";
    case 3:
        return "times(" + list(2) + ")";
    case 4: {
        const std::string constant = pick(2) ? drawnNumber(generator, 9) : std::string("ci:a");
        return "divide(" + constant + ", " + list(1) + ")";
    }
    case 5: {
        const std::string numerator = drawnPolynomial(generator);
        return "divide(" + numerator + ", " + drawnPolynomial(generator) + ")";
    }
    case 6:
        return "root(" + list(1) + ")";
    case 7: {
        const uint32_t degree = pick(2) ? 3 : 2 + pick(6);
        return "root(degree(cn:" + std::to_string(degree) + "), " + list(1) + ")";
    }
    case 8: {
        const std::string base = list(1);
        const std::string exponent = pick(3) ? drawnNumber(generator, 5) : "minus(" + drawnNumber(generator, 3) + ")";
        return "power(" + base + ", " + exponent + ")";
    }
    case 9:
        return "power(ci:e, " + list(1) + ")";
    default: {
        const char* function = functions[pick(4)];
        return std::string(function) + "(" + list(1) + ")";
    }
    }
}

// An integrand of x: one to three terms, each a table function (a number, a, x, x^k for k from
// −3 to 5, c/x, sin x, cos x, e^x, 2^x), sometimes times a constant, or now and then a function
// beyond the table (sin 2x, ln x, √x) or one integrated by parts (x·e^x, (x + a)·e^x,
// e^x·(2 − x), x·sin x, cos x·x, x·ln x).
inline std::string grammarIntegrand(std::mt19937& generator)
{
    static const char* const terms[] = {"ci:a", "ci:x", "sin(ci:x)", "cos(ci:x)", "power(ci:e, ci:x)", "power(cn:2, ci:x)", "sin(times(cn:2, ci:x))",
        "ln(ci:x)", "root(ci:x)", "times(ci:x, power(ci:e, ci:x))", "times(plus(ci:x, ci:a), power(ci:e, ci:x))",
        "times(power(ci:e, ci:x), minus(cn:2, ci:x))", "times(ci:x, sin(ci:x))", "times(cos(ci:x), ci:x)", "times(ci:x, ln(ci:x))"};
    constexpr uint32_t termCount = std::size(terms);
    const uint32_t count = 1 + generator() % 3;
    std::string sum;
    for (uint32_t index = 0; index < count; ++index) {
        std::string term;
        const uint32_t kind = generator() % (termCount + 3);
        if (kind < termCount)
            term = terms[kind];
        else if (kind == termCount)
            term = drawnNumber(generator, 9);
        else if (kind == termCount + 1)
            term = "power(ci:x, " + std::string(generator() % 2 ? "minus(" + drawnNumber(generator, 3) + ")" : drawnNumber(generator, 5)) + ")";
        else
            term = "divide(" + drawnNumber(generator, 9) + ", ci:x)";
        if (generator() % 3 == 0)
            term = "times(" + (generator() % 2 ? drawnNumber(generator, 9) : std::string("ci:a")) + ", " + term + ")";
        sum += (index ? ", " : "") + term;
    }
    return count == 1 ? sum : "plus(" + sum + ")";
}

} // namespace RewriteTestSupport
