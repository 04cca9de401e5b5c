// Function and mapping parts, the fence kinds and factorials: when a function fences its
// argument, where argument and limit go, what mappings are called and worth, the widths and
// classes of the fences, their values, and factorials within 32 bits.
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Docuvane/Formulas/Decorations/SDMGlyphObject.h"
#include "Docuvane/Formulas/Kinds/SDMBlockParts.h"
#include "Docuvane/Formulas/Kinds/SDMBracketParts.h"
#include "Docuvane/Formulas/Kinds/SDMFactorialPart.h"
#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"
#include "Docuvane/Formulas/Kinds/SDMFunctionParts.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Docuvane/Formulas/Parts/SDMFencer.h"
#include "Docuvane/Formulas/Tables/SDMFunction.h"

#include <cmath>
#include <functional>

namespace {

// The limit goes in while the part is initialized and the argument is set afterwards as sub parts.
// The default null limit is for functions such as sin that are built without one; lim is given a
// list.
Ref<SDMFunctionPart> functionOf(const char* name, const SDMPartList& argument, const SDMPartList* limit = nullptr)
{
    auto part = make<SDMFunctionPart>();
    part->initWithFunction(SDMFunctionManager::functionForScreen(*String::withUTF8(name)).get(), limit);
    part->setSubParts(argument);
    return part;
}

// The arguments are handed over without commas. The mapping puts the separators in itself, so two
// arguments end up as three parts in its argument.
Ref<SDMMappingPart> mappingOf(const char* name, const SDMPartList& arguments)
{
    auto part = make<SDMMappingPart>();
    part->initWithName(*String::withUTF8(name), arguments);
    return part;
}

// The base becomes an identifier leaf and the index a number leaf, so "y" and "1" give the part
// that mapping names write as y_1.
Ref<SDMSubPart> subscripted(const char* base, const char* index) { return kindWith<SDMSubPart>({{identifierLeaf(base)}, {numberLeaf(index)}}); }

// createPart delivers a part whose argument slot already exists, so just the slot's contents are
// replaced. It fits the fence kinds that keep a single expression in argument().
template <class Kind>
Ref<Kind> fenced(const SDMPartList& argument)
{
    auto part = SDMSchemePart::createPart<Kind>();
    part->argument()->setParts(argument);
    return part;
}

// Two rows, 1 2 and 3 4, each cell a part list of its own. Every call builds a new matrix, which
// matters because measuring a surrounding bar fence takes the matrix's own fence away.
Ref<SDMMatrixPart> numberMatrix()
{
    return SDMBlockPart::blockWithMatrixRows<SDMMatrixPart>({{{numberLeaf("1")}, {numberLeaf("2")}}, {{numberLeaf("3")}, {numberLeaf("4")}}});
}

} // namespace

// The same sum a + b is fenced after sin and left bare after lim, so the decision depends on the
// function as well as on the argument. A subscripted identifier counts as simple, a fraction does
// not.
TEST(FunctionParts, FenceOnlyArgumentsThatNeedIt)
{
    // Not named again in the test. Being declared first, it is destroyed last and so outlives the
    // parts that are measured below.
    FixedFontMetrics metrics;
    auto fraction = kindWith<SDMFractionPart>({{identifierLeaf("a")}, {identifierLeaf("b")}});
    const SDMPartList limit {identifierLeaf("n")};
    struct Case {
        const char* name;
        Ref<SDMFunctionPart> part;
        bool fenced;
    } cases[] = {
        {"sin x", functionOf("sin", {identifierLeaf("x")}), false},
        {"sin(a + b)", functionOf("sin", {identifierLeaf("a"), operatorLeaf("+"), identifierLeaf("b")}), true},
        {"sin of a fraction", functionOf("sin", {fraction}), true},
        {"sin x1", functionOf("sin", {subscripted("x", "1")}), false},
        {"lim with a sum argument", functionOf("lim", {identifierLeaf("a"), operatorLeaf("+"), identifierLeaf("b")}, &limit), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.part->shouldHaveFencer(), c.fenced);
        EXPECT_EQ(c.part->fencer() != nullptr, c.fenced);
        // Both sizes are asked for before the glyphs and frames are read. Other tests call size()
        // and drop its result, because laying out changes the part's state.
        const Size argument = c.part->argument()->size();
        const Size part = c.part->size();
        EXPECT_EQ(c.part->glyphObjects().empty(), !c.fenced);
        // With a limit the argument starts after the wider of name and limit, since the two stand
        // one above the other. Without one the name alone sets the column.
        const double nameColumn = c.part->hasLimit() ? std::max(c.part->functionNameRect().size.width, c.part->limit()->size().width)
                                                     : c.part->functionNameRect().size.width;
        // 0.3 of the 12 point font size is 3.6. A fenced sin argument therefore starts 3.6 + 6 =
        // 9.6 after the name, an unfenced one 3.6 after it.
        const double gap = 0.3 * 12;
        EXPECT_NEAR(c.part->argumentRect().origin.x, nameColumn + gap + (c.fenced ? 6 : 0), 1e-4) << "a fence takes half a font size";
        // The frame's origin moves by the left fence alone, the part's width grows by both: 6 on
        // each side makes the 12.
        EXPECT_NEAR(part.width, nameColumn + gap + argument.width + (c.fenced ? 12 : 0), 1e-4);
        EXPECT_EQ(c.part->latexRepresentation()->rangeOfString(*"\\left("_s).found(), c.fenced);
    }
}

