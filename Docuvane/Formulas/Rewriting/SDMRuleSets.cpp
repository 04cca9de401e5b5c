/*
 * Loads the rule tables from a resource and runs them over formula text. The first pass that needs
 * a table has ruleTables() read the whole resource, split it by section and combine the integral
 * rules with the wrappers. The plain passes run one table over the text as it stands.
 * convertingUp() and convertingDown() also go into the operands of nested applications, the former
 * from the inside out, the latter from the outside in. nestingDepth() measures the nesting that
 * such a recursion has to follow.
 */
#include "Docuvane/Formulas/Rewriting/SDMMathMLElements.h"
#include "Docuvane/Formulas/Rewriting/SDMRewritePasses.h"
#include "Docuvane/Formulas/Rewriting/SDMRewriteRule.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Framework/DocuvaneResources.h"
#include "Platform/Core/Values/String.h"

#include <utility>

using namespace SDMMathMLElements;

namespace SDMRewriting {

namespace {

// One list per pass. The order within a list is the order of application, so moving a rule can
// change the outcome.
struct RuleTables {
    std::vector<SDMRewriteRule> up;
    std::vector<SDMRewriteRule> down;
    std::vector<SDMRewriteRule> pair;
    std::vector<SDMRewriteRule> middle;
    std::vector<SDMRewriteRule> integral;
};

std::u16string replacedOnce(std::u16string text, std::u16string_view searched, std::u16string_view replacement)
{
    const size_t position = text.find(searched);
    if (position != std::u16string::npos)
        text.replace(position, searched.size(), replacement);
    return text;
}

// Every integral rule inside every wrapper, wrapper by wrapper, after the middle rules.
void addWrappedIntegralRules(RuleTables& tables, const std::vector<std::u16string>& integralRules,
    const std::vector<std::pair<std::u16string, std::u16string>>& wrappers)
{
    for (const auto& [patternForm, resultForm] : wrappers) {
        for (const std::u16string& rule : integralRules) {
            const size_t separator = rule.find(u"##");
            if (separator == std::u16string::npos)
                continue;
            // The wrapper goes around both halves of the rule: for the integral rule R##P, the
            // pattern form w(ruleKey) and the result form v(ruleValue) give the middle rule
            // vR##wP.
            const std::u16string result = replacedOnce(resultForm, u"(ruleValue)", rule.substr(0, separator));
            const std::u16string pattern = replacedOnce(patternForm, u"(ruleKey)", rule.substr(separator + 2));
            tables.middle.emplace_back(result + u"##" + pattern);
        }
    }
}

RuleTables readRuleTables()
{
    RuleTables tables;
    Ref<Bundle> resources = docuvaneResourcesBundle();
    Ref<String> folder = resources ? resources->resourcePath() : nullptr;
    Ref<String> path = folder ? folder->stringByAppendingPathComponent(*"FormulaRewriteRules.rules"_s) : nullptr;
    Ref<String> contents = path ? String::withContentsOfFile(*path, StringEncoding::UTF8) : nullptr;
    // Without the resource all tables stay empty and the passes return their text unchanged.
    // ruleTables() keeps the empty tables, so no later call tries again.
    if (!contents) {
        SRLog("The rewrite rules FormulaRewriteRules.rules of Docuvane cannot be read: formulas are simplified by number folding alone");
        return tables;
    }
    std::vector<std::u16string> integralRules;
    std::vector<std::pair<std::u16string, std::u16string>> wrappers;
    std::u16string_view section;
    const std::u16string& text = contents->characters();
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find(u'\n', lineStart);
        // The last line may lack a newline; lineStart then moves past the size and ends the loop.
        if (lineEnd == std::u16string::npos)
            lineEnd = text.size();
        std::u16string_view line = std::u16string_view(text).substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (line.ends_with(u'\r'))
            line.remove_suffix(1);
        if (line.empty() || line.starts_with(u"//"))
            continue;
        if (line.starts_with(u'[') && line.ends_with(u']')) {
            // section is a view into contents, which lives until the tables are returned.
            section = line.substr(1, line.size() - 2);
            continue;
        }
        // A wrapper line needs a tab between its pattern form and its result form. Without one it
        // is logged and dropped, like a line before the first section header.
        if (section == u"up")
            tables.up.emplace_back(line);
        else if (section == u"down")
            tables.down.emplace_back(line);
        else if (section == u"pair")
            tables.pair.emplace_back(line);
        else if (section == u"middle")
            tables.middle.emplace_back(line);
        else if (section == u"integral") {
            // Kept twice: as text to be put into the wrappers, and as a rule for
            // integralExpression().
            integralRules.emplace_back(line);
            tables.integral.emplace_back(line);
        }
        else if (section == u"wrappers" && line.find(u'\t') != std::u16string_view::npos)
            wrappers.emplace_back(line.substr(0, line.find(u'\t')), line.substr(line.find(u'\t') + 1));
        else
            SRLog("A rewrite rule outside the known sections is passed over: %@", String::withCharacters(std::u16string(line)));
    }
    // Runs once the whole text is read, so the wrappers may stand before or after the integral
    // rules.
    addWrappedIntegralRules(tables, integralRules, wrappers);
    return tables;
}

const RuleTables& ruleTables()
{
    static const RuleTables tables = readRuleTables();
    return tables;
}

// Tries each rule once, in table order, on the text as changed so far. A rule gets no second turn
// when a later one creates text it would match.
std::u16string afterRules(std::u16string_view text, const std::vector<SDMRewriteRule>& rules)
{
    std::u16string rewritten(text);
    for (const SDMRewriteRule& rule : rules) {
        if (std::optional<std::u16string> changed = rule.apply(rewritten))
            rewritten = std::move(*changed);
    }
    return rewritten;
}

} // namespace

