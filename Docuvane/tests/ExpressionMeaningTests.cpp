// What a row denotes, on the well-known operator table: the identifier class inferred from its
// operators and operands (with the operator records it fixes) and its value read with operator
// precedence.
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"

#include <cmath>
#include <limits>

namespace {

// Runs two analyses over lists of formula parts: one infers an identifier class, the other
// computes a number. The class inference also leaves an operator record in the operator leaves, so
// the tests keep hold of those leaves and read the record's name after the call. Both analyses
// take their knowledge of identifiers from a dictionary passed in, classes for the first and
// coefficients for the second. Missing answers are turned into the words "nil" or "none", which
// lets a table of cases hold them in the same column as real answers.
std::string operatorNameOf(SDMTextPart& part)
{
    OVObject* record = part.operatorRecord();
    return record ? utf8Of(record->valueForKey("name"_key).get()) : "nil";
}

// A null value becomes "none", so a case can expect the absence of a value. %g drops trailing
// zeros and gives at most six significant digits: 16.0 reads "16". The longest texts, such as
// "-1.79769e+308", fit well into the 32 characters.
std::string valueText(const Number* value)
{
    if (!value)
        return "none";
    char text[32];
    std::snprintf(text, sizeof text, "%g", value->doubleValue());
    return text;
}

} // namespace

class RowMeaning : public OperatorTableTest {};

TEST_F(RowMeaning, ClassesSplitAtTheLoosestOperatorFirstAndFoldFromTheLeft)
{
    // The identifiers a, b and c have no entry here and still come out as scalars below, so an
    // identifier unknown to the dictionary counts as StandardScalar.
    auto dictionary = identifierDictionary({{"u", "StandardVector"}, {"v", "StandardVector"}, {"m", "Standard3x3Matrix"}, {"w", "Standard3Vector"}});

    // a + b = c: split at "=" first, then a + b is one operand.
    auto plus = operatorLeaf("+");
    auto equals = operatorLeaf("=");
    auto sum = rowWith({identifierLeaf("a"), plus, identifierLeaf("b"), equals, identifierLeaf("c")});
    // The returned class belongs to the whole row, while the records land in the leaves as a side
    // effect. The two name checks below therefore depend on this call having run first.
    EXPECT_EQ(utf8Of(SDMExpressionPart::determineOperatorsAndIdentifierClassesForParts(sum->parts(), dictionary.get()).get()), "StandardScalar");
    EXPECT_EQ(operatorNameOf(*plus), "ScalarPlusScalar");
    EXPECT_EQ(operatorNameOf(*equals), "ScalarEqualScalar");

    // u ⋅ v = c: the dot between two vectors is their scalar product, so "=" compares scalars;
    // splitting at the tighter dot first would compare a vector with a scalar.
    auto dot = operatorLeaf("\u22C5");
    // A new "=" leaf, because the one above already carries the record of the first row and would
    // hide a scan that sets nothing.
    auto comparison = operatorLeaf("=");
    auto product = rowWith({identifierLeaf("u"), dot, identifierLeaf("v"), comparison, identifierLeaf("c")});
    EXPECT_EQ(utf8Of(SDMExpressionPart::determineOperatorsAndIdentifierClassesForParts(product->parts(), dictionary.get()).get()), "StandardScalar");
    EXPECT_EQ(operatorNameOf(*dot), "VectorScalarProductVector");
    EXPECT_EQ(operatorNameOf(*comparison), "ScalarEqualScalar");

    // Equal significance folds from the left: (u + v) + u.
    auto first = operatorLeaf("+");
    auto second = operatorLeaf("+");
    // u + v is a vector again, so the second plus also finds a vector on both sides and gets the
    // same record as the first.
    auto vectors = rowWith({identifierLeaf("u"), first, identifierLeaf("v"), second, identifierLeaf("u")});
    EXPECT_EQ(utf8Of(SDMExpressionPart::determineOperatorsAndIdentifierClassesForParts(vectors->parts(), dictionary.get()).get()), "StandardVector");
    EXPECT_EQ(operatorNameOf(*first), "VectorPlusVector");
    EXPECT_EQ(operatorNameOf(*second), "VectorPlusVector");

    // The row answers the same through its own dictionary.
    sum->setIdentifierClassesWithIdentifierDic(dictionary.get());
    EXPECT_EQ(utf8Of(sum->identifierClassName().get()), "StandardScalar");
}

