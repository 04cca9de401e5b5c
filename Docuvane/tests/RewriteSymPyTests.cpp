// Derivatives and integrals worked out by complete simplification (in the form they are shown
// in), checked against SymPy as an independent tool (rewrite_sympy_check.py beside this file): equal values at random points,
// and how the sizes of derivatives compare with SymPy's simplify.
#include "Docuvane/tests/FormulaTestSupport.h"
#include "Docuvane/tests/RewriteTestSupport.h"
#include "Docuvane/tests/SymPyCheckSupport.h"

#include <iostream>
#include <sstream>

using RewriteTestSupport::compactMathML;

namespace {

// The integrals of the table, each as the right side of an equation, the only place where an
// indefinite integral is worked out.
constexpr const char* TableIntegrands[] = {"cn:3", "ci:a", "power(ci:x, cn:2)", "power(ci:x, cn:5)", "power(ci:x, cn:-2)", "power(ci:x, cn:0.5)",
    "ci:x", "plus(ci:x, cos(ci:x))", "plus(sin(ci:x), cos(ci:x), ci:x)", "divide(cn:3, ci:x)", "divide(ci:a, ci:x)", "sin(ci:x)", "cos(ci:x)",
    "power(ci:e, ci:x)", "power(cn:2, ci:x)", "times(cn:3, sin(ci:x))", "times(cos(ci:x), cn:2)", "times(ci:a, power(ci:x, cn:2))",
    "times(cn:2, ci:a, cos(ci:x))"};

constexpr const char* DefiniteIntegrals[] = {"int(bvar(ci:x), lowlimit(cn:0), uplimit(cn:2), ci:x)",
    "int(bvar(ci:x), lowlimit(cn:1), uplimit(cn:3), power(ci:x, cn:2))", "int(bvar(ci:x), lowlimit(cn:0), uplimit(ci:\u03c0), sin(ci:x))",
    "int(bvar(ci:x), lowlimit(cn:0), uplimit(cn:1), plus(ci:x, cos(ci:x)))", "int(bvar(ci:x), lowlimit(cn:0), uplimit(cn:2), times(cn:3, ci:x))"};

std::string simplifiedLine(const char* kind, const std::string& compact)
{
    const std::string input = compactMathML(compact);
    return std::string(kind) + "\t" + input + "\t" + RewriteTestSupport::displayedSimplification(input) + "\n";
}

} // namespace

class RewritingAgainstSymPy : public OperatorTableTest {};

TEST_F(RewritingAgainstSymPy, DerivativesAndIntegralsEqualSymPys)
{
    std::ostringstream corpus;
    for (const std::string& derivative : RewriteTestSupport::derivativeCorpus(150))
        corpus << simplifiedLine("D", derivative);
    for (const char* integrand : TableIntegrands)
        corpus << simplifiedLine("I", std::string("eq(ci:y, int(bvar(ci:x), ") + integrand + "))");
    for (const char* integral : DefiniteIntegrals)
        corpus << simplifiedLine("V", integral);
    ASSERT_EQ(corpus.str().find("\tnil\n"), std::string::npos) << corpus.str();

    const SymPyCheck check = runSymPyCheck("rewrite_sympy_check.py", corpus.str());
    if (!check.available)
        GTEST_SKIP() << "python3 with SymPy (Debian package python3-sympy) is not available: the independent check did not run";
    EXPECT_EQ(check.status, 0) << check.report;
    EXPECT_NE(check.report.find("derivatives finished:"), std::string::npos) << check.report;
    std::cout << check.report;
}
