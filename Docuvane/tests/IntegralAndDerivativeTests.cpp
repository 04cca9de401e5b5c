// Integrals and derivatives: the integral sign's height, limits added and removed by strokes, the
// classes and missing values, and derivatives read from MathML with their degrees, fences and
// partial signs.
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Docuvane/Formulas/Decorations/SDMGlyphObject.h"
#include "Docuvane/Formulas/Kinds/SDMDerivationParts.h"
#include "Docuvane/Formulas/Kinds/SDMFunctionParts.h"
#include "Docuvane/Formulas/Kinds/SDMIntegralParts.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Docuvane/Formulas/MathML/SDMPartGeneration.h"

namespace {

// The order of the rows matters to the checks: the integrand is part 0 and the variable part 1,
// which is why the variable's rectangle is rects()[1].
Ref<SDMIntegralPart> integralOf(const SDMPartList& integrand, const SDMPartList& variable)
{
    return kindWith<SDMIntegralPart>({integrand, variable});
}

// The part is focused first so that the stroke is meant for the integral as a whole and not for
// something inside it. The answer tells whether the stroke was handled, not whether anything
// changed, and the part is left inactive for the next press.
bool pressOnFocused(SDMPart& part, char16_t code)
{
    part.setStatus(SDMPart::FocusedFromLeft);
    auto stroke = SDMStroke::strokeWithUnicode(code);
    const bool handled = part.handleStroke(*stroke);
    part.setStatus(SDMPart::Inactive);
    return handled;
}

} // namespace

TEST(IntegralParts, SignIsThreeFontSizesTallAroundASingleIdentifier)
{
    FixedFontMetrics metrics;
    auto integral = integralOf({identifierLeaf("x")}, {identifierLeaf("x")});
    // Three times a font size of 12 gives 36, and the middle line lies at half of that, 18.
    EXPECT_EQ(integral->size().height, 36);
    EXPECT_EQ(integral->middleline(), 18);
    const Rect variable = integral->rects()[1]->rect();
    // The position is built from the integrand's measured width, so this check follows the
    // metrics: 18 before the integrand, its width, then 12 up to the variable.
    EXPECT_EQ(variable.origin.x, 18 + integral->integrand()->size().width + 12);
    EXPECT_EQ(integral->size().width, variable.origin.x + variable.size.width);
    // This is an ASSERT because the next lines index the list; the two end pieces come first in it
    // and the extensions after them.
    ASSERT_GE(integral->glyphObjects().size(), 3u) << "top and bottom piece and extensions";
    EXPECT_EQ(integral->glyphObjects()[0]->glyph(), 71);
    EXPECT_EQ(integral->glyphObjects()[1]->glyph(), 72);
    EXPECT_EQ(integral->latexRepresentation()->utf8(), "\\int  x\\,\\,d x");

    // This kind has a single row: the differentials are typed into it as identifiers, "dx" and
    // "dy", and no variable row follows.
    auto argument = kindWith<SDMDIntegralPart>({{identifierLeaf("f"), identifierLeaf("dx"), identifierLeaf("dy")}});
    EXPECT_EQ(argument->size().height, 36);
    EXPECT_EQ(argument->latexRepresentation()->utf8(), "\\int  f\\, dx\\, dy");
    EXPECT_EQ(kindWith<SDMSIntegralPart>({{identifierLeaf("f")}})->latexRepresentation()->utf8(), "\\int\\int  f");
    EXPECT_EQ(kindWith<SDMLIntegralPart>({{identifierLeaf("f")}})->latexRepresentation()->utf8(), "\\oint  f");
}