// Parses the rule on each call and gives back a copy of the text when the rule does not match.
std::u16string afterRule(std::u16string_view text, std::u16string_view rule)
{
    std::optional<std::u16string> changed = SDMRewriteRule(rule).apply(text);
    return changed ? std::move(*changed) : std::u16string(text);
}
std::u16string upExpression(std::u16string_view text) { return afterRules(text, ruleTables().up); }
std::u16string downExpression(std::u16string_view text) { return afterRules(text, ruleTables().down); }
std::u16string pairSimplification(std::u16string_view text) { return afterRules(text, ruleTables().pair); }
std::u16string middleExpression(std::u16string_view text) { return afterRules(text, ruleTables().middle); }
std::u16string integralExpression(std::u16string_view text) { return afterRules(text, ruleTables().integral); }

// Converts the operands first, so the rules for an application see operands that are already
// rewritten. The text behind the application is carried along as rest. An application headed by an
// identifier is returned whole, with no rule tried on it or inside it.
std::u16string convertingUp(std::u16string_view text)
{
    std::optional<Application> application = applicationAt(text);
    if (!application)
        return upExpression(text);
    if (application->headIsIdentifier())
        return std::u16string(text);
    for (std::u16string& operand : application->operands)
        operand = convertingUp(operand);
    return upExpression(application->text() + application->rest);
}

// Applies the rules before it enters the operands, so the operands visited are those of the
// rewritten text. Here the rules also run on an application headed by an identifier; only its
// operands are left alone.
std::u16string convertingDown(std::u16string_view text)
{
    const std::u16string converted = downExpression(text);
    std::optional<Application> application = applicationAt(converted);
    if (!application || application->headIsIdentifier())
        return converted;
    for (std::u16string& operand : application->operands)
        operand = convertingDown(operand);
    return application->text() + application->rest;
}

// Counts the elements open at each point and keeps the maximum. Self-closing tags add nothing: an
// apply element around a self-closed plus and a cn element has depth 2.
size_t nestingDepth(std::u16string_view text)
{
    size_t depth = 0;
    size_t deepest = 0;
    for (size_t position = text.find(u'<'); position != std::u16string_view::npos; position = text.find(u'<', position + 1)) {
        if (position + 1 < text.size() && text[position + 1] == u'/') {
            // A stray closing tag must not take the unsigned depth below zero.
            depth -= depth > 0 ? 1 : 0;
            continue;
        }
        const size_t close = text.find(u'>', position);
        if (close == std::u16string_view::npos)
            break;
        if (text[close - 1] != u'/')
            deepest = std::max(deepest, ++depth);
    }
    return deepest;
}

} // namespace SDMRewriting
