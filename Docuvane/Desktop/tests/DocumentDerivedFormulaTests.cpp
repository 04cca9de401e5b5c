// Formulas the document text view derives from a formula: derivatives by a typed or the mapping's
// own variable placed after the formula's line, copies below a formula, and the graph command
// while graphs are not part of the program.
#include "Docuvane/Desktop/tests/DocumentTextViewTestSupport.h"


namespace {

constexpr const char* cube = "<apply><eq/><apply><ci>f</ci><ci>x</ci></apply><apply><power/><ci>x</ci><cn>3</cn></apply></apply>";
constexpr const char* threeXSquared = "<apply><times/><cn>3</cn><apply><power/><ci>x</ci><cn>2</cn></apply></apply>";

class DerivedFormulaTest : public DocumentModuleTextViewTest {
protected:
    // A root whose body is the text given, with "F" standing for the formula element.
    void showBody(const std::string& before, const char* mathml, const std::string& after)
    {
        root = newDocument();
        root->takeValueForKey(String::withUTF8(before + formulaElement(mathml) + after).get(), text("body").get());
        context->saveChanges();
        showDocument(*root);
    }
    SDMFormulaCarrier& formulaAt(size_t nth)
    {
        auto* formula = as<SDMFormulaCarrier>(formulaCarrierAtIndex(*storage, attachmentIndex(nth)));
        EXPECT_NE(formula, nullptr) << shown();
        return *formula;
    }
};

} // namespace

TEST_F(DerivedFormulaTest, TheDerivativeOfACubeGoesOnANewLineAfterTheFormulasLine)
{
    // The formula inside a line of text, the last line, without final line feed.
    showBody("A ", cube, " tail");
    view().derivateFormulaCarrier(formulaAt(0), *text("x"), nullptr);
    ASSERT_NE(attachmentIndex(1), std::u16string::npos) << shown();
    EXPECT_EQ(storage->string()->characters(), u"A \uFFFC tail\n\uFFFC\n");
    const std::string derived = formulaAt(1).mathml()->utf8();
    // f'(x) = 3·x²
    EXPECT_EQ(derived, std::string("<apply><eq/><apply><ci>f&apos;</ci><ci>x</ci></apply>") + threeXSquared + "</apply>");
    EXPECT_TRUE(formulaAt(1).hasMappingPart()) << derived;
    EXPECT_EQ(view().selectedRange(), (Range {storage->length(), 0}));

    // The mapping's own argument for an empty variable: the same derivative.
    view().derivateFormulaCarrier(formulaAt(0), *text(""), nullptr);
    EXPECT_EQ(storage->string()->characters(), u"A \uFFFC tail\n\uFFFC\n\uFFFC\n");
    EXPECT_EQ(formulaAt(1).mathml()->utf8(), derived);
    EXPECT_EQ(beeps(), 0u);
}

TEST_F(DerivedFormulaTest, AnEquationWithoutMappingNeedsAVariable)
{
    showBody("", "<apply><eq/><ci>y</ci><apply><sin/><ci>t</ci></apply></apply>", "\n");
    const std::string before = shown();
    view().derivateFormulaCarrier(formulaAt(0), *text(""), nullptr);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(beeps(), 1u);

    view().derivateFormulaCarrier(formulaAt(0), *text("t"), nullptr);
    const std::string derived = formulaAt(1).mathml()->utf8();
    EXPECT_EQ(derived, "<apply><eq/><ci>y&apos;</ci><apply><cos/><ci>t</ci></apply></apply>");
    EXPECT_NE(derived.find("<cos/>"), std::string::npos) << derived;
    // Not an equation: a beep.
    showBody("", "<apply><plus/><ci>a</ci><ci>b</ci></apply>", "\n");
    view().derivateFormulaCarrier(formulaAt(0), *text("a"), nullptr);
    EXPECT_EQ(attachmentIndex(1), std::u16string::npos);
    EXPECT_EQ(beeps(), 2u);
}

TEST_F(DerivedFormulaTest, CopiesGoBelowTheFormulaAndTheGraphWaitsForGraphs)
{
    showBody("", cube, "");
    view().insertCopyBelowFormula(formulaAt(0), false, false);
    EXPECT_EQ(storage->string()->characters(), u"\uFFFC\n\uFFFC\n");
    EXPECT_EQ(formulaAt(1).mathml()->utf8(), formulaAt(0).mathml()->utf8());
    EXPECT_EQ(view().selectedRange(), (Range {4, 0}));

    // Simplified: x + x becomes 2 x.
    showBody("", "<apply><plus/><ci>x</ci><ci>x</ci></apply>", "\n");
    view().insertCopyBelowFormula(formulaAt(0), true, false);
    const std::string simplified = formulaAt(1).mathml()->utf8();
    EXPECT_NE(simplified, formulaAt(0).mathml()->utf8());
    EXPECT_NE(simplified.find("<cn>2</cn>"), std::string::npos) << simplified;

    // The graph of a mapping while graphs are not part of the program: nothing, no record.
    const SDMCarrierMaker graphs = SDMCarrierRegistry::carrierMaker("functionGraph2D");
    SDMCarrierRegistry::unregisterCarrier("functionGraph2D");
    showBody("", cube, "\n");
    const std::string before = shown();
    ASSERT_FALSE(context->hasChanges());
    view().graphOfMappingFormula(formulaAt(0), attachmentIndex(0));
    if (graphs)
        SDMCarrierRegistry::registerCarrier("functionGraph2D", graphs);
    EXPECT_EQ(shown(), before);
    EXPECT_FALSE(context->hasChanges()) << "no formula or graph record";
    EXPECT_FALSE(formulaAt(0).formula());
    EXPECT_EQ(beeps(), 1u);
}
