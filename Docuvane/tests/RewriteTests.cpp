// Simplification by rewriting formula MathML: the whole pipeline on the formulas users derive
// and integrate, each number folding pass, the representation changes, the pattern matcher and
// the bounds on hostile text. Formulas are written compactly (RewriteTestSupport.h).
#include "Docuvane/Formulas/MathML/SDMPartGeneration.h"
#include "Docuvane/Formulas/Rewriting/SDMExpressionPartSimplification.h"
#include "Docuvane/tests/FormulaTestSupport.h"
#include "Docuvane/tests/RewriteTestSupport.h"

#include "Baserik/tests/LogCapture.h"

using RewriteTestSupport::compactMathML;
using Simplification = SDMExpressionPartSimplification;

namespace {

std::string text(const Ref<String>& value) { return value ? value->utf8() : "nil"; }
Ref<String> mathml(std::string_view compact) { return String::withUTF8(compactMathML(compact)); }

// A rule in the compact notation: result "##" pattern.
Ref<String> rule(std::string_view result, std::string_view pattern) { return String::withUTF8(compactMathML(result) + "##" + compactMathML(pattern)); }

struct Case {
    const char* input;
    const char* expected;
};

} // namespace

// The rule driver asks the operator tables which applications combine their operands in pairs.
class Rewriting : public OperatorTableTest {};

// Complete simplification, shown as the display form (down rules), as a derived formula is.
TEST_F(Rewriting, DerivesIntegratesAndFoldsFormulas)
{
    const Case cases[] = {
        {"diff(bvar(ci:x), power(ci:x, cn:3))", "times(cn:3, power(ci:x, cn:2))"},
        {"diff(bvar(ci:x), sin(ci:x))", "cos(ci:x)"},
        {"diff(bvar(ci:x), cn:5)", "cn:0"},
        {"diff(bvar(ci:x), cos(ci:x))", "minus(sin(ci:x))"},
        {"partialdiff(bvar(ci:x), times(ci:a, ci:x))", "ci:a"},
        {"eq(ci:y, int(bvar(ci:x), cos(ci:x)))", "eq(ci:y, sin(ci:x))"},
        {"eq(ci:y, int(bvar(ci:x), power(ci:x, cn:2)))", "eq(ci:y, divide(power(ci:x, cn:3), cn:3))"},
        {"int(bvar(ci:x), cos(ci:x))", "int(bvar(ci:x), cos(ci:x))"},
        {"int(bvar(ci:x), lowlimit(cn:0), uplimit(cn:2), ci:x)", "cn:2"},
        {"divide(cn:6, cn:4)", "divide(cn:3, cn:2)"},
        {"divide(cn:4, cn:2)", "cn:2"},
        {"divide(cn:0.5, cn:2)", "cn:0.25"},
        {"power(cn:2, minus(cn:1))", "cn:0.5"},
        {"power(cn:2, cn:3)", "cn:8"},
        {"plus(cn:2, ci:x, cn:3)", "plus(ci:x, cn:5)"},
        {"times(cn:2, ci:x, cn:3)", "times(cn:6, ci:x)"},
        {"times(cn:0, cn:2)", "cn:0"},
        {"plus(ci:x, ci:x)", "times(cn:2, ci:x)"},
        {"times(ci:x, ci:x)", "power(ci:x, cn:2)"},
        {"minus(ci:a, ci:b)", "plus(ci:a, minus(ci:b))"},
        {"sin(divide(ci:\u03c0, cn:2))", "cn:1"},
        {"times(cn:2.5, power(cn:10, cn:3))", "times(cn:2.5, power(cn:10, cn:3))"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RewriteTestSupport::displayedSimplification(compactMathML(c.input)), compactMathML(c.expected)) << c.input;
    }
}

