/*
 * Builds random formula trees by recursion: formula() asks for a row, expression() draws and joins
 * its terms, and term() picks a kind and fills it with further rows or terms until the depth runs
 * out at a leaf. formula() also sets the mode flag that term() reads at every level. Derivatives
 * and piecewise functions are written as MathML text and parsed back, while the other kinds are
 * assembled directly from part lists. Every draw, pick() and pointValue() included, advances one
 * shared random engine, so a formula depends on all the calls made before it.
 */
#pragma once

// A corpus of formulas of every part kind, drawn by a seeded generator: the same formulas on
// every machine. Rows join terms with plus, minus and implicit products; terms nest up to a depth.
// Shared by the corpus test and the MathML benchmark. The operator tables must be seeded.

#include "Docuvane/Formulas/Kinds/SDMBlockParts.h"
#include "Docuvane/Formulas/Kinds/SDMBracketParts.h"
#include "Docuvane/Formulas/Kinds/SDMFactorialPart.h"
#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"
#include "Docuvane/Formulas/Kinds/SDMFunctionClusterParts.h"
#include "Docuvane/Formulas/Kinds/SDMFunctionParts.h"
#include "Docuvane/Formulas/Kinds/SDMIntegralParts.h"
#include "Docuvane/Formulas/Kinds/SDMPhysicalValuePart.h"
#include "Docuvane/Formulas/Kinds/SDMRootPart.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Docuvane/Formulas/Kinds/SDMStackParts.h"
#include "Docuvane/Formulas/Kinds/SDMSumParts.h"
#include "Docuvane/Formulas/MathML/SDMPartGeneration.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Tables/SDMFunction.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

class FormulaCorpusGenerator {
public:
    // The identifiers of the corpus; each point gives every one of them a value.
    static constexpr const char* Identifiers[] = {"x", "y", "a", "b", "t"};

    // The dictionary is kept as a plain pointer and not released here, so it must stay valid while
    // formulas are drawn.
    FormulaCorpusGenerator(uint32_t seed, Dictionary* identifierDic) : random_(seed), identifierDic_(identifierDic) {}

    // A row of one to four terms; with `valued`, only of kinds that have a numeric value.
    Ref<SDMExpressionPart> formula(bool valued = false, int depth = 3)
    {
        // Stored rather than passed down: term() reads it at every depth, and it holds until the
        // next call of formula().
        valuedOnly_ = valued;
        auto row = make<SDMExpressionPart>();
        row->setParts(expression(depth));
        // isScalar() has classed the terms one by one; this call covers the assembled row, with
        // its joints and any added bars.
        row->setIdentifierClassesWithIdentifierDic(identifierDic_);
        return row;
    }

    // Gives 0 to count - 1, so count must not be zero. A plain remainder is used because the
    // standard fixes the output of mt19937 but leaves the results of its distributions to each
    // library.
    uint32_t pick(uint32_t count) { return static_cast<uint32_t>(random_() % count); }
    // A value in [0.5, 2): logarithms and roots stay real.
    double pointValue() { return 0.5 + 1.5 * static_cast<double>(random_() % 10000) / 10000; }

private:
    Ref<SDMTextPart> leaf(const std::string& contents, int32_t kind)
    {
        auto part = make<SDMTextPart>();
        part->setContents(*String::withUTF8(contents));
        part->setKind(kind);
        return part;
    }
    // The 5 must match the length of Identifiers.
    Ref<SDMTextPart> identifier() { return leaf(Identifiers[pick(5)], SDMPart::IdentifierKind); }
    Ref<SDMTextPart> number() { return leaf(std::to_string(1 + pick(9)), SDMPart::NumberKind); }
    Ref<SDMTextPart> sign(const char* text) { return leaf(text, SDMPart::OperatorKind); }

    SDMPartList expression(int depth)
    {
        SDMPartList parts;
        // One to three terms above depth 1, one or two below. From depth 3 the path is
        // expression(3), term(2), expression(1), term(0), which is a leaf.
        const uint32_t terms = 1 + pick(depth > 1 ? 3 : 2);
        for (uint32_t index = 0; index < terms; ++index) {
            Ref<SDMPart> next = term(depth - 1);
            if (!isScalar(*next)) {
                // The operator table joins scalars only: vectors and matrices stand in bars.
                next = slotted<SDMAbsolutePart>({{next}});
            }
            if (index > 0) {
                // Drawn after the term it precedes. The value 2 puts a number between the terms
                // with no operator, so x and y may become x 7 y, an implicit product.
                const uint32_t joint = pick(3);
                if (joint == 0)
                    parts.push_back(sign("+"));
                else if (joint == 1)
                    parts.push_back(sign("-"));
                else
                    parts.push_back(number());
            }
            parts.push_back(next);
        }
        return parts;
    }

