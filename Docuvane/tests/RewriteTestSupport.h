#pragma once

// Formula MathML written compactly, for the rewrite tests and benchmarks: op(a, b, …) is an
// application of the empty element op to a, b, …; bvar(…), lowlimit(…) and uplimit(…) are those
// elements around their content; cn:t and ci:t are number and identifier elements; a text in
// braces stands for itself. Blanks after commas are ignored. (No test framework here.)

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

} // namespace RewriteTestSupport