TEST(IntegralParts, LimitsComeAndGoByStrokesAndAreWrittenOnceFilled)
{
    FixedFontMetrics metrics;
    auto integral = integralOf({identifierLeaf("x")}, {identifierLeaf("x")});
    // The stroke counts as handled even with no limits to remove, so the number of parts has to be
    // checked separately.
    EXPECT_TRUE(pressOnFocused(*integral, SDMStroke::Downgrade));
    EXPECT_EQ(integral->numberOfParts(), 2) << "nothing to remove";
    // The bound variable is written before the integrand, although it is the second part of the
    // integral.
    EXPECT_EQ(integral->mathml()->utf8(), "<apply><int/><bvar><ci>x</ci></bvar><ci>x</ci></apply>");

    // Upgrade adds both limits together, taking the integral from 2 parts to 4. They start empty
    // and stay out of the MathML until they hold something.
    EXPECT_TRUE(pressOnFocused(*integral, SDMStroke::Upgrade));
    ASSERT_TRUE(integral->hasLimits());
    EXPECT_EQ(integral->lowlimit()->level(), 1);
    EXPECT_EQ(integral->uplimit()->level(), 1);
    EXPECT_EQ(integral->mathml()->utf8(), "<apply><int/><bvar><ci>x</ci></bvar><ci>x</ci></apply>") << "empty limits are left out";
    integral->lowlimit()->setParts({numberLeaf("0")});
    integral->uplimit()->setParts({numberLeaf("1")});
    EXPECT_EQ(integral->mathml()->utf8(), "<apply><int/><bvar><ci>x</ci></bvar><lowlimit><cn>0</cn></lowlimit><uplimit><cn>1</cn></uplimit><ci>x</ci></apply>");
    EXPECT_EQ(integral->latexRepresentation()->utf8(), "\\int\\limits_{ 0}^{ 1}  x\\,\\,d x");
    EXPECT_GT(integral->size().height, 36) << "room for the limits";

    EXPECT_TRUE(pressOnFocused(*integral, SDMStroke::Upgrade));
    EXPECT_EQ(integral->numberOfParts(), 4) << "limits are there already";
    // Downgrade takes both limits away at once, even though they are filled with 0 and 1 by now.
    EXPECT_TRUE(pressOnFocused(*integral, SDMStroke::Downgrade));
    EXPECT_FALSE(integral->hasLimits());
}

TEST(IntegralParts, ClassesFollowVectorsAndThereIsNoValue)
{
    auto vector = identifierLeaf("v");
    vector->setVector(true);
    auto classOf = [](const SDMPartList& integrand, const SDMPartList& variable) { return utf8Of(integralOf(integrand, variable)->identifierClassName().get()); };
    // A vector integrated over a vector gives a scalar, as a scalar product does; over the scalar
    // x it stays a vector.
    EXPECT_EQ(classOf({identifierLeaf("E")}, {identifierLeaf("S")}), "StandardScalar") << "vector over vector";
    EXPECT_EQ(classOf({identifierLeaf("E")}, {identifierLeaf("x")}), "StandardVector");
    // The value is missing even though x is given as 1 and the integrand is a plain number, so it
    // is not an unknown variable that prevents it.
    EXPECT_FALSE(integralOf({numberLeaf("2")}, {identifierLeaf("x")})->scalarForCoefficientDic(coefficientsWith({{"x", 1}}).get(), nullptr));
}

class DerivationParts : public OperatorTableTest {
protected:
    Ref<SDMDerivationPart> derivativeFrom(const char* mathml)
    {
        Ref<SDMPart> part = SDMPartGeneration::partForSequence(*String::withUTF8(mathml), identifierDictionary().get());
        // The cast gives null when the text was read as another kind of part or not at all, so
        // each test asserts the result before using it.
        return Ref<SDMDerivationPart>(as<SDMDerivationPart>(part.get()));
    }
};

TEST_F(DerivationParts, DegreeFromTheBoundVariableAndBack)
{
    FixedFontMetrics metrics;
    const char* text = "<apply><diff/><bvar><ci>x</ci><degree><cn>2</cn></degree></bvar><apply><sin/><ci>x</ci></apply></apply>";
    auto derivative = derivativeFrom(text);
    ASSERT_TRUE(derivative);
    ASSERT_EQ(derivative->denominator()->numberOfParts(), 1);
    // The degree of the bound variable is held as a power in the denominator: base "dx", exponent
    // "2". The numerator's degree of 2 agrees with it, and writing gives back exactly the text
    // that was read.
    auto* power = as<SDMSuperPart>(derivative->denominator()->firstPart());
    ASSERT_TRUE(power);
    EXPECT_EQ(utf8Of(as<SDMTextPart>(power->basePart()->singlePart())->contents().get()), "dx");
    EXPECT_EQ(utf8Of(as<SDMTextPart>(power->superPart()->singlePart())->contents().get()), "2");
    EXPECT_EQ(derivative->enumerator()->degree(), 2u);
    EXPECT_EQ(derivative->mathml()->utf8(), text);
    EXPECT_TRUE(derivative->enumerator()->shouldHaveFencer()) << "a function part is no text part";
    EXPECT_FALSE(derivative->scalarForCoefficientDic(coefficientsWith({{"x", 1}}).get(), nullptr));
    // The size itself is not used; the call lays the formula out before the numerator's degree
    // part and the LaTeX with its {d}^{2} are looked at.
    derivative->size();
    EXPECT_TRUE(derivative->enumerator()->degreePart());
    EXPECT_EQ(derivative->latexRepresentation()->utf8(), "\\frac{{d}^{2}\\left( { \\sin  { x} } \\right)}{ { \\, dx }^{ 2}}");

    auto plain = derivativeFrom("<apply><diff/><bvar><ci>x</ci></bvar><ci>x</ci></apply>");
    ASSERT_TRUE(plain);
    // A lone identifier after the operator needs no parentheses, unlike the sine above.
    EXPECT_FALSE(plain->enumerator()->shouldHaveFencer());
    EXPECT_EQ(plain->enumerator()->degree(), 1u);
}

