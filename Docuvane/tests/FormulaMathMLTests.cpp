// Formula MathML both ways: how rows are written (n-ary operators, differences, implicit products,
// leading operators), how the reader picks operators and merges signs, parentheses by precedence,
// subscripts, piecewise functions, and malformed text read as nothing.
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Formulas/Kinds/SDMBracketParts.h"
#include "Docuvane/Formulas/Kinds/SDMFunctionClusterParts.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Docuvane/Formulas/MathML/SDMPartGeneration.h"

#include <string>

namespace {

// Each part's kind and characters: "a", "-", "3"; other kinds by class name.
std::vector<std::string> shapeOf(const SDMPartList& parts)
{
    std::vector<std::string> shape;
    for (const Ref<SDMPart>& part : parts) {
        // A leaf shows its characters, while another kind shows its class name, so an expected
        // shape can tell a parenthesised operand from parts that stand flat in the row.
        if (auto* text = as<SDMTextPart>(part.get()))
            shape.push_back(text->contents()->utf8());
        else
            shape.push_back(part->objectClass().name());
    }
    return shape;
}

using Shape = std::vector<std::string>;

} // namespace

// The base seeds the operator table before each test, since writing and reading both work with the
// classes of that seeded dictionary. The helpers turn parts into text and text into shapes, so the
// cases below can be plain strings.
class FormulaMathML : public OperatorTableTest {
protected:
    std::string written(const SDMPartList& parts)
    {
        // The parts need a row around them, because the application is formed from neighbouring
        // operands and operators. Their classes are set from the dictionary before the text is
        // asked for.
        auto row = rowWith(parts);
        row->setIdentifierClassesWithIdentifierDic(identifierDictionary().get());
        return row->mathml()->utf8();
    }
    // Gives no value when the text is refused, which is different from an empty list. Callers must
    // check the result before they dereference it.
    std::optional<SDMPartList> read(const std::string& text) { return SDMPartGeneration::partsForSequence(*String::withUTF8(text), identifierDictionary().get()); }
    Shape readShape(const std::string& text)
    {
        // A refused text becomes the single entry "(none)", so a failure compares like any other
        // shape. An empty list of parts would give an empty shape and would not match it.
        std::optional<SDMPartList> parts = read(text);
        return parts ? shapeOf(*parts) : Shape {"(none)"};
    }
};

TEST_F(FormulaMathML, RowsAreWrittenAsApplicationsOfTheirLoosestOperator)
{
    // A difference is written as a sum: a - b becomes a plus whose second operand is the minus of
    // b. That is why a - b - c stays one plus with three operands instead of two nested
    // applications.
    struct Case {
        const char* name;
        SDMPartList parts;
        const char* text;
    } cases[] = {
        {"one identifier", {identifierLeaf("x")}, "<ci>x</ci>"},
        {"difference", {identifierLeaf("a"), operatorLeaf("-"), identifierLeaf("b")}, "<apply><plus/><ci>a</ci><apply><minus/><ci>b</ci></apply></apply>"},
        {"two differences", {identifierLeaf("a"), operatorLeaf("-"), identifierLeaf("b"), operatorLeaf("-"), identifierLeaf("c")},
            "<apply><plus/><ci>a</ci><apply><minus/><ci>b</ci></apply><apply><minus/><ci>c</ci></apply></apply>"},
        {"n-ary plus", {identifierLeaf("a"), operatorLeaf("+"), identifierLeaf("b"), operatorLeaf("+"), identifierLeaf("c")},
            "<apply><plus/><ci>a</ci><ci>b</ci><ci>c</ci></apply>"},
        {"n-ary equal", {identifierLeaf("a"), operatorLeaf("="), identifierLeaf("b"), operatorLeaf("="), identifierLeaf("c")},
            "<apply><eq/><ci>a</ci><ci>b</ci><ci>c</ci></apply>"},
        {"implicit product", {numberLeaf("2"), identifierLeaf("x")}, "<apply><times/><cn>2</cn><ci>x</ci></apply>"},
        {"leading equal", {operatorLeaf("="), identifierLeaf("b")}, "<apply><eq*/><ci>b</ci></apply>"},
        {"negation", {operatorLeaf("-"), identifierLeaf("b")}, "<apply><minus/><ci>b</ci></apply>"},
        {"sum of product", {numberLeaf("2"), identifierLeaf("x"), operatorLeaf("+"), numberLeaf("1")},
            "<apply><plus/><apply><times/><cn>2</cn><ci>x</ci></apply><cn>1</cn></apply>"},
        {"subscripted identifier", {identifierLeaf("x\u2082")}, "<ci><msub><mi>x</mi><mi>2</mi></msub></ci>"},
        {"unit", {formulaLeaf("kg", SDMPart::UnitKind)}, "<cu>kg</cu>"},
    };
    // In 2 x + 1 the plus binds more loosely than the implicit product, so plus is the outer
    // application and the product its first operand. A leading equal gets a starred tag, but a
    // leading minus keeps the plain one.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.parts), c.text);
    }
}