// Three states of one part are checked in turn: a wide limit, no limit after the downgrade, and a
// new limit after the upgrade.
TEST(FunctionParts, ArgumentFollowsTheWiderOfNameAndLimitUntilTheLimitGoes)
{
    FixedFontMetrics metrics;
    // Eight letters keep the limit wider than the name "lim" although it is set one level down.
    // The assertion below secures this; with a narrower limit the name would set the column and
    // the test would show nothing.
    const SDMPartList limit {identifierLeaf("abcdefgh")};
    auto part = functionOf("lim", {identifierLeaf("x")}, &limit);
    part->size();
    const double limitWidth = part->limit()->size().width;
    // Kept as a number because the frame is compared with it again after the downgrade, when the
    // name alone decides where the argument starts.
    const double nameWidth = part->functionNameRect().size.width;
    ASSERT_GT(limitWidth, nameWidth);
    EXPECT_EQ(part->limit()->level(), 1);
    EXPECT_NEAR(part->argumentRect().origin.x, limitWidth + 3.6, 1e-4);
    // In these frames y grows downwards, so the lower edge of the name is the upper edge of the
    // limit.
    EXPECT_EQ(part->limitRect().origin.y, part->functionNameRect().origin.y + part->functionNameRect().size.height) << "the limit sits under the name";
    // The whole text is compared, including the two blanks between the groups and the one at the
    // end, so a change in spacing fails here too.
    EXPECT_EQ(part->latexRepresentation()->utf8(), "\\lim_{ abcdefgh}  { x} ");

    part->downgrade();
    EXPECT_FALSE(part->hasLimit());
    // Measured again so that the frame read next belongs to the part without its limit.
    part->size();
    EXPECT_NEAR(part->argumentRect().origin.x, nameWidth + 3.6, 1e-4);

    // The upgrade creates a new limit that counts as a text formula. Index 1 is the limit's place
    // among the children; the argument has index 0, as the click test shows.
    part->upgrade();
    ASSERT_TRUE(part->hasLimit());
    EXPECT_TRUE(part->limit()->isTextFormula());
    EXPECT_EQ(part->currentIndex(), 1) << "the caret goes into the new limit";
}

TEST(FunctionParts, ClicksUseTheFinalArgumentFrame)
{
    FixedFontMetrics metrics;
    auto part = functionOf("sin", {identifierLeaf("a"), operatorLeaf("+"), identifierLeaf("b")});
    part->size();
    // The fence shifts the argument 6 to the right. The click lands 1 inside the right edge of
    // this final frame, which is 5 beyond the right edge of the unshifted one, so testing against
    // the earlier frame would miss the argument.
    const Rect argument = part->argumentRect();
    // The right end of the fenced argument lies beyond where it was placed before the fence moved it.
    part->clickedOnPoint(Point {argument.origin.x + argument.size.width - 1, argument.origin.y + argument.size.height / 2});
    EXPECT_EQ(part->currentIndex(), 0);
    // The caret has to be inside the argument and not merely on the function as a whole.
    EXPECT_EQ(part->status(), SDMPart::CursorInChild);
}

