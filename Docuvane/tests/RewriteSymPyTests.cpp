// Derivatives, integrals and simplifications worked out by complete simplification (in the form
// they are shown in), checked against SymPy as an independent tool (rewrite_sympy_check.py
// beside this file): well formed, equal values at random points, the unfinished ones counted, and
// how the sizes of derivatives compare with SymPy's simplify. The corpus: the developers'
// derivatives of composed elementary functions, functions and integrands drawn from grammars
// with a fixed seed, the table integrals, and a hand list of the cases that once went wrong.
#include "Docuvane/Formulas/MathML/SDMPartGeneration.h"
#include "Docuvane/tests/FormulaTestSupport.h"
#include "Docuvane/tests/RewriteTestSupport.h"
#include "Docuvane/tests/PythonCheckSupport.h"

#include <iostream>
#include <random>
#include <sstream>

using RewriteTestSupport::compactMathML;

namespace {

// The integrals of the table, each as the right side of an equation, the only place where an
// indefinite integral is worked out.
constexpr const char* TableIntegrands[] = {"cn:3", "ci:a", "power(ci:x, cn:2)", "power(ci:x, cn:5)", "power(ci:x, cn:-2)", "power(ci:x, cn:0.5)",
    "ci:x", "plus(ci:x, cos(ci:x))", "plus(sin(ci:x), cos(ci:x), ci:x)", "divide(cn:3, ci:x)", "divide(ci:a, ci:x)", "sin(ci:x)", "cos(ci:x)",
    "power(ci:e, ci:x)", "power(cn:2, ci:x)", "times(cn:3, sin(ci:x))", "times(cos(ci:x), cn:2)", "times(ci:a, power(ci:x, cn:2))",
    "times(cn:2, ci:a, cos(ci:x))", "power(ci:x, minus(cn:1))", "root(ci:x)", "power(ci:x, divide(cn:2, cn:3))", "ln(ci:x)",
    "sin(times(cn:2, ci:x))", "cos(times(ci:a, ci:x))", "power(ci:e, times(cn:3, ci:x))", "times(plus(ci:x, cn:1), power(ci:e, ci:x))",
    "times(power(ci:e, ci:x), plus(ci:a, ci:x))", "times(minus(ci:x, cn:2), power(ci:e, ci:x))", "times(minus(cn:1, ci:x), power(ci:e, ci:x))",
    "times(plus(times(cn:2, ci:x), cn:3), power(ci:e, ci:x))", "times(cn:3, plus(ci:x, cn:1), power(ci:e, ci:x))",
    "times(power(ci:x, cn:2), power(ci:e, ci:x))", "times(ci:x, power(ci:e, times(cn:2, ci:x)))", "times(power(ci:e, times(ci:a, ci:x)), ci:x)",
    "times(ci:x, sin(ci:x))", "times(cos(ci:x), ci:x)", "times(ci:x, ln(ci:x))"};

constexpr const char* DefiniteIntegrals[] = {"int(bvar(ci:x), lowlimit(cn:0), uplimit(cn:2), ci:x)",
    "int(bvar(ci:x), lowlimit(cn:1), uplimit(cn:3), power(ci:x, cn:2))", "int(bvar(ci:x), lowlimit(cn:0), uplimit(ci:\u03c0), sin(ci:x))",
    "int(bvar(ci:x), lowlimit(cn:0), uplimit(cn:1), plus(ci:x, cos(ci:x)))", "int(bvar(ci:x), lowlimit(cn:0), uplimit(cn:2), times(cn:3, ci:x))",
    "int(bvar(ci:x), lowlimit(cn:1), uplimit(cn:2), divide(cn:1, ci:x))", "int(bvar(ci:x), lowlimit(cn:1), uplimit(cn:4), root(ci:x))",
    "int(bvar(ci:x), lowlimit(cn:0), uplimit(cn:1), times(plus(ci:x, cn:1), power(ci:e, ci:x)))",
    "int(bvar(ci:x), lowlimit(cn:0), uplimit(ci:\u03c0), times(ci:x, sin(ci:x)))"};

// Derivatives (D) and simplifications (S) that went wrong once: a constant over a function, the
// last term of a sum, roots with a degree, products of three factors, quotients of polynomials,
// nested functions, tangents and cotangents, logarithms of quotients and products, a function without a value;
// a zero term among several, folds without a finite value, folds that must keep their digits.
constexpr std::pair<const char*, const char*> HandList[] = {{"D", "divide(cn:3, ci:x)"}, {"D", "divide(ci:a, sin(ci:x))"},
    {"D", "divide(cn:2, plus(power(ci:x, cn:2), cn:1))"}, {"D", "plus(power(ci:x, cn:3), sin(ci:x), ci:x)"},
    {"D", "plus(ci:x, ci:a, cn:1, cos(ci:x))"}, {"D", "root(degree(cn:3), ci:x)"}, {"D", "root(degree(cn:3), plus(power(ci:x, cn:2), cn:1))"},
    {"D", "root(degree(cn:5), sin(ci:x))"}, {"D", "root(degree(ci:n), ci:x)"}, {"D", "root(plus(ci:x, cn:1))"},
    {"D", "times(ci:x, sin(ci:x), power(ci:e, ci:x))"}, {"D", "times(ci:a, ci:x, ln(ci:x))"},
    {"D", "divide(plus(power(ci:x, cn:2), cn:1), minus(ci:x, cn:2))"}, {"D", "sin(cos(ln(ci:x)))"}, {"D", "power(sin(ci:x), minus(cn:2))"},
    {"D", "tan(power(ci:x, cn:2))"}, {"D", "cot(power(ci:x, cn:2))"}, {"D", "ln(sin(cos(ci:x)))"}, {"D", "sin(cos(ln(ci:x)))"}, {"D", "ln(divide(sin(ci:x), ci:x))"}, {"D", "ln(times(ci:x, cos(ci:x), power(ci:e, ci:x)))"}, {"D", "times(ci:x, power(minus(ci:x, ci:x), minus(cn:1)))"},
    {"S", "plus(ci:a, ci:b, cn:0)"}, {"S", "plus(ci:a, cn:0, ci:b)"}, {"S", "times(ci:a, ci:b, cn:1)"}, {"S", "power(cn:0, minus(cn:1))"},
    {"S", "divide(cn:0, cn:0)"}, {"S", "divide(cn:1, cn:0)"}, {"S", "divide(cn:0, ci:a)"}, {"S", "power(cn:0, cn:2)"},
    {"S", "plus(cn:0.123456789012, cn:1)"}, {"S", "times(cn:1.5, divide(cn:1, cn:3))"}, {"S", "divide(cn:1, cn:3.5)"}};

// One corpus line: kind, group, the input and the system's result.
std::string corpusLine(const char* kind, const char* group, const std::string& compact)
{
    const std::string input = compactMathML(compact);
    return std::string(kind) + "\t" + group + "\t" + input + "\t" + RewriteTestSupport::displayedSimplification(input) + "\n";
}

std::string derivative(const std::string& function) { return "diff(bvar(ci:x), " + function + ")"; }
std::string integral(const std::string& integrand) { return "eq(ci:y, int(bvar(ci:x), " + integrand + "))"; }

std::string corpus()
{
    std::ostringstream lines;
    for (const std::string& function : RewriteTestSupport::derivativeCorpus(150))
        lines << corpusLine("D", "elementary", function);
    std::mt19937 generator(20261214);
    for (int index = 0; index < 120; ++index) {
        const int depth = 1 + static_cast<int>(generator() % 3);
        lines << corpusLine("D", "grammar", derivative(RewriteTestSupport::grammarFunction(generator, depth)));
    }
    for (int index = 0; index < 40; ++index)
        lines << corpusLine("I", "grammar", integral(RewriteTestSupport::grammarIntegrand(generator)));
    for (int index = 0; index < 16; ++index) {
        const uint32_t low = 1 + generator() % 4;
        const uint32_t up = low + 1 + generator() % 4;
        const std::string integrand = RewriteTestSupport::grammarIntegrand(generator);
        lines << corpusLine("V", "grammar",
            "int(bvar(ci:x), lowlimit(cn:" + std::to_string(low) + "), uplimit(cn:" + std::to_string(up) + "), " + integrand + ")");
    }
    for (const char* integrand : TableIntegrands)
        lines << corpusLine("I", "table", integral(integrand));
    for (const char* definite : DefiniteIntegrals)
        lines << corpusLine("V", "table", definite);
    for (const auto& [kind, formula] : HandList)
        lines << corpusLine(kind, "hand", std::string(kind) == "D" ? derivative(formula) : formula);
    return lines.str();
}

} // namespace

class RewritingAgainstSymPy : public OperatorTableTest {};

TEST_F(RewritingAgainstSymPy, ResultsAreWellFormedAndEqualSymPys)
{
    const std::string lines = corpus();
    // Every result is a text the formula reader takes.
    std::istringstream reading(lines);
    for (std::string line; std::getline(reading, line);) {
        const std::string result = line.substr(line.rfind('\t') + 1);
        EXPECT_TRUE(SDMPartGeneration::partsForSequence(*String::withUTF8(result), identifierDictionary().get())) << line;
    }

    const PythonCheck check = runSymPyCheck("rewrite_sympy_check.py", lines);
    if (!check.available)
        GTEST_SKIP() << "python3 with SymPy (Debian package python3-sympy) is not available: the independent check did not run";
    EXPECT_EQ(check.status, 0) << check.report;
    EXPECT_NE(check.report.find("finished and equal:"), std::string::npos) << check.report;
    std::cout << check.report;
}