    bool isScalar(SDMPart& part)
    {
        // The class name is read only after this call has set it, so the check changes the part. A
        // part without a class name counts as scalar.
        part.setIdentifierClassesWithIdentifierDic(identifierDic_);
        Ref<String> name = part.identifierClassName();
        return !name || name->isEqualToASCII("StandardScalar");
    }

    template <class Kind>
    Ref<Kind> slotted(const std::vector<SDMPartList>& slots, const SDMQualifiedPartLists* qualified = nullptr)
    {
        return SDMSchemePart::createPart<Kind>(&slots, qualified);
    }

    Ref<SDMFunctionPart> function(const char* name, const SDMPartList& argument, const SDMPartList* limit = nullptr)
    {
        auto part = make<SDMFunctionPart>();
        part->initWithFunction(SDMFunctionManager::functionForScreen(*String::withUTF8(name)).get(), limit);
        part->setSubParts(argument);
        return part;
    }

    Ref<SDMPart> fromMathML(const std::string& text) { return SDMPartGeneration::partForSequence(*String::withUTF8(text), identifierDic_); }

    std::string mathmlOf(const SDMPartList& parts) { return SDMExpressionPart::mathmlForParts(parts)->utf8(); }

    Ref<SDMPart> term(int depth)
    {
        // Depth can reach -1: term(1) calls expression(0), which calls term(-1). One leaf in three
        // is a number.
        if (depth <= 0)
            return pick(3) == 0 ? Ref<SDMPart>(number()) : Ref<SDMPart>(identifier());
        const int inner = depth - 1;
        static const char* const functions[] = {"sin", "cos", "tan", "ln", "log", "sinh", "cosh", "tanh", "arctan"};
        // The kinds with a value: leaves, fraction, power, roots, subscript, functions, factorial,
        // the plain fences and piecewise functions.
        static const uint32_t valuedKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 33};
        // The 16 and the 34 must follow the length of valuedKinds and the number of cases. A new
        // kind that has a value must also be listed in valuedKinds.
        const uint32_t kind = valuedOnly_ ? valuedKinds[pick(16)] : pick(34);
        switch (kind) {
        case 0:
            return identifier();
        case 1:
            return number();
        case 2:
            return slotted<SDMFractionPart>({expression(inner), expression(inner)});
        case 3:
            return slotted<SDMSuperPart>({{term(inner)}, {number()}});
        case 4:
            return slotted<SDMRootPart>({expression(inner)});
        case 5:
            return slotted<SDMRootPart>({expression(inner), {number()}});
        case 6: {
            auto sub = slotted<SDMSubPart>({{leaf("x", SDMPart::MappingIdentifierKind)}, {leaf(std::to_string(1 + pick(3)), SDMPart::PiecewiseSegmentKind)}});
            // Marks the whole subscripted part as one identifier, x with an index from 1 to 3.
            sub->setKind(SDMPart::IdentifierKind);
            return sub;
        }
        case 7:
        // Two case numbers share this branch, so functions come up twice as often as a kind with
        // one number.
        case 8:
            return function(functions[pick(9)], expression(inner));
        case 9: {
            const SDMPartList limit {identifier()};
            return function("lim", expression(inner), &limit);
        }
        case 10: {
            auto mapping = make<SDMMappingPart>();
            SDMPartList arguments {identifier()};
            if (pick(2))
                arguments.push_back(identifier());
            mapping->initWithName(*"f"_s, arguments);
            return mapping;
        }
        case 11: {
            auto factorial = make<SDMFactorialPart>();
            // Draws 0 to 7, so the operand can be zero and the largest value is 7! = 5040.
            factorial->takeOverTextPart(*leaf(std::to_string(pick(8)), SDMPart::NumberKind));
            return factorial;
        }
        case 12:
            return slotted<SDMAbsolutePart>({expression(inner)});
        case 13:
            return slotted<SDMRightBarPart>({expression(inner)});
        case 14:
            return slotted<SDMBracketPart>({expression(inner)});
        case 15:
            return slotted<SDMCurlyBracketPart>({expression(inner)});
        case 16:
            return slotted<SDMParenthesisPart>({expression(inner)});
        case 17: {
            const SDMQualifiedPartLists suffix {{"suffix"_s, {identifier()}}};
            return slotted<SDMSpikyBracketPart>({expression(inner)}, &suffix);
        }
        case 18: {
            // The two limits are drawn independently, so the lower one may exceed the upper, as
            // with 7 and 2.
            const SDMQualifiedPartLists limits {{"bvar"_s, {leaf("x", SDMPart::IdentifierKind)}}, {"lowlimit"_s, {number()}}, {"uplimit"_s, {number()}}};
            return slotted<SDMDeterminedPart>({expression(inner)}, &limits);
        }
        case 19:
            return slotted<SDMIntegralPart>({expression(inner), {leaf("x", SDMPart::IdentifierKind)}});
        case 20: {
            // With limits, the variable goes into the qualified lists under bvar; the integral
            // without limits takes it as its second slot.
            const SDMQualifiedPartLists limits {{"bvar"_s, {leaf("t", SDMPart::IdentifierKind)}}, {"lowlimit"_s, {number()}}, {"uplimit"_s, {identifier()}}};
            return slotted<SDMIntegralPart>({expression(inner)}, &limits);
        }
        case 21:
            return slotted<SDMDIntegralPart>({{term(inner), leaf("dx", SDMPart::IdentifierKind)}});
        case 22:
            return slotted<SDMSIntegralPart>({{term(inner), leaf("dA", SDMPart::IdentifierKind)}});
        case 23:
            return slotted<SDMLIntegralPart>({{term(inner), leaf("ds", SDMPart::IdentifierKind)}});
        case 24: {
            // Half of these derivatives carry a degree of 2; the others leave the degree out.
            const std::string degree = pick(2) ? "<degree><cn>2</cn></degree>" : "";
            return fromMathML("<apply><diff/><bvar><ci>x</ci>" + degree + "</bvar>" + mathmlOf({term(inner)}) + "</apply>");
        }
        case 25:
            return fromMathML("<apply><diff/><bvar><ci>x</ci></bvar><apply><ci>f</ci><ci>x</ci><ci>y</ci></apply></apply>");
        case 26: {
            // Neither i nor n is in Identifiers, so a point gives them no value.
            const SDMQualifiedPartLists limits {{"bvar"_s, {leaf("i", SDMPart::IdentifierKind)}}, {"lowlimit"_s, {number()}}, {"uplimit"_s, {leaf("n", SDMPart::IdentifierKind)}}};
            return slotted<SDMSumPart>({{term(inner)}}, &limits);
        }
        case 27: {
            const SDMQualifiedPartLists limits {{"bvar"_s, {leaf("k", SDMPart::IdentifierKind)}}, {"lowlimit"_s, {number()}}, {"uplimit"_s, {number()}}};
            return slotted<SDMProductPart>({{term(inner)}}, &limits);
        }
        case 28: {
            auto vector = make<SDMVectorPart>();
            vector->initWithNumberOfRows(3);
            for (const Ref<SDMPart>& row : vector->parts())
                static_cast<SDMParentPart&>(*row).setParts({term(inner)});
            return vector;
        }
        case 29:
            // Two by two, with drawn terms on the diagonal and numbers elsewhere.
            return SDMBlockPart::blockWithMatrixRows<SDMMatrixPart>({{{term(inner)}, {number()}}, {{number()}, {term(inner)}}});
        case 30:
            // Each row holds a value and then its condition. The conditions are drawn separately,
            // so they can overlap or leave gaps, as x < 3 with y ≥ 5 does.
            return SDMBlockPart::blockWithMatrixRows<SDMCaseStructurePart>(
                {{{term(inner)}, {identifier(), sign("<"), number()}}, {{number()}, {identifier(), sign("\u2265"), number()}}});
        case 31:
            return slotted<SDMNOverKPart>({{leaf("n", SDMPart::IdentifierKind)}, {number()}});
        case 32:
            return slotted<SDMPhysicalValuePart>({{leaf(std::to_string(pick(100)) + ".5", SDMPart::NumberKind)}, {leaf("m", SDMPart::UnitKind)}});
        // Case 33, the last value of pick(34). The segments cover 0.5 to 1.5 while pointValue()
        // goes on to just under 2, so 1.7 lies in neither.
        default: {
            // Separate statements fix the order of the draws; inside the concatenation below, the
            // order of the two calls would not be fixed.
            const std::string first = mathmlOf(expression(inner));
            const std::string second = mathmlOf(expression(inner));
            return fromMathML("<fcluster argument=\"x\"><fclusterseg start=\"0.5\" stop=\"1\">" + first + "</fclusterseg><fclusterseg start=\"1\" stop=\"1.5\">"
                + second + "</fclusterseg></fcluster>");
        }
        }
    }

    // Adding, removing or reordering a draw anywhere shifts the formulas that follow for the same
    // seed.
    std::mt19937 random_;
    Dictionary* identifierDic_;
    bool valuedOnly_ = false;
};