TEST(FunctionParts, ValuesOfKnownFunctionsAndOfOthersByName)
{
    // "det(x)" is an ordinary coefficient whose name is spelled like a function call. There is no
    // entry for q, so ln of q finds no value.
    auto at = coefficientsWith({{"x", 0.5}, {"det(x)", 7}});
    Ref<Number> sine = functionOf("sin", {identifierLeaf("x")})->scalarForCoefficientDic(at.get(), nullptr);
    ASSERT_TRUE(sine);
    // Compared in single precision, with the tolerance of a few units in the last place that
    // EXPECT_FLOAT_EQ allows. The argument counts in radians, as it does for std::sin.
    EXPECT_FLOAT_EQ(sine->floatValue(), std::sin(0.5f));
    // A cotangent, which derivatives are written with, has a value as its tangent has.
    Ref<Number> cotangent = functionOf("cot", {identifierLeaf("x")})->scalarForCoefficientDic(at.get(), nullptr);
    ASSERT_TRUE(cotangent);
    EXPECT_FLOAT_EQ(cotangent->floatValue(), 1 / std::tan(0.5f));
    Ref<Number> logarithm = functionOf("log", {numberLeaf("100")})->scalarForCoefficientDic(at.get(), nullptr);
    ASSERT_TRUE(logarithm);
    // log is to base ten: 100 gives 2.
    EXPECT_FLOAT_EQ(logarithm->floatValue(), 2);
    EXPECT_FALSE(functionOf("ln", {identifierLeaf("q")})->scalarForCoefficientDic(at.get(), nullptr)) << "a missing coefficient";
    EXPECT_FALSE(functionOf("ln", {numberLeaf("-1")})->scalarForCoefficientDic(at.get(), nullptr)) << "no logarithm of a negative number";
    Ref<Number> byName = functionOf("det", {identifierLeaf("x")})->scalarForCoefficientDic(at.get(), nullptr);
    ASSERT_TRUE(byName);
    // The value is the coefficient stored under the name "det(x)", which is 7, and nothing
    // computed from x = 0.5.
    EXPECT_EQ(byName->doubleValue(), 7);
}

TEST(MappingParts, ArgumentsSeparatedAlwaysFencedAndNamedByUnderscoreForms)
{
    FixedFontMetrics metrics;
    auto mapping = mappingOf("f", {identifierLeaf("x"), subscripted("y", "1")});
    // Two arguments and the separator between them. The separator sits at index 1 and has a kind
    // of its own, by which it can be told from ordinary text.
    ASSERT_EQ(mapping->argument()->numberOfParts(), 3);
    auto* separator = as<SDMTextPart>(mapping->argument()->partAtIndex(1));
    ASSERT_TRUE(separator);
    EXPECT_EQ(separator->contents()->utf8(), ",");
    EXPECT_EQ(separator->kind(), SDMPart::ArgumentSeparatorKind);
    EXPECT_EQ(mapping->functionNamePart()->kind(), SDMPart::MappingIdentifierKind);
    // The name is flattened to plain text with an underscore for the subscript and no blank after
    // the comma. Coefficient tables have to spell their keys exactly like this, as the table below
    // does.
    EXPECT_EQ(mapping->functionName()->utf8(), "f(x,y_1)");
    EXPECT_EQ(mapping->identifierClassName()->utf8(), "StandardScalar");
    EXPECT_TRUE(mapping->shouldHaveFencer());
    mapping->size();
    EXPECT_FALSE(mapping->glyphObjects().empty());
    // A mapping keeps a smaller gap than a function: 0.1 of 12 is 1.2, against 3.6 there. The
    // argument thus starts 7.2 after the name.
    EXPECT_NEAR(mapping->argumentRect().origin.x, mapping->functionNameRect().size.width + 1.2 + 6, 1e-4) << "0.1 font size, then the fence";
    EXPECT_EQ(mapping->latexRepresentation()->utf8(), "f\\left(x,{  y }_{ 1}\\right)");

    // x and y_1 have values of their own beside f(x,y_1), and t has one beside g(t). The results 5
    // and 4 can therefore only come from the entries for the whole mappings.
    auto coefficients = coefficientsWith({{"x", 1}, {"y_1", 2}, {"f(x,y_1)", 5}, {"g(t)", 4}, {"t", 3}});
    EXPECT_FALSE(mapping->scalarForCoefficientDic(coefficients.get(), nullptr)) << "separators are no factors";
    Ref<Number> alone = rowWith({mapping})->scalarForCoefficientDic(coefficients.get(), nullptr);
    ASSERT_TRUE(alone) << "a row of the mapping alone reads it by its underscore name";
    EXPECT_EQ(alone->doubleValue(), 5);
    // A row of the form mapping, equals sign, value reports the flattened name of its left side as
    // the thing assigned to.
    EXPECT_EQ(utf8Of(rowWith({mappingOf("h", {identifierLeaf("s")}), operatorLeaf("="), numberLeaf("1")})->assignmentIdentifier().get()), "h(s)");

    auto named = make<SDMMappingPart>();
    // The first list names all arguments in order, the second those among them that are vectors.
    // So t becomes a plain argument and v a vector, while the flattened name u_2(t,v) does not
    // show the difference.
    named->initWithSubPart(subscripted("u", "2"), std::vector<Ref<String>> {"t"_s, "v"_s}, std::vector<Ref<String>> {"v"_s});
    ASSERT_EQ(named->argumentParts().size(), 2u);
    EXPECT_FALSE(as<SDMTextPart>(named->argumentParts()[0].get())->isVector());
    EXPECT_TRUE(as<SDMTextPart>(named->argumentParts()[1].get())->isVector());
    EXPECT_EQ(named->functionName()->utf8(), "u_2(t,v)");
    // The subscripted part was built as an ordinary one; taking it over as the mapping's name
    // gives it the identifier kind.
    EXPECT_EQ(named->subPart()->kind(), SDMPart::MappingIdentifierKind);
    // With one argument there is no separator, so the mapping finds its value directly and needs
    // no row around it.
    Ref<Number> single = mappingOf("g", {identifierLeaf("t")})->scalarForCoefficientDic(coefficients.get(), nullptr);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->doubleValue(), 4);
}