TEST_F(DerivationParts, MappingOfSeveralArgumentsIsPartial)
{
    const char* text = "<apply><diff/><bvar><ci>x</ci></bvar><apply><ci>f</ci><ci>x</ci><ci>y</ci></apply></apply>";
    auto derivative = derivativeFrom(text);
    ASSERT_TRUE(derivative);
    // The text says diff, but f has two arguments, x and y, so the derivative becomes partial and
    // is written back as partialdiff. The second case below is partial by its tag alone, with just
    // u to derive.
    EXPECT_TRUE(derivative->isPartial());
    EXPECT_EQ(derivative->enumerator()->functionNamePart()->contents()->utf8(), "\u2202");
    EXPECT_EQ(utf8Of(as<SDMTextPart>(derivative->denominator()->firstPart())->contents().get()), "\u2202x");
    EXPECT_EQ(derivative->mathml()->utf8(), "<apply><partialdiff/><bvar><ci>x</ci></bvar><apply><ci>f</ci><ci>x</ci><ci>y</ci></apply></apply>");

    auto partial = derivativeFrom("<apply><partialdiff/><bvar><ci>t</ci></bvar><ci>u</ci></apply>");
    ASSERT_TRUE(partial);
    EXPECT_TRUE(as<SDMPartialDerivationPart>(partial.get()));
    EXPECT_EQ(partial->enumerator()->functionNamePart()->contents()->utf8(), "\u2202");
}

TEST_F(DerivationParts, AnotherDifferentialRaisesTheDegree)
{
    auto derivative = derivativeFrom("<apply><diff/><bvar><ci>x</ci></bvar><ci>u</ci></apply>");
    ASSERT_TRUE(derivative);
    // The observers have to be in place before the denominator changes, so that the numerator
    // follows the new part: dx and dy make 1 + 1 = 2.
    derivative->addObserversInParts();
    auto dy = identifierLeaf("y");
    // The leading d turns the identifier y into a differential; in the MathML it appears as the
    // bound variable y, without that d.
    dy->insertLeadingD();
    derivative->denominator()->appendPart(dy);
    EXPECT_EQ(derivative->enumerator()->degree(), 2u);
    EXPECT_EQ(derivative->mathml()->utf8(), "<apply><diff/><bvar><ci>x</ci></bvar><bvar><ci>y</ci></bvar><ci>u</ci></apply>");
    derivative->removeObserversInParts();
}

TEST_F(DerivationParts, PowerWithoutANumberIsNoDifferential)
{
    auto derivative = derivativeFrom("<apply><diff/><bvar><ci>x</ci></bvar><ci>u</ci></apply>");
    ASSERT_TRUE(derivative);
    auto dx = identifierLeaf("dz");
    // The exponent n + 1 is no number, so this power adds nothing to the degree, which stays 1
    // from dx, and it is left out of the bound variables when written.
    derivative->denominator()->appendPart(kindWith<SDMSuperPart>({{dx}, {identifierLeaf("n"), operatorLeaf("+"), numberLeaf("1")}}));
    EXPECT_EQ(derivative->denominator()->totalDegree(), 1u);
    EXPECT_EQ(derivative->mathml()->utf8(), "<apply><diff/><bvar><ci>x</ci></bvar><ci>u</ci></apply>");
}