TEST_F(FormulaMathML, ReaderPicksOperatorsAndMergesSigns)
{
    // Where a sign goes depends on the operator around it. Under plus, the number -3 gives its
    // sign to the operator, so the row is a, -, 3. Under minus, -2 keeps its sign within
    // parentheses, so that two signs do not meet.
    struct Case {
        const char* text;
        Shape shape;
    } cases[] = {
        {"<apply><plus/><ci>a</ci><apply><minus/><ci>b</ci></apply></apply>", {"a", "-", "b"}},
        {"<apply><plus/><ci>a</ci><cn>-3</cn></apply>", {"a", "-", "3"}},
        {"<apply><plus/><ci>a</ci><ci>b</ci><ci>c</ci></apply>", {"a", "+", "b", "+", "c"}},
        {"<apply><eq/><ci>a</ci><ci>b</ci><ci>c</ci></apply>", {"a", "=", "b", "=", "c"}},
        {"<apply><eq*/><ci>b</ci></apply>", {"=", "b"}},
        {"<apply><times/><cn>2</cn><ci>x</ci></apply>", {"2", "x"}},
        {"<apply><times/><ci>a</ci><apply><plus/><ci>b</ci><ci>c</ci></apply></apply>", {"a", "SDMParenthesisPart"}},
        {"<apply><plus/><ci>a</ci><apply><times/><ci>b</ci><ci>c</ci></apply></apply>", {"a", "+", "b", "c"}},
        {"<apply><minus/><cn>-2</cn></apply>", {"-", "SDMParenthesisPart"}},
        // The binary minus of other programs: the minus between its operands (c was lost).
        {"<apply><minus/><ci>b</ci><ci>c</ci></apply>", {"b", "-", "c"}},
        {"<apply><minus/><ci>b</ci><cn>-2</cn></apply>", {"b", "-", "SDMParenthesisPart"}},
        {"<apply><lt/><ci>x</ci><mrow/></apply>", {"x", "<"}},
        {"<apply><lt*/></apply>", {"<"}},
        {"<ci>x</ci><ci>y</ci>", {"x"}},
        {"<?xml version=\"1.0\"?><cn>4</cn>", {"4"}},
    };
    // The last cases fix the edges: an empty row as right operand leaves x < without one, of two
    // elements side by side just the first is read, and an XML declaration before the element is
    // skipped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readShape(c.text), c.shape);
    }
    // The shape shows just the character, so the text is read once more to see which operator
    // record the reader attached to the minus.
    std::optional<SDMPartList> difference = read("<apply><plus/><ci>a</ci><apply><minus/><ci>b</ci></apply></apply>");
    // These assertions end the test before a missing list or record is dereferenced. Index 1 is
    // the minus, because the same text gave a, -, b in the table above.
    ASSERT_TRUE(difference);
    auto* minus = as<SDMTextPart>((*difference)[1].get());
    ASSERT_TRUE(minus && minus->operatorRecord());
    EXPECT_EQ(utf8Of(minus->operatorRecord()->valueForKey("name"_key).get()), "MinusScalar");
}

TEST_F(FormulaMathML, SimplifyDropsParenthesesOfAssociativeOperators)
{
    // Both operators are plus, so a + (b + c) has the same value without its parentheses. A plain
    // read keeps them all the same, and with them the nesting of the text.
    const char* nested = "<apply><plus/><ci>a</ci><apply><plus/><ci>b</ci><ci>c</ci></apply></apply>";
    EXPECT_EQ(readShape(nested), (Shape {"a", "+", "SDMParenthesisPart"}));
    // The tag's name and the text inside it are passed separately, so the outer apply is not
    // repeated in the second argument. With true the inner sum joins the outer row, giving five
    // parts instead of three.
    std::optional<SDMPartList> simplified = SDMPartGeneration::partsForTag(*"apply"_s, *"<plus/><ci>a</ci><apply><plus/><ci>b</ci><ci>c</ci></apply>"_s,
        nullptr, true, identifierDictionary().get());
    ASSERT_TRUE(simplified);
    EXPECT_EQ(shapeOf(*simplified), (Shape {"a", "+", "b", "+", "c"}));
    EXPECT_EQ(written(*read(nested)), "<apply><plus/><ci>a</ci><apply><plus/><ci>b</ci><ci>c</ci></apply></apply>")
        << "the parenthesis part writes its argument";
}