TEST(PlainFences, ParenthesesAreAFontSizeWiderAndStretchForTallArguments)
{
    FixedFontMetrics metrics;
    auto low = fenced<SDMParenthesisPart>({identifierLeaf("x"), operatorLeaf("+"), numberLeaf("1")});
    const Size inner = low->argument()->size();
    // Half a font size on each side makes 12 more in width; the height stays that of the argument.
    EXPECT_EQ(low->size(), makeSize(inner.width + 12, inner.height));
    EXPECT_EQ(low->kind(), SDMPart::IdentifierKind) << "made by keyboard entry";
    ASSERT_EQ(low->glyphObjects().size(), 2u) << "single glyphs";
    EXPECT_EQ(low->glyphObjects()[0]->location().y, 3) << "standing on the bottom edge";
    EXPECT_EQ(low->hasAscender(), low->argument()->hasAscender());

    auto tall = fenced<SDMParenthesisPart>({kindWith<SDMFractionPart>({{identifierLeaf("a")}, {identifierLeaf("b")}})});
    // Makes sure the fraction is really tall before the glyphs are counted. The flat row above is
    // served by one glyph on each side, this one needs more.
    ASSERT_GT(tall->argument()->size().height, 16);
    tall->size();
    EXPECT_GT(tall->glyphObjects().size(), 2u) << "composed pieces";
}

TEST(PlainFences, BarsAroundAMatrixReplaceItsParentheses)
{
    FixedFontMetrics metrics;
    auto matrix = numberMatrix();
    auto absolute = fenced<SDMAbsolutePart>({matrix});
    // The matrix has to start with a fence, otherwise finding none afterwards would prove nothing.
    ASSERT_TRUE(matrix->fencer());
    // Called for its effect: laying out the bars takes the fence away from the matrix inside. The
    // LaTeX text follows, as it no longer has the inner parentheses.
    absolute->size();
    EXPECT_FALSE(matrix->fencer());
    EXPECT_FALSE(matrix->latexRepresentation()->rangeOfString(*"\\left("_s).found());
    // Bars around a matrix alone take the class of its first cell. With more terms behind the
    // matrix, as in the next case, the class is StandardScalar.
    EXPECT_EQ(absolute->identifierClassName()->utf8(), utf8Of(matrix->cellAt(0, 0)->identifierClassName().get()));

    auto followed = numberMatrix();
    auto longer = fenced<SDMRightBarPart>({followed, operatorLeaf("+"), numberLeaf("1")});
    longer->size();
    EXPECT_FALSE(followed->fencer()) << "the leading matrix still gives up its fence";
    EXPECT_EQ(longer->identifierClassName()->utf8(), "StandardScalar");

    auto braced = numberMatrix();
    auto braces = fenced<SDMCurlyBracketPart>({braced});
    braces->size();
    EXPECT_TRUE(braced->fencer()) << "braces keep the matrix's parentheses";
}