TEST_F(RowMeaning, JuxtaposedOperandsAreImplicitProductsAndGradients)
{
    auto dictionary = identifierDictionary({{"u", "StandardVector"}, {"v", "StandardVector"}, {"m", "Standard3x3Matrix"}, {"w", "Standard3Vector"}});
    struct Case {
        const char* name;
        SDMPartList parts;
        const char* className;
    };
    // None of these lists holds an operator leaf, so the class has to come from the neighbours
    // alone. In "a b u" the product of the scalars a and b stays scalar and u makes the whole a
    // vector. The gradient raises a scalar to a vector and lowers a vector to a scalar, but has no
    // answer for a matrix. An empty list has no class either.
    const Case cases[] = {
        {"a number alone", {numberLeaf("2")}, "StandardScalar"},
        {"an identifier alone", {identifierLeaf("u")}, "StandardVector"},
        {"2 x", {numberLeaf("2"), identifierLeaf("x")}, "StandardScalar"},
        {"a scalar times a vector", {identifierLeaf("a"), identifierLeaf("u")}, "StandardVector"},
        {"a 3 × 3 matrix times a 3-vector", {identifierLeaf("m"), identifierLeaf("w")}, "Standard3Vector"},
        {"two vectors: the implicit vector product", {identifierLeaf("u"), identifierLeaf("v")}, "StandardVector"},
        {"the gradient of a scalar", {identifierLeaf("\u2207"), identifierLeaf("f")}, "StandardVector"},
        {"the gradient of a vector", {identifierLeaf("\u2207"), identifierLeaf("u")}, "StandardScalar"},
        {"the gradient of a matrix", {identifierLeaf("\u2207"), identifierLeaf("m")}, "nil"},
        {"three scalars", {numberLeaf("2"), identifierLeaf("a"), identifierLeaf("b")}, "StandardScalar"},
        {"three operands, the first that differs", {identifierLeaf("a"), identifierLeaf("b"), identifierLeaf("u")}, "StandardVector"},
        {"nothing", {}, "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8Of(SDMExpressionPart::determineOperatorsAndIdentifierClassesForParts(c.parts, dictionary.get()).get()), c.className) << c.name;
}

TEST_F(RowMeaning, TwoVectorsWithoutAnImplicitProductAreTakenForA4x4Matrix)
{
    auto dictionary = identifierDictionary({{"u", "StandardVector"}, {"v", "Standard2Vector"}});
    // This has to come before the row is classified: the manager is shared, and the inference asks
    // it for the implicit product of two neighbours. With no product found, the row falls back to
    // the matrix class.
    SDMOperatorManager::sharedManager().initializeWithEditingContext(nullptr);
    // The capture must exist before the classification, since the message is logged while the
    // classes are determined.
    LogCapture log;
    auto row = rowWith({identifierLeaf("u"), identifierLeaf("v")});
    row->setIdentifierClassesWithIdentifierDic(dictionary.get());
    EXPECT_EQ(utf8Of(row->identifierClassName().get()), "Standard4x4Matrix");
    EXPECT_TRUE(log.contains("Returning Standard4x4Matrix Is this correct?"));
    // This row is asked without a dictionary having been set on it, and a scalar beside a vector
    // does not reach the matrix fallback.
    EXPECT_EQ(utf8Of(rowWith({identifierLeaf("a"), identifierLeaf("u")})->identifierClassName().get()), "nil") << "a vector and no class";
}

TEST_F(RowMeaning, TheRowsOperatorScanWaitsForADictionary)
{
    FixedFontMetrics metrics;
    auto plus = operatorLeaf("+");
    auto row = rowWith({identifierLeaf("u"), plus, identifierLeaf("v")});
    // Called for its side effect: layout is the moment at which a due operator scan is made up
    // for, provided the row has a dictionary.
    row->size();
    EXPECT_TRUE(row->needsOperatorScan()) << "several children and no dictionary: the scan stays due";
    row->setIdentifierClassesWithIdentifierDic(identifierDictionary({{"u", "StandardVector"}, {"v", "StandardVector"}}).get());
    EXPECT_EQ(operatorNameOf(*plus), "VectorPlusVector") << "a new dictionary determines the operators at once";
    // Invalidating the size makes the scan due again. The next size() can clear it without help,
    // because the row still has the dictionary set above.
    row->invalidateSize();
    EXPECT_TRUE(row->needsOperatorScan());
    row->size();
    EXPECT_FALSE(row->needsOperatorScan());
    auto single = rowWith({identifierLeaf("a")});
    single->size();
    EXPECT_FALSE(single->needsOperatorScan()) << "one child needs no dictionary";
}

TEST_F(RowMeaning, ValuesFollowPrecedenceAndFoldFromTheLeft)
{
    // The identifier q is left out on purpose, to stand for a missing coefficient. The value 1e200
    // is a valid double, but its square, 1e400, is beyond the largest one, about 1.8e308.
    auto values = coefficientsWith({{"a", 10}, {"b", 3}, {"c", 2}, {"x", 4}, {"big", 1e200}});
    auto nested = rowWith({identifierLeaf("x")});
    struct Case {
        const char* name;
        SDMPartList parts;
        const char* value;
    };
    // With a = 10, b = 3 and c = 2, the first case is (10 - 3) - 2 = 5, where folding from the
    // right would give 9. The product case is 10 + 6 = 16, not 13 ⋅ 2 = 26, and a - b + c is 7 + 2
    // = 9, not 10 - 5. A missing operand must stay distinct from an empty one: if the missing a -
    // q were taken for an empty left side, a - q - c would turn into -2. Overflow gives no value
    // instead of infinity.
    const Case cases[] = {
        {"a - b - c folds from the left", {identifierLeaf("a"), operatorLeaf("-"), identifierLeaf("b"), operatorLeaf("-"), identifierLeaf("c")}, "5"},
        {"- a: an empty left value", {operatorLeaf("-"), identifierLeaf("a")}, "-10"},
        {"2 x multiplies", {numberLeaf("2"), identifierLeaf("x")}, "8"},
        {"a + b ⋅ c: the product binds tighter", {identifierLeaf("a"), operatorLeaf("+"), identifierLeaf("b"), operatorLeaf("\u22C5"), identifierLeaf("c")}, "16"},
        {"a - b + c", {identifierLeaf("a"), operatorLeaf("-"), identifierLeaf("b"), operatorLeaf("+"), identifierLeaf("c")}, "9"},
        {"a nested row alone", {nested}, "4"},
        {"a number and a nested row: a row is no factor", {numberLeaf("2"), rowWith({identifierLeaf("x")})}, "none"},
        {"a missing coefficient", {identifierLeaf("a"), operatorLeaf("+"), identifierLeaf("q")}, "none"},
        {"a missing left operand", {identifierLeaf("q"), operatorLeaf("+"), identifierLeaf("a")}, "none"},
        {"a missing middle value does not turn into a negation", {identifierLeaf("a"), operatorLeaf("-"), identifierLeaf("q"), operatorLeaf("-"),
                                                                   identifierLeaf("c")},
            "none"},
        {"an overflowing product", {identifierLeaf("big"), identifierLeaf("big"), identifierLeaf("big")}, "none"},
        {"an overflowing sum of products", {identifierLeaf("big"), identifierLeaf("big"), operatorLeaf("+"), identifierLeaf("a")}, "none"},
        {"a relation has no value", {identifierLeaf("a"), operatorLeaf("<"), identifierLeaf("b")}, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueText(SDMExpressionPart::scalarForParts(c.parts, values.get(), nullptr).get()), c.value) << c.name;

    // Created after the loop, so that the message is known to come from the single call below and
    // not from a case in the table.
    LogCapture log;
    EXPECT_EQ(SDMExpressionPart::scalarForParts({numberLeaf("2"), rowWith({identifierLeaf("x")})}, values.get(), nullptr), nullptr);
    EXPECT_TRUE(log.containsText("is not timeable!"));
}

TEST_F(RowMeaning, AnAssignmentEvaluatesItsRightSide)
{
    auto values = coefficientsWith({{"a", 10}, {"b", 3}});
    auto name = identifierLeaf("y");
    auto equals = operatorLeaf("=");
    auto assignment = rowWith({name, equals, identifierLeaf("a"), operatorLeaf("-"), identifierLeaf("b")});
    // The stale entry shows that the call replaces the contents of the list and does not append to
    // them.
    SDMPartList preParts {identifierLeaf("stale")};
    EXPECT_EQ(valueText(assignment->scalarForCoefficientDic(values.get(), nullptr, &preParts).get()), "7");
    // The list receives the parts up to and including "=", as the same leaves that stand in the
    // row; the value, 10 - 3 = 7, comes from what follows.
    EXPECT_EQ(preParts, (SDMPartList {name, equals}));
    EXPECT_EQ(valueText(assignment->scalarForCoefficientDic(values.get(), nullptr).get()), "7");

    auto plain = rowWith({identifierLeaf("a"), operatorLeaf("-"), identifierLeaf("b")});
    EXPECT_EQ(valueText(plain->scalarForCoefficientDic(values.get(), nullptr, &preParts).get()), "7");
    // The list still held y and "=" from the call before, so a row without an assignment has to
    // clear it.
    EXPECT_TRUE(preParts.empty());
    // The indices in the row are y 0, "=" 1, a 2, "-" 3 and b 4. Starting at index 2 passes over
    // "=" and answers 3, counted from the start of the row and not from the start of the search.
    // With 5 as the first argument neither operator qualifies, and the answer is -1.
    EXPECT_EQ(SDMExpressionPart::indexOfOperatorWithMinSignificance(3, 0, assignment->parts()), 1) << "the equal sign binds loosest";
    EXPECT_EQ(SDMExpressionPart::indexOfOperatorWithMinSignificance(2, 2, assignment->parts()), 3);
    EXPECT_EQ(SDMExpressionPart::indexOfOperatorWithMinSignificance(5, 0, assignment->parts()), -1);
}
