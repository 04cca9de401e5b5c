#pragma once

// Formula MathML written compactly, for the rewrite tests and benchmarks: op(a, b, …) is an
// application of the empty element op to a, b, …; bvar(…), lowlimit(…) and uplimit(…) are those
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
        if (name == "bvar" || name == "lowlimit" || name == "uplimit")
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

} // namespace RewriteTestSupport