// One pass takes the rules of each node again on their result and then works on its new operands:
// a derivative or a definite integral is worked out whole; folds left over wait for the next pass.
TEST_F(Rewriting, OnePassWorksADerivativeAndADefiniteIntegralOut)
{
    EXPECT_EQ(text(Simplification::simplifiedMathML(*mathml("diff(bvar(ci:x), sin(ci:x))"))), compactMathML("times(cn:1, cos(ci:x))"));
    EXPECT_EQ(text(Simplification::simplifiedMathML(*mathml("diff(bvar(ci:x), sin(cos(ln(ci:x))))"))),
        compactMathML("times(divide(minus(cn:1), ci:x), sin(ln(ci:x)), cos(cos(ln(ci:x))))"));
    EXPECT_EQ(text(Simplification::simplifiedMathML(*mathml("int(bvar(ci:x), lowlimit(cn:0), uplimit(cn:2), ci:x)"))), "<cn>2</cn>");
}

// Each rule that gave a wrong result, with the input that showed it and the right result.
TEST_F(Rewriting, CorrectedRulesGiveTheRightResults)
{
    const Case cases[] = {
        // The quotient rule with a constant numerator kept the literal joker text and lost the constant.
        {"diff(bvar(ci:x), divide(cn:3, ci:x))", "divide(minus(cn:3), power(ci:x, cn:2))"},
        {"diff(bvar(ci:x), divide(ci:a, sin(ci:x)))", "divide(minus(times(ci:a, cos(ci:x))), power(sin(ci:x), cn:2))"},
        // The derivative of the last term of a sum was taken of nothing.
        {"diff(bvar(ci:x), plus(power(ci:x, cn:3), sin(ci:x), ci:x))", "plus(times(cn:3, power(ci:x, cn:2)), cos(ci:x), cn:1)"},
        {"diff(bvar(ci:x), plus(ci:x, ci:a))", "cn:1"},
        // A root's degree was taken for its radicand.
        {"diff(bvar(ci:x), root(degree(cn:3), ci:x))", "divide(power(ci:x, minus(divide(cn:2, cn:3))), cn:3)"},
        {"power(root(degree(cn:3), ci:x), cn:3)", "ci:x"},
        // A zero term left the other terms bare.
        {"plus(ci:a, ci:b, cn:0)", "plus(ci:a, ci:b)"},
        // Zero to a negative power and zero over zero have no value: they stay.
        {"power(cn:0, minus(cn:1))", "divide(cn:1, cn:0)"},
        {"divide(cn:0, cn:0)", "divide(cn:0, cn:0)"},
        {"divide(cn:0, ci:a)", "cn:0"},
        // Folds keep every digit.
        {"plus(cn:0.123456789, cn:1)", "cn:1.123456789"},
        {"divide(cn:1, cn:3.5)", "cn:0.2857142857142857"},
        // Integrals inside the right side of an equation are worked out; 1/x has its own rule.
        {"eq(ci:y, int(bvar(ci:x), plus(ci:x, cos(ci:x))))", "eq(ci:y, plus(divide(power(ci:x, cn:2), cn:2), sin(ci:x)))"},
        {"eq(ci:y, times(cn:3, int(bvar(ci:x), sin(ci:x))))", "eq(ci:y, minus(times(cn:3, cos(ci:x))))"},
        {"eq(ci:y, int(bvar(ci:x), power(ci:x, minus(cn:1))))", "eq(ci:y, ln(ci:x))"},
        // Function values are not folded into approximations.
        {"eq(ci:y, int(bvar(ci:x), power(cn:2, ci:x)))", "eq(ci:y, divide(power(cn:2, ci:x), ln(cn:2)))"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RewriteTestSupport::displayedSimplification(compactMathML(c.input)), compactMathML(c.expected)) << c.input;
    EXPECT_EQ(text(Simplification::mathmlAfterPairSimplification(*mathml("plus(ci:a, ci:b, cn:0)"))), compactMathML("plus(ci:a, ci:b)"));
}

// Functions the rule table had no rule for stayed unfinished: tangents, logarithms of quotients
// and products (taken apart, which keeps their derivatives small), sin A / cos A written as tan A
// and cos A / sin A as cot A,
// roots and powers with a fractional exponent, ln x, x·e^x, (k·x + c)·e^x, x²·e^x, x·e^(k·x),
// x·sin x, x·cos x, x·ln x and functions of a multiple of the variable under an integral.
TEST_F(Rewriting, TableRulesFinishTangentsLogarithmsAndMoreIntegrals)
{
    const Case cases[] = {
        {"diff(bvar(ci:x), tan(ci:x))", "divide(cn:1, power(cos(ci:x), cn:2))"},
        {"diff(bvar(ci:x), tan(times(cn:3, ci:x)))", "divide(cn:3, power(cos(times(cn:3, ci:x)), cn:2))"},
        {"diff(bvar(ci:x), ln(divide(sin(ci:x), ci:x)))", "plus(cot(ci:x), divide(minus(cn:1), ci:x))"},
        {"diff(bvar(ci:x), ln(sin(power(ci:x, cn:2))))", "times(cn:2, ci:x, cot(power(ci:x, cn:2)))"},
        {"diff(bvar(ci:x), ln(cos(ln(ci:x))))", "minus(divide(tan(ln(ci:x)), ci:x))"},
        {"diff(bvar(ci:x), ln(sin(ln(ci:x))))", "divide(cot(ln(ci:x)), ci:x)"},
        {"diff(bvar(ci:x), cot(ci:x))", "divide(minus(cn:1), power(sin(ci:x), cn:2))"},
        {"diff(bvar(ci:x), cot(times(cn:3, ci:x)))", "minus(divide(cn:3, power(sin(times(cn:3, ci:x)), cn:2)))"},
        // −1/B beside other factors is taken into their quotient: −(A·C)/B, not (−1/B)·A·C.
        {"diff(bvar(ci:x), cos(ln(ci:x)))", "minus(divide(sin(ln(ci:x)), ci:x))"},
        {"diff(bvar(ci:x), sin(cos(ln(ci:x))))", "minus(times(divide(sin(ln(ci:x)), ci:x), cos(cos(ln(ci:x)))))"},
        {"diff(bvar(ci:x), times(ci:x, cos(ln(ci:x))))", "plus(cos(ln(ci:x)), minus(sin(ln(ci:x))))"},
        // Powers of e that are no neighbours in a product are joined all the same.
        {"diff(bvar(ci:x), power(ci:e, sin(power(ci:e, ci:x))))", "times(power(ci:e, plus(ci:x, sin(power(ci:e, ci:x)))), cos(power(ci:e, ci:x)))"},
        {"times(power(ci:e, ci:x), ci:a, power(ci:e, ci:b))", "times(power(ci:e, plus(ci:x, ci:b)), ci:a)"},
        {"diff(bvar(ci:x), ln(times(ci:x, cos(ci:x), power(ci:e, ci:x))))", "plus(divide(cn:1, ci:x), minus(tan(ci:x)), cn:1)"},
        {"diff(bvar(ci:x), ln(divide(cn:3, ci:x)))", "divide(minus(cn:1), ci:x)"},
        {"diff(bvar(ci:x), ln(cos(power(ci:x, cn:2))))", "minus(times(cn:2, ci:x, tan(power(ci:x, cn:2))))"},
        {"eq(ci:y, int(bvar(ci:x), root(ci:x)))", "eq(ci:y, times(divide(cn:2, cn:3), power(ci:x, divide(cn:3, cn:2))))"},
        {"eq(ci:y, int(bvar(ci:x), power(ci:x, divide(cn:2, cn:3))))", "eq(ci:y, times(divide(cn:3, cn:5), power(ci:x, divide(cn:5, cn:3))))"},
        {"eq(ci:y, int(bvar(ci:x), ln(ci:x)))", "eq(ci:y, plus(times(ci:x, ln(ci:x)), minus(ci:x)))"},
        {"eq(ci:y, int(bvar(ci:x), sin(times(cn:2, ci:x))))", "eq(ci:y, minus(divide(cos(times(cn:2, ci:x)), cn:2)))"},
        {"eq(ci:y, int(bvar(ci:x), cos(times(ci:a, ci:x))))", "eq(ci:y, divide(sin(times(ci:a, ci:x)), ci:a))"},
        {"eq(ci:y, int(bvar(ci:x), times(cn:2, ci:x, power(ci:e, ci:x))))", "eq(ci:y, times(cn:2, plus(ci:x, minus(cn:1)), power(ci:e, ci:x)))"},
        {"eq(ci:y, int(bvar(ci:x), times(plus(ci:x, cn:3), power(ci:e, ci:x))))", "eq(ci:y, times(plus(ci:x, cn:2), power(ci:e, ci:x)))"},
        {"eq(ci:y, int(bvar(ci:x), times(power(ci:e, ci:x), plus(ci:a, ci:x))))", "eq(ci:y, times(plus(ci:x, ci:a, minus(cn:1)), power(ci:e, ci:x)))"},
        {"eq(ci:y, int(bvar(ci:x), times(minus(cn:1, ci:x), power(ci:e, ci:x))))", "eq(ci:y, times(plus(minus(ci:x), cn:2), power(ci:e, ci:x)))"},
        {"eq(ci:y, int(bvar(ci:x), times(plus(cn:3, times(cn:2, ci:x)), power(ci:e, ci:x))))",
            "eq(ci:y, times(plus(times(cn:2, ci:x), cn:1), power(ci:e, ci:x)))"},
        {"eq(ci:y, int(bvar(ci:x), times(power(ci:x, cn:2), power(ci:e, ci:x))))",
            "eq(ci:y, times(plus(power(ci:x, cn:2), minus(times(cn:2, ci:x)), cn:2), power(ci:e, ci:x)))"},
        {"eq(ci:y, int(bvar(ci:x), times(ci:x, power(ci:e, times(cn:2, ci:x)))))",
            "eq(ci:y, times(divide(plus(times(cn:2, ci:x), minus(cn:1)), cn:4), power(ci:e, times(cn:2, ci:x))))"},
        {"eq(ci:y, int(bvar(ci:x), times(ci:x, sin(ci:x))))", "eq(ci:y, plus(sin(ci:x), minus(times(ci:x, cos(ci:x)))))"},
        {"eq(ci:y, int(bvar(ci:x), times(cos(ci:x), ci:x)))", "eq(ci:y, plus(cos(ci:x), times(ci:x, sin(ci:x))))"},
        // x·cos x + 2x is factored to (cos x + 2)·x before it is integrated.
        {"eq(ci:y, int(bvar(ci:x), plus(times(cos(ci:x), ci:x), times(cn:2, ci:x))))",
            "eq(ci:y, plus(cos(ci:x), times(ci:x, sin(ci:x)), times(cn:2, divide(power(ci:x, cn:2), cn:2))))"},
        {"eq(ci:y, int(bvar(ci:x), power(ci:e, times(cn:3, ci:x))))", "eq(ci:y, divide(power(ci:e, times(cn:3, ci:x)), cn:3))"},
        {"int(bvar(ci:x), lowlimit(cn:1), uplimit(cn:4), root(ci:x))", "divide(cn:14, cn:3)"},
        {"int(bvar(ci:x), lowlimit(cn:0), uplimit(cn:1), times(plus(ci:x, cn:1), power(ci:e, ci:x)))", "ci:e"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RewriteTestSupport::displayedSimplification(compactMathML(c.input)), compactMathML(c.expected)) << c.input;
}

TEST_F(Rewriting, NumberFoldingPasses)
{
    struct Pass {
        Ref<String> (*fold)(const String&);
        Case c;
    };
    const Pass passes[] = {
        {Simplification::mathmlAfterFractionCNSimplification, {"divide(cn:6, cn:4)", "divide(cn:3, cn:2)"}},
        {Simplification::mathmlAfterFractionCNSimplification, {"divide(cn:-6, cn:4)", "divide(cn:-3, cn:2)"}},
        {Simplification::mathmlAfterFractionCNSimplification, {"divide(cn:99999989, cn:99999971)", "divide(cn:99999989, cn:99999971)"}},
        {Simplification::mathmlAfterFractionCNSimplification, {"divide(cn:99999988, cn:99999970)", "divide(cn:49999994, cn:49999985)"}},
        {Simplification::mathmlAfterFractionCNSimplification, {"divide(cn:0, cn:5)", "cn:0"}},
        {Simplification::mathmlAfterFractionCNSimplification, {"divide(cn:0, cn:0)", "divide(cn:0, cn:0)"}},
        {Simplification::mathmlAfterFractionCNSimplification, {"divide(cn:5, cn:0)", "divide(cn:5, cn:0)"}},
        {Simplification::mathmlAfterFractionCNSimplification, {"divide(cn:1E9, cn:0)", "divide(cn:1E9, cn:0)"}},
        {Simplification::mathmlAfterFractionCNSimplification, {"sin(divide(cn:2, cn:4))", "sin(divide(cn:1, cn:2))"}},
        {Simplification::mathmlAfterPowerCNSimplification, {"power(cn:2, cn:-1)", "cn:0.5"}},
        {Simplification::mathmlAfterPowerCNSimplification, {"power(cn:10, cn:20)", "cn:1E+20"}},
        {Simplification::mathmlAfterPowerCNSimplification, {"power(cn:10, cn:8)", "cn:1E+08"}},
        {Simplification::mathmlAfterPowerCNSimplification, {"power(cn:-3, cn:3)", "cn:-27"}},
        {Simplification::mathmlAfterPowerCNSimplification, {"power(cn:10, cn:400)", "power(cn:10, cn:400)"}},
        {Simplification::mathmlAfterPowerCNSimplification, {"power(cn:0, cn:-1)", "power(cn:0, cn:-1)"}},
        {Simplification::mathmlAfterPowerCNSimplification, {"power(cn:4, divide(cn:3, cn:2))", "cn:8"}},
        {Simplification::mathmlAfterPowerCNSimplification, {"power(cn:32, divide(cn:2, cn:5))", "cn:4"}},
        {Simplification::mathmlAfterPowerCNSimplification, {"power(cn:2, divide(cn:1, cn:2))", "power(cn:2, divide(cn:1, cn:2))"}},
        {Simplification::mathmlAfterPowerCNSimplification, {"power(cn:1, divide(cn:99999999, cn:2))", "cn:1"}},
        {Simplification::mathmlAfterPowerCNSimplification, {"power(cn:99999999, divide(cn:99999998, cn:99999999))", "power(cn:99999999, divide(cn:99999998, cn:99999999))"}},
        {Simplification::mathmlAfterTimesCNSimplification, {"times(cn:2, ci:x, cn:3)", "times(cn:6, ci:x)"}},
        {Simplification::mathmlAfterTimesCNSimplification, {"times(cn:2, ci:x, cn:0.5)", "ci:x"}},
        {Simplification::mathmlAfterTimesCNSimplification, {"times(cn:2, divide(cn:1, cn:3))", "divide(cn:2, cn:3)"}},
        {Simplification::mathmlAfterTimesCNSimplification, {"times(cn:0.5, divide(cn:1, cn:3))", "times(cn:0.5, divide(cn:1, cn:3))"}},
        {Simplification::mathmlAfterTimesCNSimplification, {"times(cn:-1, divide(cn:1, cn:2))", "times(cn:-1, divide(cn:1, cn:2))"}},
        {Simplification::mathmlAfterTimesCNSimplification, {"sin(times(cn:2, cn:3))", "sin(cn:6)"}},
        {Simplification::mathmlAfterTimesCNSimplification, {"times(cn:1E200, cn:1E200, ci:x)", "times(cn:1E200, cn:1E200, ci:x)"}},
        {Simplification::mathmlAfterPlusCNSimplification, {"plus(cn:1E308, cn:1E308)", "plus(cn:1E308, cn:1E308)"}},
        {Simplification::mathmlAfterPlusCNSimplification, {"plus(cn:2, ci:x, cn:3)", "plus(ci:x, cn:5)"}},
        {Simplification::mathmlAfterPlusCNSimplification, {"plus(cn:2, ci:x, cn:-2, ci:y)", "plus(ci:x, ci:y)"}},
        {Simplification::mathmlAfterPlusCNSimplification, {"plus(divide(cn:1, cn:2), divide(cn:1, cn:3))", "divide(cn:5, cn:6)"}},
        {Simplification::mathmlAfterPlusCNSimplification, {"plus(cn:1, divide(cn:1, cn:2))", "divide(cn:3, cn:2)"}},
        {Simplification::mathmlAfterPlusCNSimplification, {"plus(cn:0.5, divide(cn:1, cn:4))", "plus(cn:0.5, divide(cn:1, cn:4))"}},
        {Simplification::mathmlAfterPlusCNSimplification, {"plus(divide(cn:1, cn:2), divide(cn:-1, cn:2))", "cn:0"}},
        {Simplification::mathmlAfterPlusCNSimplification, {"plus(cn:1234567, divide(cn:1, cn:2))", "divide(cn:2469135, cn:2)"}},
        {Simplification::mathmlAfterMinusCNConversion, {"plus(minus(cn:2), minus(cn:-3))", "plus(cn:-2, cn:3)"}},
    };
    for (const Pass& pass : passes)
        EXPECT_EQ(text(pass.fold(*mathml(pass.c.input))), compactMathML(pass.c.expected)) << pass.c.input;
    EXPECT_EQ(text(Simplification::mathmlAfterPlusCNSimplification(*mathml("plus()"))), "nil");
    EXPECT_EQ(text(Simplification::fractionMathMLForEnumerators({}, {})), "<cn>0</cn>");
    EXPECT_EQ(text(Simplification::fractionMathMLForEnumerators({1, 1}, {2, 2})), compactMathML("divide(cn:4, cn:4)"));
    for (double value : {0.5, 100000000.0, -100000000.0})
        EXPECT_TRUE(Simplification::shouldHandleValueAsFloat(value)) << value;
    for (double value : {99999999.0, -99999999.0, 0.0})
        EXPECT_FALSE(Simplification::shouldHandleValueAsFloat(value)) << value;
}

TEST_F(Rewriting, RepresentationChanges)
{
    const Case internal[] = {
        {"times(cn:2.5, power(cn:10, cn:3))", "cn:2.5E3"},
        {"times(ci:a, cn:2.5, power(cn:10, cn:3))", "times(ci:a, cn:2.5E3)"},
        {"plus(minus(cn:4), ci:x)", "plus(cn:-4, ci:x)"},
        {"minus(times(cn:2, power(cn:10, cn:3)))", "cn:-2E3"},
    };
    for (const Case& c : internal)
        EXPECT_EQ(text(Simplification::mathmlAfterConvertingToInternalRepresentation(*mathml(c.input))), compactMathML(c.expected)) << c.input;
    const Case external[] = {
        {"cn:2.5E3", "times(cn:2.5, power(cn:10, cn:3))"},
        {"cn:-2.5E-03", "minus(times(cn:2.5, power(cn:10, minus(cn:3))))"},
        {"cn:+1E+20", "times(cn:1, power(cn:10, cn:20))"},
        {"times(ci:a, cn:2E3)", "times(ci:a, cn:2, power(cn:10, cn:3))"},
        {"plus(cn:-4, ci:x)", "plus(minus(cn:4), ci:x)"},
    };
    for (const Case& c : external)
        EXPECT_EQ(text(Simplification::mathmlAfterConvertingToExternalRepresentation(*mathml(c.input))), compactMathML(c.expected)) << c.input;
    for (const char* unreadable : {"cn:x1", "plus(ci:a, cn:2E)", "cn:2Ex"}) {
        LogCapture log;
        EXPECT_EQ(text(Simplification::mathmlAfterConvertingToExternalRepresentation(*mathml(unreadable))), "nil") << unreadable;
        EXPECT_TRUE(log.containsText("Critical Error: Expected digits in")) << unreadable;
        EXPECT_EQ(text(Simplification::simplifiedMathML(*mathml(unreadable))), "nil") << unreadable;
    }
    // The up rules give a subtraction the internal form, the down rules give it back.
    Ref<String> up = Simplification::mathmlAfterConvertingUp(*mathml("minus(ci:a, ci:b)"));
    EXPECT_EQ(text(up), compactMathML("plus(ci:a, times(cn:-1, ci:b))"));
    EXPECT_EQ(text(Simplification::mathmlAfterConvertingDown(*up)), compactMathML("plus(ci:a, minus(ci:b))"));
    EXPECT_EQ(text(Simplification::mathmlAfterConvertingDown(*mathml("power(ci:x, divide(cn:1, cn:2))"))), compactMathML("root(ci:x)"));
    // An application of an identifier (a mapping) is left as it is.
    EXPECT_EQ(text(Simplification::mathmlAfterConvertingUp(*mathml("ci(minus(ci:a))"))), compactMathML("ci(minus(ci:a))"));
}

TEST_F(Rewriting, PatternMatcher)
{
    struct MatchCase {
        Ref<String> rule;
        const char* input;
        const char* expected;
    };
    const MatchCase cases[] = {
        // {A} takes elements until the pattern text after it follows.
        {rule("plus({A})", "times({A}, ci:z)"), "times(ci:a, ci:b, ci:z)", "plus(ci:a, ci:b)"},
        // {A_} takes exactly one element, and the pattern text must follow it.
        {rule("plus({A_})", "times({A_}, ci:z)"), "times(ci:a, ci:b, ci:z)", "times(ci:a, ci:b, ci:z)"},
        {rule("plus({A_})", "times({A_}, ci:z)"), "times(ci:a, ci:z)", "plus(ci:a)"},
        // A joker followed by another joker takes one element.
        {rule("plus({B})", "times({A}, {B})"), "times(ci:a, ci:b, ci:c)", "plus(ci:b, ci:c)"},
        // (x): must not contain the variable; (X): must contain it.
        {rule("cn:0", "diff(bvar({X}), {A(x)})"), "diff(bvar(ci:x), ci:y)", "cn:0"},
        {rule("cn:0", "diff(bvar({X}), {A(x)})"), "diff(bvar(ci:x), sin(ci:x))", "diff(bvar(ci:x), sin(ci:x))"},
        {rule("cn:1", "diff(bvar(ci:{X}), {A(X)})"), "diff(bvar(ci:x), sin(ci:x))", "cn:1"},
        {rule("cn:1", "diff(bvar(ci:{X}), {A(X)})"), "diff(bvar(ci:x), ci:y)", "diff(bvar(ci:x), ci:y)"},
        // [cn]: must be a number; [..]: must not.
        {rule("cn:1", "sin({A[cn]})"), "sin(cn:3)", "cn:1"},
        {rule("cn:1", "sin({A[cn]})"), "sin(ci:a)", "sin(ci:a)"},
        {rule("cn:1", "sin({A[..]})"), "sin(ci:a)", "cn:1"},
        {rule("cn:1", "sin({A[..]})"), "sin(cn:3)", "sin(cn:3)"},
        // A joker used twice must capture the same text.
        {rule("cn:0", "minus({A_}, {A_})"), "minus(ci:a, ci:a)", "cn:0"},
        {rule("cn:0", "minus({A_}, {A_})"), "minus(ci:a, ci:b)", "minus(ci:a, ci:b)"},
        // Plain text inside an element.
        {rule("ci:{N}", "cn:{N}"), "cn:42", "ci:42"},
        // The limits of an evaluation bracket are put in for the variable.
        {rule("plus({A(X)_{UP}}, minus({A(X)_{LO}}))", "determined(bvar({X}), lowlimit({LO}), uplimit({UP}), {A(X)})"),
            "determined(bvar(ci:x), lowlimit(cn:0), uplimit(cn:2), power(ci:x, cn:2))", "plus(power(cn:2, cn:2), minus(power(cn:0, cn:2)))"},
        // A captured lower limit fails the match (the definite integral is no table integral).
        {rule("ci:t", "int(bvar(ci:{X}), {A})"), "int(bvar(ci:x), lowlimit(cn:0), uplimit(cn:2), ci:x)",
            "int(bvar(ci:x), lowlimit(cn:0), uplimit(cn:2), ci:x)"},
        // An integral pattern takes no value holding an integral or an evaluation bracket.
        {rule("ci:t", "int(bvar(ci:{X}), {A})"), "int(bvar(ci:x), int(bvar(ci:y), ci:x))", "int(bvar(ci:x), int(bvar(ci:y), ci:x))"},
        {rule("ci:t", "int(bvar(ci:{X}), {A})"), "int(bvar(ci:x), sin(ci:x))", "ci:t"},
        // The text after the match is kept.
        {rule("{X}", "power({X}, cn:1)"), "power(ci:x, cn:1), ci:y", "ci:x, ci:y"},
        // Braces inside captured text are not read as jokers.
        {rule("plus({A}, {B})", "times({A}, {B})"), "times(ci:{B}, ci:b)", "plus(ci:{B}, ci:b)"},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(text(Simplification::mathmlAfterSimplificationWithRule(*mathml(c.input), *c.rule)), compactMathML(c.expected))
            << c.rule->utf8() << " on " << c.input;

    const Ref<String> sine = mathml("sin(cn:0)");
    for (const char* malformed : {"<cn>0</cn>", "<cn>0</cn>##<apply><sin/>{A_}</apply>##x"})
        EXPECT_EQ(text(Simplification::mathmlAfterSimplificationWithRule(*sine, *String::withUTF8(malformed))), sine->utf8()) << malformed;
    LogCapture log;
    EXPECT_EQ(text(Simplification::mathmlAfterSimplificationWithRule(*sine, *"<cn>1</cn>##<apply><sin/>{A</apply>"_s)), sine->utf8());
    EXPECT_TRUE(log.containsText("ATTENTION: Syntax Error in rule"));
}

TEST_F(Rewriting, HostileTextComesBackUnchanged)
{
    std::string wide = "<apply><plus/>";
    for (int operand = 0; operand < 70000; ++operand)
        wide += "<ci>x</ci>";
    wide += "</apply>";
    std::string deep;
    for (int level = 0; level < 300; ++level)
        deep += "<apply><sin/>";
    deep += "<cn>0</cn>";
    for (int level = 0; level < 300; ++level)
        deep += "</apply>";
    for (const std::string& hostile : {wide, deep}) {
        LogCapture log;
        EXPECT_EQ(text(Simplification::completelySimplifiedMathML(*String::withUTF8(hostile))), hostile);
        EXPECT_TRUE(log.containsText("stays as it is"));
    }
    // Within the length bound, a rule that would read too many elements gives up.
    std::string many = "<apply><times/>";
    for (int operand = 0; operand < 20000; ++operand)
        many += "<a/>";
    many += "</apply>";
    LogCapture log;
    EXPECT_EQ(text(Simplification::mathmlAfterSimplificationWithRule(*String::withUTF8(many), *rule("plus({A})", "times({A}, ci:z)"))), many);
    EXPECT_TRUE(log.containsText("element reads"));
}

TEST_F(Rewriting, RowsSimplifyTheirMathML)
{
    Ref<MutableDictionary> identifiers = identifierDictionary();
    auto row = make<SDMExpressionPart>();
    SDMPartGeneration::setMathml(*row, *mathml("eq(ci:y, plus(cn:2, cn:3))"), identifiers.get());
    EXPECT_EQ(text(Simplification::simplifiedMathML(*row, true)), compactMathML("eq(ci:y, cn:5)"));
    SDMPartGeneration::setMathml(*row, *mathml("times(cn:2, cn:3)"), identifiers.get());
    EXPECT_EQ(text(Simplification::simplifiedMathML(*row, true)), compactMathML("cn:6"));
    SDMPartGeneration::setMathml(*row, *mathml("plus(ci:x, ci:x)"), identifiers.get());
    EXPECT_EQ(text(Simplification::simplifiedMathML(*row, true)), compactMathML("times(cn:2, ci:x)"));
    SDMPartGeneration::setMathml(*row, *mathml("plus(cn:2, cn:3, ci:x)"), identifiers.get());
    EXPECT_EQ(text(Simplification::simplifiedMathML(*row, false)), compactMathML("plus(ci:x, cn:5)"));
}