TEST_F(FormulaMathML, SubscriptsReadAsSubscriptParts)
{
    std::optional<SDMPartList> parts = read("<ci><msub><mi>x</mi><mi>2</mi></msub></ci>");
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 1u);
    // The whole element becomes one subscript part, not a row of x and 2, so the cast has to
    // succeed before its kind and name are looked at.
    auto* sub = as<SDMSubPart>(parts->front().get());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->kind(), SDMPart::IdentifierKind);
    // The name joins base and subscript with an underscore, which keeps x with the subscript 2
    // apart from a plain x.
    EXPECT_EQ(utf8Of(sub->identifierNameUnderscoreRepresentation().get()), "x_2");
    // This asks the part directly, without the row and the dictionary that written() adds, and the
    // text still comes back unchanged.
    EXPECT_EQ(sub->mathml()->utf8(), "<ci><msub><mi>x</mi><mi>2</mi></msub></ci>");
    EXPECT_EQ(readShape("<msub><mi></mi><mi>2</mi></msub>"), Shape {"(none)"}) << "the base may not be empty";
}

// Each of these was written so that it read back as nothing: a presentation identifier outside a
// subscript as its bare name, a factorial base of a subscript as its name without "!" (an empty
// one as an empty base). Text beside an element of an identifier cannot be kept: nothing is read.
TEST_F(FormulaMathML, IdentifiersOutsideSubscriptsAndFactorialBasesReadBackAsWritten)
{
    struct Case {
        const char* text;
        const char* written;
    } cases[] = {
        {"<mi>2</mi><ci>y</ci>", "<ci>2</ci>"},
        {"<apply><plus/><mi>x</mi><ci>y</ci></apply>", "<apply><plus/><ci>x</ci><ci>y</ci></apply>"},
        // The base of a subscript names an identifier.
        {"<ci><msub><mi><factorial/></mi><mi>2</mi></msub></ci>", "<ci><msub><mi><apply><factorial/><ci></ci></apply></mi><mi>2</mi></msub></ci>"},
        {"<ci><msub><mi><apply><factorial/><cn>3</cn></apply></mi><mi>2</mi></msub></ci>",
            "<ci><msub><mi><apply><factorial/><ci>3</ci></apply></mi><mi>2</mi></msub></ci>"},
    };
    // The first pass may change the text, as when an mi outside a subscript becomes a ci, or the
    // number 3 in a subscript's base becomes an identifier. The expected form is what the writer
    // settles on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<SDMPartList> parts = read(c.text);
        ASSERT_TRUE(parts);
        EXPECT_EQ(written(*parts), c.written);
        // The second pass starts from that expected form. Reading and writing it must change
        // nothing, or a formula would alter with each round of saving and loading.
        std::optional<SDMPartList> again = read(c.written);
        ASSERT_TRUE(again);
        EXPECT_EQ(written(*again), c.written);
    }
    // The capture has to exist before the loop reads. It is searched once afterwards, so it shows
    // that the message was logged at least once, not once for each text.
    LogCapture log;
    for (const char* text : {"<ci><msub><mi>x<factorial/></mi><mi>2</mi></msub></ci>", "<ci>x<cn>2</cn></ci>", "<mi> 3<cn>2</cn></mi>"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(readShape(text), Shape {"(none)"});
    }
    EXPECT_TRUE(log.containsText("holds text beside its elements"));
}

