// A corpus of 300 formulas of every kind: written, read and written again byte for byte; then
// checked by independent tools: Python's XML reader parses every text, a small reader of our
// MathML in Python evaluates it with SymPy at the points where the system evaluated it, and
// pdflatex typesets the LaTeX of all formulas (formula_corpus_check.py beside this file).
#include "Docuvane/tests/FormulaCorpusSupport.h"
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Docuvane/tests/PythonCheckSupport.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

namespace {

constexpr size_t CorpusSize = 300;
constexpr int PointsPerFormula = 3;

std::string corpusValueText(const Number* value)
{
    if (!value)
        return "none";
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value->doubleValue());
    return text;
}

// The kinds of parts in the tree, by class name.
void collectKinds(SDMPart& part, std::set<std::string>& kinds)
{
    kinds.insert(part.objectClass().name());
    if (auto* parent = as<SDMParentPart>(&part)) {
        for (const Ref<SDMPart>& child : parent->parts())
            collectKinds(*child, kinds);
    }
}

} // namespace

class FormulaCorpus : public OperatorTableTest {
protected:
    // Each formula: "F", its MathML and its LaTeX; then per point "V", the values of the
    // identifiers and the system's value of the formula read back from its MathML.
    std::string exportCorpus(std::set<std::string>& kinds, std::vector<std::string>& unstable)
    {
        Ref<MutableDictionary> identifierDic = identifierDictionary();
        FormulaCorpusGenerator generator(20261213, identifierDic.get());
        std::ostringstream out;
        for (size_t index = 0; index < CorpusSize; ++index) {
            Ref<SDMExpressionPart> formula = generator.formula(index % 2 == 0);
            const std::string written = formula->mathml()->utf8();
            auto readBack = make<SDMExpressionPart>();
            SDMPartGeneration::setMathml(*readBack, *String::withUTF8(written), identifierDic.get());
            collectKinds(*readBack, kinds);
            // The reader drops parentheses that precedence does not need, so a formula built with
            // such parentheses is stable from its second writing on.
            std::set<std::string> builtKinds;
            collectKinds(*formula, builtKinds);
            std::string stable = written;
            if (builtKinds.count("SDMParenthesisPart")) {
                stable = readBack->mathml()->utf8();
                SDMPartGeneration::setMathml(*readBack, *String::withUTF8(stable), identifierDic.get());
            }
            if (readBack->mathml()->utf8() != stable)
                unstable.push_back(stable + "\n  became " + readBack->mathml()->utf8());
            std::string latex = readBack->latexRepresentation()->utf8();
            std::replace(latex.begin(), latex.end(), '\n', ' ');
            out << "F\t" << written << "\t" << latex << "\n";
            for (int point = 0; point < PointsPerFormula; ++point) {
                auto coefficients = MutableDictionary::dictionary();
                out << "V\t";
                for (const char* name : FormulaCorpusGenerator::Identifiers) {
                    const double value = generator.pointValue();
                    coefficients->setObjectForKey(Number::numberWithDouble(value).get(), name);
                    out << name << "=" << value << ";";
                }
                out << "\t" << corpusValueText(readBack->scalarForCoefficientDic(coefficients.get(), nullptr).get()) << "\n";
            }
        }
        return out.str();
    }
};

TEST_F(FormulaCorpus, WriteReadWriteIsStableAndIndependentToolsAgree)
{
    std::set<std::string> kinds;
    std::vector<std::string> unstable;
    const std::string corpus = exportCorpus(kinds, unstable);
    for (const std::string& text : unstable)
        ADD_FAILURE() << "not stable: " << text;
    for (const char* kind : {"SDMFunctionPart", "SDMMappingPart", "SDMFactorialPart", "SDMIntegralPart", "SDMDIntegralPart", "SDMSIntegralPart",
             "SDMLIntegralPart", "SDMDerivationPart", "SDMPartialDerivationPart", "SDMAbsolutePart", "SDMRightBarPart", "SDMBracketPart",
             "SDMCurlyBracketPart", "SDMParenthesisPart", "SDMSpikyBracketPart", "SDMDeterminedPart", "SDMFunctionClusterPart", "SDMFractionPart",
             "SDMRootPart", "SDMSuperPart", "SDMSubPart", "SDMSumPart", "SDMProductPart", "SDMVectorPart", "SDMMatrixPart", "SDMCaseStructurePart",
             "SDMNOverKPart", "SDMPhysicalValuePart"})
        EXPECT_TRUE(kinds.count(kind)) << "the corpus has no " << kind;

    const PythonCheck check = runSymPyCheck("formula_corpus_check.py", corpus);
    if (!check.available)
        GTEST_SKIP() << "python3 with SymPy (Debian package python3-sympy) is not available: the independent checks did not run";
    EXPECT_EQ(check.status, 0) << check.report;
    EXPECT_NE(check.report.find("values compared:"), std::string::npos) << check.report;
}