TEST(PlainFences, ValuesClassesAndLaTeX)
{
    // -
    const SDMPartList minusThree {operatorLeaf("-"), numberLeaf("3")};
    struct Case {
        const char* name;
        // Each case builds its part inside the loop, so a failure while building is reported under
        // the name of the case. The conversion to the common base lets one table hold all five
        // kinds.
        std::function<Ref<SDMPlainFencePart>()> make;
        std::optional<double> value;
        // Null means that the class is not checked for this case.
        const char* className;
        const char* latex;
    } cases[] = {
        {"absolute", [&] { return Ref<SDMPlainFencePart>(fenced<SDMAbsolutePart>({numberLeaf("-3")})); }, 3, "StandardScalar", "\\left| { -3} \\right|"},
        {"right bar", [&] { return Ref<SDMPlainFencePart>(fenced<SDMRightBarPart>({numberLeaf("-3")})); }, 3, "StandardScalar", "\\left. { -3} \\right|"},
        {"absolute of nothing", [&] { return Ref<SDMPlainFencePart>(fenced<SDMAbsolutePart>({identifierLeaf("q")})); }, std::nullopt, "StandardScalar",
            "\\left| { q} \\right|"},
        {"square bracket", [&] { return Ref<SDMPlainFencePart>(fenced<SDMBracketPart>({numberLeaf("5")})); }, 5, "Standard4x4Matrix", "\\left[ 5\\right]"},
        {"braces", [&] { return Ref<SDMPlainFencePart>(fenced<SDMCurlyBracketPart>({numberLeaf("5")})); }, 5, nullptr, "\\left\\{ 5\\right\\}"},
        {"parentheses", [&] { return Ref<SDMPlainFencePart>(fenced<SDMParenthesisPart>({numberLeaf("5")})); }, 5, nullptr, "\\left( { 5} \\right)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<SDMPlainFencePart> part = c.make();
        // No coefficient table is needed while the contents are numerals. The identifier q cannot
        // be looked up then, which gives the case without a value.
        Ref<Number> value = part->scalarForCoefficientDic(nullptr, nullptr);
        // One comparison covers both outcomes: two empty optionals are equal, an empty one never
        // equals a number. The bars turn -3 into 3, the other fences pass 5 through.
        EXPECT_EQ(value ? std::optional<double>(value->doubleValue()) : std::nullopt, c.value);
        if (c.className) {
            EXPECT_EQ(utf8Of(part->identifierClassName().get()), c.className);
        }
        EXPECT_EQ(part->latexRepresentation()->utf8(), c.latex);
    }
}

TEST(ScriptedFences, WidthsHeightsAndTheHiddenVariable)
{
    FixedFontMetrics metrics;
    auto spiky = SDMSchemePart::createPart<SDMSpikyBracketPart>();
    spiky->argument()->setParts({identifierLeaf("a"), operatorLeaf("+"), identifierLeaf("b")});
    spiky->suffix()->setParts({identifierLeaf("s")});
    const double w = spiky->argument()->size().width;
    const double sw = spiky->suffix()->size().width;
    EXPECT_EQ(spiky->suffix()->level(), 1);
    // The fence adds 18 to the widths of argument and suffix. The height is that of the argument
    // alone, so the suffix does not make the part taller.
    EXPECT_EQ(spiky->size(), makeSize(w + 18 + sw, spiky->argument()->size().height));
    EXPECT_EQ(spiky->latexRepresentation()->utf8(), "\\langle  a + b\\rangle_{ s}");

    auto bracket = SDMSchemePart::createPart<SDMDeterminedPart>();
    auto square = kindWith<SDMSuperPart>({{identifierLeaf("x")}, {numberLeaf("2")}});
    // Builds x²/2 between the limits 0 and 22. Both the square and the fraction have to survive in
    // the MathML below.
    bracket->integrand()->setParts({kindWith<SDMFractionPart>({{square}, {numberLeaf("2")}})});
    bracket->bvar()->setParts({identifierLeaf("x")});
    bracket->lowlimit()->setParts({numberLeaf("0")});
    // Two digits make the upper limit wider than the lower one. The limits stand one above the
    // other, so the wider one counts and not their sum.
    bracket->uplimit()->setParts({numberLeaf("22")});
    const Size expression = bracket->integrand()->size();
    const double wider = std::max(bracket->lowlimit()->size().width, bracket->uplimit()->size().width);
    EXPECT_EQ(bracket->size(), makeSize(expression.width + 18 + wider, expression.height));
    // Slot 1 holds the variable. It is laid out with no width and is missing from the LaTeX text,
    // but the MathML still carries it as bvar.
    EXPECT_EQ(bracket->rects()[1]->rect().size.width, 0) << "the variable takes no room";
    EXPECT_EQ(bracket->latexRepresentation()->utf8(),
        String::format("\\left[%@\\right]_{%@}^{%@}", bracket->integrand()->latexRepresentation(), bracket->lowlimit()->latexRepresentation(), bracket->uplimit()->latexRepresentation())->utf8());
    // Variable and limits come before the expression here, whereas the LaTeX text starts with the
    // expression.
    EXPECT_EQ(bracket->mathml()->utf8(), "<apply><determined/><bvar><ci>x</ci></bvar><lowlimit><cn>0</cn></lowlimit><uplimit><cn>22</cn></uplimit>"
                                         "<apply><divide/><apply><power/><ci>x</ci><cn>2</cn></apply><cn>2</cn></apply></apply>");
    EXPECT_FALSE(bracket->scalarForCoefficientDic(nullptr, nullptr));
}

TEST(ScriptedFences, UpgradeAndDowngradeAreTakenAndChangeNothing)
{
    FixedFontMetrics metrics;
    Ref<SDMSchemePart> parts[] = {SDMSchemePart::createPart<SDMSpikyBracketPart>(), SDMSchemePart::createPart<SDMDeterminedPart>()};
    for (const Ref<SDMSchemePart>& part : parts) {
        SCOPED_TRACE(part->objectClass().name());
        const int16_t slots = part->numberOfParts();
        part->setStatus(SDMPart::FocusedFromLeft);
        for (char16_t code : {SDMStroke::Upgrade, SDMStroke::Downgrade}) {
            auto stroke = SDMStroke::strokeWithUnicode(code);
            // With the focus on the part itself the stroke must be reported as handled, even
            // though the number of slots stays the same.
            EXPECT_TRUE(part->handleStroke(*stroke));
            EXPECT_EQ(part->numberOfParts(), slots);
        }
        // Leaves the focused state before the caret is put into the first slot, so that the stroke
        // arrives from inside a child.
        part->setStatus(SDMPart::Inactive);
        part->activatePartAtIndex(0, true, true);
        auto stroke = SDMStroke::strokeWithUnicode(SDMStroke::Upgrade);
        // Whether the stroke counts as handled is left open from inside a slot; what matters is
        // that no slot is added or removed.
        part->handleStroke(*stroke);
        EXPECT_EQ(part->numberOfParts(), slots);
    }
}

TEST(FactorialPart, ValuesWithinThirtyTwoBits)
{
    // 12! is 479001600 and fits into 32 bits, 13! is 6227020800 and does not, so it has no value.
    // A fraction is cut off before multiplying: 3.7 counts as 3 and gives 6. A negative number has
    // no value.
    struct Case {
        const char* contents;
        int32_t kind;
        std::optional<long> value;
    } cases[] = {
        {"5", SDMPart::NumberKind, 120},
        {"0", SDMPart::NumberKind, 1},
        {"1", SDMPart::NumberKind, 1},
        {"3.7", SDMPart::NumberKind, 6},
        {"12", SDMPart::NumberKind, 479001600},
        {"13", SDMPart::NumberKind, std::nullopt},
        {"1000000000", SDMPart::NumberKind, std::nullopt},
        {"-3", SDMPart::NumberKind, std::nullopt},
        {"n", SDMPart::IdentifierKind, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents);
        auto factorial = make<SDMFactorialPart>();
        factorial->takeOverTextPart(*formulaLeaf(c.contents, c.kind));
        // n is given as 4, yet the identifier is expected to have no value: the coefficient is not
        // used, or 24 would come out.
        Ref<Number> value = factorial->scalarForCoefficientDic(coefficientsWith({{"n", 4}}).get(), nullptr);
        EXPECT_EQ(value ? std::optional<long>(static_cast<long>(value->doubleValue())) : std::nullopt, c.value);
    }
    auto five = make<SDMFactorialPart>();
    five->takeOverTextPart(*numberLeaf("5"));
    // The exclamation mark belongs to the drawn text and the LaTeX, while the MathML keeps the
    // bare 5 and expresses the factorial as an operator.
    EXPECT_EQ(five->stringToDraw()->utf8(), "5!");
    EXPECT_EQ(five->latexRepresentation()->utf8(), "5!");
    EXPECT_EQ(five->mathml()->utf8(), "<apply><factorial/><cn>5</cn></apply>");
}