TEST_F(FormulaMathML, PiecewiseFunctionsPickTheirSegment)
{
    // The segments meet at t = 1, where the first gives 1 and the second gives 2 · 1 = 2. The
    // value at that point therefore tells which segment was picked.
    const char* text = "<fcluster argument=\"t\"><fclusterseg start=\"0\" stop=\"1\"><ci>t</ci></fclusterseg>"
                       "<fclusterseg start=\"1\" stop=\"2\"><apply><times/><cn>2</cn><ci>t</ci></apply></fclusterseg></fcluster>";
    std::optional<SDMPartList> parts = read(text);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 1u);
    auto* cluster = as<SDMFunctionClusterPart>(parts->front().get());
    ASSERT_TRUE(cluster);
    // The segments appear here as characters and not as class names, because they pass the cast to
    // a text part in shapeOf.
    EXPECT_EQ(shapeOf(cluster->parts()), (Shape {"[0]", "[1] [2]"}));
    EXPECT_EQ(cluster->mathml()->utf8(), text);
    struct Case {
        const char* name;
        std::optional<double> t;
        double value;
    } cases[] = {
        {"inside the first", 0.5, 0.5},
        {"on the shared end: the first", 1, 1},
        {"inside the second", 1.5, 3},
        {"above all: the last at its stop", 5, 4},
        {"below all: the last at its stop", -1, 4},
        {"missing: the last at its stop", std::nullopt, 4},
    };
    // Outside both segments the last one is evaluated at its stop, 2, not at t itself: t = 5 and t
    // = -1 both give 2 · 2 = 4, where the bare formula would give 10 and -2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing argument is an empty dictionary, not a null one, so the lookup itself still
        // takes place.
        auto coefficients = c.t ? coefficientsWith({{"t", *c.t}}) : coefficientsWith({});
        Ref<Number> value = cluster->scalarForCoefficientDic(coefficients.get(), nullptr);
        ASSERT_TRUE(value);
        EXPECT_FLOAT_EQ(value->floatValue(), static_cast<float>(c.value));
    }
    LogCapture log;
    // This cluster is built by hand and is given no argument name. The x among the coefficients
    // must not be used in its place: the result is null and the reason is logged.
    auto keyless = make<SDMFunctionClusterPart>();
    auto segment = make<SDMFunctionClusterSegmentPart>();
    segment->setStart(0, 1);
    keyless->setParts({segment});
    EXPECT_FALSE(keyless->scalarForCoefficientDic(coefficientsWith({{"x", 3}}).get(), nullptr));
    EXPECT_TRUE(log.containsText("No key! Cannot determine last measure"));
}

TEST_F(FormulaMathML, MalformedOrHostileTextReadsAsNothing)
{
    // For two levels this builds the minus of the minus of 1. The text is well formed at every
    // depth, so when it is refused the depth is the reason.
    auto nested = [](int levels) {
        std::string text;
        for (int level = 0; level < levels; ++level)
            text += "<apply><minus/>";
        text += "<cn>1</cn>";
        for (int level = 0; level < levels; ++level)
            text += "</apply>";
        return text;
    };
    // The texts break different rules: cut short, closed by the wrong tag, attribute quotes absent
    // or left open, matrix rows of two cells and one, cells without a row, unknown elements, a
    // segment on its own, and too many levels.
    const std::string cases[] = {
        "",
        "<",
        "<apply><plus/><ci>a</ci>",
        "<ci>x</cn>",
        "</ci>",
        "<ci identifierClass=StandardVector>x</ci>",
        "<ci identifierClass=\"StandardVector>x</ci>",
        "<cn/",
        "<matrix><matrixrow><cn>1</cn><cn>2</cn></matrixrow><matrixrow><cn>3</cn></matrixrow></matrix>",
        "<matrix><cn>1</cn></matrix>",
        "<apply><divide/><ci>a</ci><unknown>b</unknown></apply>",
        "<unknown/>",
        "<fclusterseg start=\"0\">x</fclusterseg>",
        nested(300),
    };
    LogCapture log;
    for (const std::string& text : cases) {
        // The trace is cut because the deepest text is long: 300 · 15 characters to open, 10 for
        // the number and 300 · 8 to close make 6910.
        SCOPED_TRACE(text.substr(0, 80));
        EXPECT_EQ(readShape(text), Shape {"(none)"});
    }
    EXPECT_TRUE(log.containsText("nested too deeply"));

    // With the refusal of 300 levels above, this places the bound between the two depths. Moving
    // it outside that range makes one of the two checks fail.
    EXPECT_NE(readShape(nested(200)), Shape {"(none)"}) << "nesting within the bound reads";

    // Every cut through a text of one element leaves it unclosed: nothing is read, and nothing is
    // read beyond the cut (the sanitizers of the CI build watch).
    const std::string whole = "<apply><plus/><ci identifierClass=\"StandardScalar\">a</ci><fcluster argument=\"x\"><fclusterseg start=\"0\" "
                              "stop=\"1\"><cn>2</cn></fclusterseg></fcluster><apply><diff/><bvar><ci>x</ci><degree><cn>2</cn></degree></bvar>"
                              "<ci>y</ci></apply></apply>";
    // The whole text must read first. Otherwise the loop would pass for a text that is refused
    // anyway, and would prove nothing about the cuts.
    ASSERT_NE(readShape(whole), Shape {"(none)"});
    // Starts at 1 because the empty text is in the table above, and ends one short of the full
    // size because the full text does read.
    for (size_t length = 1; length < whole.size(); ++length)
        EXPECT_EQ(readShape(whole.substr(0, length)), Shape {"(none)"}) << whole.substr(0, length);
}
