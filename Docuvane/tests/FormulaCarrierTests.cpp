// Formulas in document text: the carrier's flags from stored elements and records, its size and
// LaTeX, one redraw per event, dropped equations, the keys that leave it, its values beside
// SymPy's, and equation arrays drawn whole inside their cells.
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMDocumentQueries.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Documents/SDMTextStorage.h"
#include "Docuvane/Formulas/Keyboard/SDMStroke.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Parts/SDMParentPart.h"
#include "Docuvane/tests/FormulaTestSupport.h"
#include "Docuvane/tests/PythonCheckSupport.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"

#include <cmath>
#include <random>
#include <sstream>

namespace {

// The tests compare MathML as text, character by character, so these constants hold no spaces or
// line breaks between the elements.
const char* const XSquared = "<apply><power/><ci>x</ci><cn>2</cn></apply>";
// This reads f(x, y) = x + y, a mapping with two arguments.
const char* const MappingOfXY = "<apply><eq/><apply><ci>f</ci><ci>x</ci><ci>y</ci></apply><apply><plus/><ci>x</ci><ci>y</ci></apply></apply>";

// The identifiers and numbers of the part tree, in order.
void collectTerms(SDMPart& part, std::vector<std::string>& terms)
{
    // A text part is a leaf, so the walk stops here whether or not its kind counts. Operators are
    // passed over: y = x + 1 gives "y", "x", "1".
    if (auto* text = as<SDMTextPart>(&part)) {
        if (text->kind() == SDMPart::IdentifierKind || text->kind() == SDMPart::NumberKind)
            terms.push_back(text->contents()->utf8());
        return;
    }
    // Children are visited depth first in the order of parts(). The equation array test compares
    // the result with a list in document order, so another order of the walk would fail there.
    if (auto* parent = as<SDMParentPart>(&part))
        for (const Ref<SDMPart>& child : parent->parts())
            collectTerms(*child, terms);
}

// The columns a drawing inks, leftmost and rightmost; -1 and -1 for none.
struct InkColumns {
    // Column 0 can hold ink, so -1 is the mark for a blank drawing.
    int left = -1;
    int right = -1;
};

// The carrier drawn as the text view draws its cell (at the cell's size, in flipped space), on a
// white bitmap wider than the cell by `beyond` pixels on the right.
InkColumns inkOfCellDrawing(SDMFormulaCarrier& carrier, int beyond)
{
    // Both sides are rounded up so that a fractional edge still gets a full pixel. A cell 40.2
    // wide with 200 beyond it gives a bitmap of 241 columns.
    const Size cell = carrier.cell().cellSize();
    const int wide = static_cast<int>(std::ceil(cell.width)) + beyond;
    const int high = static_cast<int>(std::ceil(cell.height));
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(static_cast<size_t>(wide), static_cast<size_t>(high), false);
    auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    {
        // The context is current just inside this block, so it is put back before the pixels are
        // read.
        CurrentGraphicsContext current(*context);
        Color::whiteColor()->set();
        BezierPath::fillRect(makeRect(0, 0, wide, high));
        // The matrix sends y to high − y, which puts the cell's y = 0 at the top edge of the
        // bitmap. The white ground is filled before it and covers the whole bitmap.
        auto flip = AffineTransform::transform();
        flip->setTransformStruct(AffineTransformStruct {1, 0, 0, -1, 0, static_cast<double>(high)});
        context->concatTransform(flip->transformStruct());
        carrier.drawWithFrame(Rect {Point {}, cell}, nullptr);
        // Drawing still held back by the context must reach the bitmap before getPixel reads it.
        context->flushGraphics();
    }
    InkColumns ink;
    for (int x = 0; x < wide; ++x) {
        for (int y = 0; y < high; ++y) {
            unsigned samples[4] = {};
            bitmap->getPixel(samples, static_cast<size_t>(x), static_cast<size_t>(y));
            // A pixel counts as ink when red, green and blue are all in the darker half of their
            // range. The pale edge pixels of smoothed glyphs on white are left out.
            if (samples[0] < 128 && samples[1] < 128 && samples[2] < 128) {
                // Columns are taken from left to right, so the first hit sets the left edge for
                // good, while the right edge moves with each further hit. One dark pixel settles a
                // column, hence the break.
                ink.left = ink.left < 0 ? x : ink.left;
                ink.right = x;
                break;
            }
        }
    }
    return ink;
}

// The text view showing the formula: its text, and what it is asked.
class FormulaViewRecorder : public Object, public SDMFormulaRelayoutProtocol {
public:
    // Gives a plain pointer while the recorder keeps the reference. It is null once a test lets go
    // of the text.
    MutableAttributedString* formulaText() override { return text.get(); }
    void relayoutRange(Range range, bool edited) override { ranges.push_back(range); }
    // Keeps the edited flag of each call, so the length of the list counts the redraws and its
    // values tell a modification from a plain redraw.
    void relayoutFormula(SDMFormulaCarrier&, bool edited) override { formulaRelayouts.push_back(edited); }
    void leaveAttachment(SDMTextAttachment&, bool toLeft) override { leftTo.push_back(toLeft ? "left" : "right"); }
    void derivateFormulaCarrier(SDMFormulaCarrier&, const String& variable, Dictionary*) override { derivatives.push_back(variable.utf8()); }
    void addAffectedSections(const std::vector<OVObject*>& sections) override { affected.insert(affected.end(), sections.begin(), sections.end()); }

    Ref<MutableAttributedString> text;
    std::vector<Range> ranges;
    std::vector<bool> formulaRelayouts;
    std::vector<std::string> leftTo;
    std::vector<std::string> derivatives;
    std::vector<OVObject*> affected;
};

class FormulaCarrierTest : public DocumentModuleTest {
protected:
    void SetUp() override
    {
        DocumentModuleTest::SetUp();
        // The library's carrier in place of the test carrier the fixture registers.
        SDMCarrierRegistry::registerCarrier("formula", &SDMFormulaCarrier::carrierForElement);
        // The carriers take their identifier dictionary from these seeded tables. If the assertion
        // after this line fails, SetUp ends there and GoogleTest does not run the test body,
        // though TearDown still runs.
        tables = std::make_unique<SeededFormulaTables>();
        ASSERT_TRUE(tables->initialized);
        identifierDic = tables->identifierDictionary();
        section = newSection(nullptr, "Formulas");
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the tables go first, then the base fixture
        // they were added to.
        tables.reset();
        DocumentModuleTest::TearDown();
    }

    Ref<OVObject> newFormula(bool numbered, const char* mathml = nullptr)
    {
        // The record belongs to the fixture's section. Without MathML its mathxml is left unset
        // and not written as empty text.
        auto formula = newTextObjectOfSection(*section, "SDM_Formula");
        formula->takeValueForKey(Number::numberWithBool(numbered).get(), text("isNumbered").get());
        if (mathml)
            formula->takeValueForKey(text(mathml).get(), text("mathxml").get());
        return formula;
    }
    Ref<SDMFormulaCarrier> carrierOf(const std::string& mathml)
    {
        // GoogleTest's ASSERT macros need a function that returns void, so a failure is noted here
        // with EXPECT and null still goes back to the caller.
        auto carrier = SDMFormulaCarrier::formulaCarrierForMathML(*String::withUTF8(mathml), identifierDic.get());
        EXPECT_NE(carrier, nullptr) << mathml;
        return carrier;
    }
    // The document text holding the carrier alone, shown by the recorder.
    Ref<FormulaViewRecorder> shownIn(SDMFormulaCarrier& carrier)
    {
        // "Before" and its line break take indexes 0 to 6, so "[f]" is the range of 3 from index
        // 7. Change the text and the range below has to change with it.
        auto view = make<FormulaViewRecorder>();
        view->text = read(*section, "Before\n[f]\nafter");
        size_t length = 0;
        EXPECT_TRUE(carrier.SDMTextAttachment::awakeInRange(Range {7, 3}, *view->text, length));
        // The observer is set after the awakening, so the recorder's lists start with what the
        // test itself causes.
        carrier.setObserver(view.get());
        return view;
    }

    // Counts rows in the database file and not objects in the context, so a change shows up here
    // after saveChanges and not before.
    std::string rowCount(const char* entityName) const { return rowsInFile(*file, ("SELECT COUNT(*) FROM " + tableOf(entityName)).c_str())[0][0]; }

    std::unique_ptr<SeededFormulaTables> tables;
    Ref<Dictionary> identifierDic;
    Ref<OVObject> section;
};

} // namespace

// A stored element's isNumbered wins over its record's; without it the record decides; a copy is
// unnumbered and has no record; a numbered formula without a record makes one with its MathML.
TEST_F(FormulaCarrierTest, NumberingComesFromTheElementElseTheRecordAndMakesOrDeletesTheRecord)
{
    struct Case {
        const char* what;
        const char* attributes;
        bool recordNumbered;
        bool copy;
        bool numbered;
    };
    // The attribute is tried against the record both ways, and the last case sets both to numbered
    // to show that being a copy outweighs them.
    for (const Case& each : {Case {"element numbered, record not", " isNumbered=1", false, false, true},
             Case {"no attribute, record numbered", "", true, false, true}, Case {"no attribute, record not", "", false, false, false},
             Case {"a copy of a numbered formula", " isNumbered=1", true, true, false}}) {
        SCOPED_TRACE(each.what);
        auto formula = newFormula(each.recordNumbered, XSquared);
        auto documentText = read(*section, "<formula txobjectId=" + keyOf(*formula) + each.attributes + ">" + XSquared + "</formula>", each.copy);
        auto* carrier = firstFormulaCarrier(*documentText);
        ASSERT_NE(carrier, nullptr);
        EXPECT_EQ(carrier->isNumbered(), each.numbered);
        EXPECT_EQ(carrier->formula(), each.copy ? nullptr : formula.get());
        // The element with its tags and its whole MathML has become a single character.
        EXPECT_EQ(documentText->length(), 1u);
    }

    // The loop has left four new formula records unsaved. Without this save they would reach the
    // file together with the record made below, and the count would rise by five instead of one.
    context->saveChanges();
    const size_t before = membersOf(*section, "textObjects")->count();
    const int rowsBefore = std::stoi(rowCount("SDM_Formula"));
    // This element names no record but is numbered, so reading it has to make one. The escaped
    // sign in the caption checks that the text survives being read and written again.
    auto documentText = read(*section, std::string("<formula isNumbered=1 isBoxed=1 caption=\"x &gt; 0\">") + XSquared + "</formula>");
    auto* carrier = firstFormulaCarrier(*documentText);
    ASSERT_NE(carrier, nullptr);
    OVObject* made = carrier->formula();
    ASSERT_NE(made, nullptr);
    // The section's members change at once; the file follows with the next save.
    EXPECT_EQ(membersOf(*section, "textObjects")->count(), before + 1);
    EXPECT_EQ(textOf(made->valueForKey(*text("mathxml")).get()), XSquared);
    EXPECT_EQ(write(*documentText), "<formula txobjectId=" + keyOf(*made) + " isNumbered=1 isBoxed=1 caption=\"x &gt; 0\">" + XSquared + "</formula>");
    context->saveChanges();
    EXPECT_EQ(std::stoi(rowCount("SDM_Formula")), rowsBefore + 1);

    // The record leaves the section at once and the file at the next save. The pointer "made" is
    // not used after this line, since its record is gone by then.
    carrier->setNumbered(false);
    EXPECT_EQ(carrier->formula(), nullptr);
    EXPECT_EQ(membersOf(*section, "textObjects")->count(), before);
    context->saveChanges();
    EXPECT_EQ(std::stoi(rowCount("SDM_Formula")), rowsBefore) << "numbering off deletes the record";
    EXPECT_EQ(write(*documentText), std::string("<formula isBoxed=1 caption=\"x &gt; 0\">") + XSquared + "</formula>");
}

TEST_F(FormulaCarrierTest, ABoxAndACaptionWidenTheFormulaABorderWidthFixesIt)
{
    auto carrier = carrierOf(XSquared);
    // Taken before the box and the caption are set, so it is the bare width on which the sums
    // below build.
    const Size part = carrier->part().size();
    ASSERT_GT(part.width, 0);
    EXPECT_EQ(carrier->cell().cellSize(), carrier->size()) << "the cell takes the formula's size once placed";
    EXPECT_EQ(make<SDMFormulaCell>()->cellSize(), (Size {70, 30})) << "a new cell";

    auto view = shownIn(*carrier);
    carrier->setBoxed(true);
    carrier->setCaption(text("x").get());
    // The caption has to be measured in the font the carrier draws it with, Courier at 12 points,
    // or the sums below would not agree.
    auto courier = Dictionary::withEntries({{text(FontAttributeName), Font::fontWithName(*text("Courier"), 12)}});
    const double captionWidth = sizeWithAttributes(*text("x"), courier.get()).width;
    ASSERT_GT(captionWidth, 0);
    // The box adds 10 to the width and to the height, the caption its own width and 25 more. A
    // part 20 wide with a caption of 7.2 gives 20 + 10 + 7.2 + 25 = 62.2.
    EXPECT_DOUBLE_EQ(carrier->size().width, part.width + 10 + captionWidth + 25);
    EXPECT_DOUBLE_EQ(carrier->size().height, part.height + 10);
    EXPECT_FALSE(view->ranges.empty()) << "the caption and the box lay the formula's lines out again";
    // The text has three lines with the formula on the middle one, so the line and its neighbours
    // make up the whole text.
    EXPECT_EQ(view->ranges.back(), (Range {0, view->text->length()})) << "the formula's line and its neighbours";

    // A fixed width replaces the sum of part, box and caption, and the cell follows it. Zero means
    // no fixed width, so the sum comes back.
    carrier->setBorderWidth(300);
    EXPECT_EQ(carrier->size().width, 300);
    EXPECT_EQ(carrier->cell().cellSize().width, 300);
    carrier->setBorderWidth(0);
    EXPECT_DOUBLE_EQ(carrier->size().width, part.width + 10 + captionWidth + 25);

    // The number needs 100 units of its own, which are added to the smallest width the formula can
    // take.
    const double unnumbered = carrier->minWidth();
    carrier->setNumbered(true);
    EXPECT_DOUBLE_EQ(carrier->minWidth(), unnumbered + 100);
}

// The cell's bottom edge lies as far below the line's baseline as the formula reaches below it: a
// fraction reaches below, x² does not.
TEST_F(FormulaCarrierTest, TheCellsBaselineOffsetIsThePartTreesBelowTheBaseline)
{
    for (const char* mathml : {XSquared, "<apply><divide/><ci>a</ci><apply><plus/><ci>b</ci><cn>1</cn></apply></apply>"}) {
        SCOPED_TRACE(mathml);
        auto carrier = carrierOf(mathml);
        // The part counts downwards as positive and the cell counts it as negative: a part
        // reaching 4 below the baseline gives the cell the point (0, -4).
        const float below = carrier->part().baselineOffset();
        EXPECT_EQ(carrier->cell().cellBaselineOffset(), (Point {0, -below}));
        EXPECT_FLOAT_EQ(carrier->cell().offset(), -below);
    }
    EXPECT_GT(carrierOf("<apply><divide/><ci>a</ci><ci>b</ci></apply>")->part().baselineOffset(), 0) << "a fraction reaches below";
    // A cell without a carrier turns the sign by itself, so the rule belongs to the cell and not
    // to the carrier.
    auto cell = make<SDMFormulaCell>();
    cell->setBaselineOffset(4);
    EXPECT_EQ(cell->cellBaselineOffset(), (Point {0, -4}));
}

TEST_F(FormulaCarrierTest, TheFourLaTeXFormsAndTheirTypesetting)
{
    auto carrier = carrierOf(XSquared);
    // Read while neither box nor caption is set. It is the common core of the expected texts, so
    // the test does not depend on how the part tree writes x².
    const std::string part = carrier->latexRepresentationWithSuppressedBoxAndCaption()->utf8();
    ASSERT_FALSE(part.empty());
    struct Case {
        bool boxed;
        const char* caption;
        std::string latex;
    };
    // The box encloses the formula alone, and the caption follows it outside after \qquad. The
    // greater-than sign of the caption is set in \texttt. The texts are compared exactly, so the
    // number of spaces before the closing dollar sign matters too.
    for (const Case& each : {Case {true, "x > 0", "\\fbox{$ \\displaystyle " + part + "  $}  \\qquad \\mbox{x \\texttt{>} 0}"},
             Case {true, "", "\\fbox{$ \\displaystyle " + part + " $}"}, Case {false, "x > 0", part + "  \\qquad \\mbox{x \\texttt{>} 0}"},
             Case {false, nullptr, part}}) {
        carrier->setBoxed(each.boxed);
        // One carrier goes through all the cases, so the caption of an earlier case has to be
        // taken away with null.
        carrier->setCaption(each.caption ? text(each.caption).get() : nullptr);
        EXPECT_EQ(carrier->latexRepresentation()->utf8(), each.latex);
    }
}

// The argument key is the one argument of the mapping that the dictionary leaves without a value.
TEST_F(FormulaCarrierTest, TheArgumentKeyIsTheOneArgumentWithoutAValue)
{
    auto carrier = carrierOf(MappingOfXY);
    ASSERT_TRUE(carrier->hasMappingPart());
    EXPECT_EQ(carrier->functionArguments()->count(), 2u);
    // With y = 2 in the dictionary, x is the one argument left open and becomes the key.
    carrier->determineArgumentKeyWithCoeefficientDic(coefficientsWith({{"y", 2}}).get());
    EXPECT_EQ(textOf(carrier->argumentKey()), "x");
    // Now x and y are both open. Two candidates give no key, and the "x" found by the call before
    // must not remain.
    carrier->determineArgumentKeyWithCoeefficientDic(coefficientsWith({}).get());
    EXPECT_EQ(carrier->argumentKey(), nullptr);
    EXPECT_EQ(textOf(carrier->assignmentIdentifier().get()), "f(x,y)");
    EXPECT_EQ(SDMFormulaCarrier::functionNameForMathML(*text(MappingOfXY))->utf8(), "f");
    // A bare power defines no function, so there is no name to give.
    EXPECT_EQ(SDMFormulaCarrier::functionNameForMathML(*text(XSquared)), nullptr);

    // This is f(x) = x². With an empty dictionary x is the key, and the argument 3 gives 9.
    auto square = carrierOf(std::string("<apply><eq/><apply><ci>f</ci><ci>x</ci></apply>") + XSquared + "</apply>");
    square->determineArgumentKeyWithCoeefficientDic(coefficientsWith({}).get());
    EXPECT_EQ(textOf(square->scalarForArgument(Number::numberWithDouble(3).get(), coefficientsWith({}).get(), nullptr).get()), "9");
    // A missing value gives null and not zero, so a caller can tell "cannot be evaluated" from a
    // result of 0.
    EXPECT_EQ(square->scalarForArgument(nullptr, coefficientsWith({}).get(), nullptr), nullptr) << "x has no value";

    // The constants are compared in single precision. Pi is looked up by its Greek letter, and an
    // ordinary name such as x gives null.
    EXPECT_FLOAT_EQ(SDMFormulaCarrier::valueForWellKnownCoefficientWithName(*text("e"))->floatValue(), 2.7182817f);
    EXPECT_FLOAT_EQ(SDMFormulaCarrier::valueForWellKnownCoefficientWithName(*String::withCharacters(u"\u03c0"))->floatValue(), 3.1415927f);
    EXPECT_EQ(SDMFormulaCarrier::valueForWellKnownCoefficientWithName(*text("x")), nullptr);
}

// Formulas the document holds, evaluated at points drawn with a fixed seed, beside SymPy reading
// the right side's MathML written here; the carriers' LaTeX must typeset.
TEST_F(FormulaCarrierTest, ValuesAgreeWithSymPyAndTheLaTeXTypesets)
{
    // The right side is written out a second time so that SymPy gets MathML that has not passed
    // through the carrier.
    struct Case {
        const char* formula;
        const char* rightSide;
    };
    // Three of the formulas define a function and so have an argument key. The third, with y on
    // its left, has none and takes the other way of evaluation below.
    const Case cases[] = {
        {"<apply><eq/><apply><ci>f</ci><ci>x</ci></apply><apply><power/><ci>x</ci><cn>2</cn></apply></apply>",
            "<apply><power/><ci>x</ci><cn>2</cn></apply>"},
        {"<apply><eq/><apply><ci>g</ci><ci>x</ci></apply><apply><plus/><apply><times/><ci>a</ci><ci>x</ci></apply><ci>b</ci></apply></apply>",
            "<apply><plus/><apply><times/><ci>a</ci><ci>x</ci></apply><ci>b</ci></apply>"},
        {"<apply><eq/><ci>y</ci><apply><divide/><apply><minus/><ci>x</ci><cn>1</cn></apply><apply><plus/><ci>x</ci><cn>2</cn></apply></apply></apply>",
            "<apply><divide/><apply><minus/><ci>x</ci><cn>1</cn></apply><apply><plus/><ci>x</ci><cn>2</cn></apply></apply>"},
        {"<apply><eq/><apply><ci>h</ci><ci>t</ci></apply><apply><sin/><apply><times/><ci>a</ci><ci>t</ci></apply></apply></apply>",
            "<apply><sin/><apply><times/><ci>a</ci><ci>t</ci></apply></apply>"},
    };
    // The fixed seed makes a failure repeatable: each run with the same standard library draws the
    // same points.
    std::mt19937 random(102);
    std::uniform_real_distribution<double> values(-4, 4);
    std::ostringstream corpus;
    for (const Case& each : cases) {
        auto carrier = carrierOf(each.formula);
        ASSERT_NE(carrier, nullptr);
        carrier->setCaption(text("a caption").get());
        // An F line gives the right side and the LaTeX. The V lines that follow do not name a
        // formula, so they belong to the F line before them and the order of output matters.
        corpus << "F\t" << each.rightSide << "\t" << carrier->latexRepresentation()->utf8() << "\n";
        for (int point = 0; point < 5; ++point) {
            // The three values are drawn in this order for every point, even where a formula has
            // no a or b. Changing the order or leaving one out shifts all later points.
            const double a = values(random), b = values(random), argument = values(random);
            // The argument is kept out of this dictionary on purpose: were x or t in it, no
            // argument would be left open and there would be no key.
            auto coefficients = coefficientsWith({{"a", a}, {"b", b}});
            carrier->determineArgumentKeyWithCoeefficientDic(coefficients.get());
            Ref<Number> value;
            std::ostringstream assignment;
            // Seventeen digits are enough to read a double back unchanged, so no difference
            // between the two sides comes from writing the numbers down.
            assignment.precision(17);
            if (carrier->argumentKey()) {
                value = carrier->scalarForArgument(Number::numberWithDouble(argument).get(), coefficients.get(), nullptr);
                assignment << carrier->argumentKey()->utf8() << "=" << argument << ";";
            } else {
                // Without an argument key the variable is an ordinary coefficient, so x goes into
                // the dictionary and the argument passed is null.
                auto withX = coefficientsWith({{"a", a}, {"b", b}, {"x", argument}});
                value = carrier->scalarForArgument(nullptr, withX.get(), nullptr);
                assignment << "x=" << argument << ";";
            }
            assignment << "a=" << a << ";b=" << b;
            std::ostringstream line;
            line.precision(17);
            line << "V\t" << assignment.str() << "\t";
            // A formula that gave no value is still written out, as "none", so the point is not
            // silently dropped from the comparison.
            if (value)
                line << value->doubleValue();
            else
                line << "none";
            corpus << line.str() << "\n";
        }
    }
    const PythonCheck check = runSymPyCheck("formula_corpus_check.py", corpus.str());
    if (!check.available)
        GTEST_SKIP() << "python3 with SymPy (Debian package python3-sympy) is not available: the independent checks did not run";
    EXPECT_EQ(check.status, 0) << check.report << corpus.str();
    // Four formulas at five points make 20. The status alone would not show that the script had
    // compared fewer values. Whoever adds a formula has to raise this number by 5.
    EXPECT_NE(check.report.find("values compared: 20"), std::string::npos) << check.report;
}

TEST_F(FormulaCarrierTest, RedrawNotificationsOfOneEventRedrawOnceUnlessImmediate)
{
    auto carrier = carrierOf(XSquared);
    auto view = shownIn(*carrier);
    // The notifications below are posted with the part tree as their sender, so the carrier has to
    // be listening to its parts by then.
    carrier->addObserversInParts();
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "immediate" : "coalesced");
        // Clears the redraws of the round before, so the count below belongs to this mode alone.
        view->formulaRelayouts.clear();
        carrier->setImmedieateUpdateMode(immediate);
        for (int post = 0; post < 5; ++post)
            NotificationCenter::defaultCenter().postNotificationName(SDMPartRedrawNotification, &carrier->part());
        // Lets the work put off until the end of the event run. Five posts are then one redraw in
        // the coalesced mode; in the immediate mode all five have been made already.
        endOfEvent();
        EXPECT_EQ(view->formulaRelayouts.size(), immediate ? 5u : 1u);
    }

    // A modification: the cell takes the new size, the record the new MathML.
    carrier->setImmedieateUpdateMode(false);
    auto formula = newFormula(true, XSquared);
    carrier->setFormula(formula);
    // Attaching the record may leave entries of its own; the list must hold just what the drop
    // causes.
    view->formulaRelayouts.clear();
    // The formula x² contains the left side of x = z, so x is replaced by z and the record ends up
    // with z².
    carrier->dropMathML(*text("<apply><eq/><ci>x</ci><ci>z</ci></apply>"));
    endOfEvent();
    ASSERT_EQ(view->formulaRelayouts, std::vector<bool> {true});
    EXPECT_EQ(textOf(formula->valueForKey(*text("mathxml")).get()), "<apply><power/><ci>z</ci><cn>2</cn></apply>");
    EXPECT_EQ(carrier->cell().cellSize(), carrier->size());

    // A carrier released with a redraw pending is not called.
    NotificationCenter::defaultCenter().postNotificationName(SDMPartRedrawNotification, &carrier->part());
    view->formulaRelayouts.clear();
    // The text holds the carrier as its attachment, so letting go of the local reference alone
    // would keep it alive. Both have to go before the event ends.
    view->text = nullptr;
    carrier = nullptr;
    // The redraw posted above is still pending here. The recorder outlives the carrier, so a late
    // call would show up in its list.
    endOfEvent();
    EXPECT_TRUE(view->formulaRelayouts.empty());
}

TEST_F(FormulaCarrierTest, ADroppedEquationReplacesOneSideByTheOther)
{
    struct Case {
        const char* what;
        const char* formula;
        const char* dropped;
        const char* after;
    };
    const char* const AEqualsB = "<apply><eq/><ci>a</ci><ci>b</ci></apply>";
    // The left side is looked for first. In a + b both sides occur, so a gives way and the result
    // is b + b. In b + b there is no a, so the equation is used the other way round and gives a +
    // a. A drop that is not an equation of exactly two sides changes nothing.
    for (const Case& each : {Case {"b only: b becomes a", "<apply><plus/><ci>b</ci><ci>b</ci></apply>", AEqualsB, "<apply><plus/><ci>a</ci><ci>a</ci></apply>"},
             Case {"with a: a becomes b", "<apply><plus/><ci>a</ci><ci>b</ci></apply>", AEqualsB, "<apply><plus/><ci>b</ci><ci>b</ci></apply>"},
             Case {"neither", "<apply><plus/><ci>c</ci><ci>d</ci></apply>", AEqualsB, "<apply><plus/><ci>c</ci><ci>d</ci></apply>"},
             Case {"no equation", "<apply><plus/><ci>a</ci><ci>b</ci></apply>", "<apply><plus/><ci>a</ci><ci>b</ci></apply>",
                 "<apply><plus/><ci>a</ci><ci>b</ci></apply>"},
             Case {"three operands", "<apply><plus/><ci>a</ci><ci>b</ci></apply>", "<apply><eq/><ci>a</ci><ci>b</ci><ci>c</ci></apply>",
                 "<apply><plus/><ci>a</ci><ci>b</ci></apply>"}}) {
        SCOPED_TRACE(each.what);
        auto carrier = carrierOf(each.formula);
        carrier->dropMathML(*text(each.dropped));
        // The drop takes effect at once: the MathML is read here without waiting for the end of
        // the event.
        EXPECT_EQ(carrier->mathml()->utf8(), each.after);
        EXPECT_EQ(carrier->part().mathml()->utf8(), each.after) << "the part tree is rebuilt";
    }
}

TEST_F(FormulaCarrierTest, ReturnAndEscapeTheFormulaDoesNotTakeLeaveItToTheRight)
{
    auto carrier = carrierOf(XSquared);
    auto view = shownIn(*carrier);
    // A true answer means the key was taken. Neither this stroke nor the null one below may make
    // the carrier leave the formula, as the list of exits checked later shows.
    EXPECT_TRUE(carrier->handleStroke(SDMStroke::prestrokeWithUnicode(u'g', false).get())) << "the first key of a two-key command";
    EXPECT_TRUE(carrier->handleStroke(nullptr));
    for (char16_t code : {u'\r', u'\x1b'}) {
        // The formula does not take these keys, so the answer is false, and the carrier itself
        // asks the view to move on. Each key must ask once.
        EXPECT_FALSE(carrier->handleStroke(SDMStroke::strokeWithUnicode(code).get()));
    }
    EXPECT_EQ(view->leftTo, (std::vector<std::string> {"right", "right"}));
    // The carrier does not derive by itself; it passes the variable on to its observer.
    carrier->derivateWithIVar(*text("x"));
    EXPECT_EQ(view->derivatives, std::vector<std::string> {"x"});
}

// An empty attribute value would not read back: no record is made, a record keeps its MathML,
// nothing is thrown.
TEST_F(FormulaCarrierTest, MathMLWithAnEmptyAttributeValueMakesNoRecordAndChangesNone)
{
    const std::string broken = "<apply><plus/><ci identifierClass=\"\">a</ci><ci>b</ci></apply>";
    // No section is given here, so making the carrier does not try to make a record; that is left
    // to the explicit call below.
    auto carrier = SDMFormulaCarrier::carrierWithSection(nullptr, nullptr, false, nullptr, text(broken).get(), identifierDic.get());
    carrier->setMathml(*text(broken), identifierDic.get());
    LogCapture log;
    const size_t before = membersOf(*section, "textObjects")->count();
    // The refusal has to come before anything is inserted. The section's count shows that no
    // half-made record stays behind.
    EXPECT_FALSE(carrier->createFormulaInSection(section.get(), nullptr));
    EXPECT_EQ(carrier->formula(), nullptr);
    EXPECT_EQ(membersOf(*section, "textObjects")->count(), before);
    EXPECT_TRUE(log.contains("WARNING:  This mathml ist fuer den Eimer A " + broken + "!"));

    // Redrawing after a modification whose MathML holds one keeps the record's: the identifier
    // takes a class without a name.
    auto nameless = tables->context->createObjectForEntity(tables->context->entityNamed(*text("SDM_IdentifierClass"), false).get());
    nameless->takeValueForKey(String::string().get(), text("name").get());
    // A copy is changed, so the fixture's own dictionary keeps its class for "a".
    auto namelessDic = MutableDictionary::withDictionary(*identifierDic);
    namelessDic->setObjectForKey(nameless.get(), "a");
    auto kept = SDMFormulaCarrier::formulaCarrierForMathML(*text("<apply><plus/><ci>a</ci><ci>b</ci></apply>"), namelessDic.get());
    ASSERT_NE(kept, nullptr);
    auto formula = newFormula(true, "<apply><plus/><ci>a</ci><ci>b</ci></apply>");
    auto view = shownIn(*kept);
    kept->setFormula(formula);
    kept->addObserversInParts();
    // In the immediate mode partModified redraws before it returns, so the checks below need no
    // end of event.
    kept->setImmedieateUpdateMode(true);
    kept->part().partModified(true);
    // The wording differs slightly from the warning for a record that could not be made, so the
    // log tells which of the two ways refused the MathML. The text is matched exactly, with no
    // space before the MathML.
    EXPECT_TRUE(log.contains("WARNING:  This mathml ist fuer den Eimer AB" + kept->part().mathml()->utf8() + "!"));
    EXPECT_EQ(textOf(formula->valueForKey(*text("mathxml")).get()), "<apply><plus/><ci>a</ci><ci>b</ci></apply>");
    EXPECT_TRUE(view->formulaRelayouts.empty()) << "a refused redraw lays nothing out";
}

// The document's identifier dictionary reaches every formula of its text: "a" becomes a vector in
// each, and the record of a formula that has one takes the new MathML at once.
TEST_F(FormulaCarrierTest, TheStoragesIdentifierDictionaryReachesEveryFormula)
{
    const std::string sum = "<apply><plus/><ci>a</ci><ci>b</ci></apply>";
    // The first formula in the text below has this record and the second has none, so both kinds
    // go through the same call.
    auto formula = newFormula(true, sum.c_str());
    auto storage = make<SDMTextStorage>();
    storage->setAttributedString(*read(*section, "x <formula txobjectId=" + keyOf(*formula) + ">" + sum + "</formula> y <formula>" + sum + "</formula>"));
    auto view = make<FormulaViewRecorder>();
    // The recorder shows the storage itself and not a copy, so a relayout request refers to the
    // text being changed.
    view->text = storage;
    auto vectors = tables->identifierDictionary({{"a", "StandardVector"}});
    storage->setIdentifierClassesWithIdentifierDic(vectors.get(), view.get());
    EXPECT_EQ(storage->identifierDic(), vectors.get());
    std::vector<SDMFormulaCarrier*> carriers;
    // A formula takes up one character, so looking at each index finds each carrier once. A
    // formula spread over two characters would be counted twice and break the check for 2.
    for (size_t index = 0; index < storage->length(); ++index) {
        if (auto* carrier = as<SDMFormulaCarrier>(storage->attributeAtIndex(SDMFormulaAttributeName(), index, nullptr)))
            carriers.push_back(carrier);
    }
    ASSERT_EQ(carriers.size(), 2u);
    for (SDMFormulaCarrier* carrier : carriers) {
        // The same dictionary object is shared by the formulas, not a copy for each.
        EXPECT_EQ(carrier->part().identifierDic(), vectors.get());
        EXPECT_NE(carrier->part().mathml()->utf8().find("identifierClass=\"StandardVector\""), std::string::npos) << carrier->part().mathml()->utf8();
        EXPECT_EQ(carrier->observer(), nullptr) << "the text view is the observer only while the dictionary is handed over";
    }
    // The record is read without a save or the end of an event, so the new MathML must have been
    // written during the call.
    EXPECT_NE(textOf(formula->valueForKey(*text("mathxml")).get()).find("StandardVector"), std::string::npos);
    EXPECT_EQ(view->formulaRelayouts.size(), 2u);
}

// A formula's file is a PNG of its part tree named after its record.
TEST_F(FormulaCarrierTest, AFormulasFileIsAPictureNamedAfterItsRecord)
{
    auto carrier = carrierOf(XSquared);
    auto formula = newFormula(false, XSquared);
    // The carrier came from bare MathML, so it gets its record here. The file name needs the
    // record's key.
    carrier->setFormula(formula);
    Ref<FileWrapper> file = carrier->fileWrapper();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(textOf(file->filename()), "Figure" + keyOf(*formula) + ".png");
    auto picture = BitmapImageRep::imageRepWithData(*file->regularFileContents());
    ASSERT_NE(picture, nullptr) << "PNG data";
    // The width is rounded up to whole pixels: a formula 20.3 wide gives a picture of 21 columns,
    // so its right edge is not cut off.
    EXPECT_EQ(picture->pixelsWide(), static_cast<size_t>(std::ceil(carrier->size().width)));
}

// A curve's colour is made once from its colour text and kept on its formula record with the
// curve's label.
TEST_F(FormulaCarrierTest, ACurvesColourIsMadeOnceAndKeptOnItsFormula)
{
    auto formula = newFormula(false, XSquared);
    auto curve = insertRecord("SDM_FunctionGraph2DFormula");
    curve->takeValueForKey(formula.get(), text("formula").get());
    // The components are separated by "#", red first and blue third, so this text gives red.
    curve->takeValueForKey(text("1#0#0#1").get(), text("colorString").get());
    curve->takeValueForKey(text("parabola").get(), text("label").get());
    Ref<Color> color = SDMFormulaCarrier::colorForFormulaIntermediate(*curve);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->redComponent(), 1);
    EXPECT_EQ(color->blueComponent(), 0);
    // The colour sits on the formula's record and not on the curve's, and it is the same object
    // that the call returned.
    EXPECT_EQ(formula->iVarObjectForKey(*text("color")).get(), color.get());
    EXPECT_EQ(textOf(formula->iVarObjectForKey(*text("label")).get()), "parabola");
    curve->takeValueForKey(text("0#0#1#1").get(), text("colorString").get());
    curve->takeValueForKey(text("steep").get(), text("label").get());
    // The colour text now says blue, but the colour found on the formula is returned without
    // reading it again. The label is written on each call, so it changes to "steep". Code that
    // wants a new colour cannot get it by changing the text alone.
    EXPECT_EQ(SDMFormulaCarrier::colorForFormulaIntermediate(*curve), color) << "the colour made first stays";
    EXPECT_EQ(textOf(formula->iVarObjectForKey(*text("label")).get()), "steep") << "the label follows the curve";
}

// Display formulas on lines of their own form an equation array aligned at their equal signs.
// Every term of each (python's XML reader of the MathML is the judge of which there are) is in its
// part tree, and the formula drawn as the text view draws its cell leaves nothing outside the cell:
// the cell was once as wide as the part right of the equal sign, so "y = x + 1" showed "y = x",
// and a boxed formula's box once stood outside its cell and apart from the formula it holds.
TEST_F(FormulaCarrierTest, EveryTermOfTheFormulasOfAnEquationArrayIsDrawnInsideItsCell)
{
    struct Line {
        // The constructor takes a bare string, so the arrays below can list plain formulas as
        // strings and need braces only where the box flag is given.
        Line(const char* mathml, bool boxed = false) : mathml(mathml), boxed(boxed) {}
        std::string mathml;
        bool boxed;
    };
    // The arrays differ in what stands left and right of the equal sign. The third has a middle
    // line without an equal sign, and the last two box the first and the last line, so a boxed and
    // an unboxed formula share an array both ways.
    const std::vector<std::vector<Line>> arrays = {
        {"<apply><eq/><ci>y</ci><apply><plus/><ci>x</ci><cn>1</cn></apply></apply>", "<apply><eq/><ci>x</ci><cn>2</cn></apply>"},
        {"<apply><eq/><apply><plus/><ci>a</ci><ci>b</ci><ci>c</ci></apply><ci>d</ci></apply>",
            "<apply><eq/><ci>e</ci><apply><plus/><ci>f</ci><ci>g</ci><ci>h</ci><cn>12</cn></apply></apply>"},
        {"<apply><eq/><ci>u</ci><apply><plus/><apply><divide/><ci>p</ci><ci>q</ci></apply><apply><power/><ci>r</ci><cn>2</cn></apply></apply></apply>",
            "<apply><plus/><ci>s</ci><ci>t</ci></apply>", "<apply><eq/><ci>v</ci><ci>w</ci></apply>"},
        {"<apply><eq/><ci>k</ci><apply><times/><cn>3</cn><ci>m</ci></apply></apply>",
            "<apply><eq/><apply><plus/><ci>n</ci><cn>1</cn></apply><apply><plus/><ci>k</ci><ci>n</ci><cn>4</cn></apply></apply>"},
        {{"<apply><eq/><ci>z</ci><cn>5</cn></apply>", true}, {"<apply><eq/><apply><plus/><ci>z</ci><ci>y</ci></apply><cn>7</cn></apply>"}},
        {{"<apply><eq/><apply><plus/><ci>a</ci><ci>b</ci></apply><cn>1</cn></apply>"}, {"<apply><eq/><ci>c</ci><apply><plus/><ci>d</ci><cn>2</cn></apply></apply>", true}},
    };
    // All formulas go to the script in one run, one on each line. Its answers come back in the
    // same order and are read on across the arrays, so the loops here and below must run alike.
    std::string input;
    for (const auto& array : arrays)
        for (const Line& line : array)
            input += line.mathml + "\n";
    const PythonCheck check = runPythonCheck("xml", "mathml_terms.py", input);
    if (!check.available)
        GTEST_SKIP() << "/usr/bin/python3 is not available: the MathML's terms cannot be listed";
    ASSERT_EQ(check.status, 0) << check.report;
    std::istringstream termLines(check.report);

    for (const auto& array : arrays) {
        std::string stored;
        // The line break after each element puts the formula on a line of its own, which is what
        // makes neighbours an array.
        for (const Line& line : array)
            stored += (line.boxed ? "<formula isBoxed=1>" : "<formula>") + line.mathml + "</formula>\n";
        // This local variable hides the helper function of the same name for the rest of the loop.
        auto text = read(*section, stored);
        for (size_t line = 0; line < array.size(); ++line) {
            SCOPED_TRACE(array[line].mathml);
            std::string expected;
            std::getline(termLines, expected);
            // A formula is one character and its line break another, so line n stands at index 2n:
            // the third formula is at 4.
            auto* carrier = as<SDMFormulaCarrier>(formulaCarrierAtIndex(*text, 2 * line));
            ASSERT_NE(carrier, nullptr) << text->string()->utf8();
            ASSERT_EQ(carrier->isBoxed(), array[line].boxed);
            ASSERT_NE(text->attributeAtIndex(SDMEquationArrayAttributeName(), 2 * line, nullptr), nullptr) << "the formulas form an array";
            std::vector<std::string> terms;
            collectTerms(carrier->part(), terms);
            std::string found;
            for (const std::string& term : terms)
                found += (found.empty() ? "" : " ") + term;
            EXPECT_EQ(found, expected);

            const InkColumns ink = inkOfCellDrawing(*carrier, 200);
            // The 200 columns beyond the cell are there to catch ink that runs out of it. On a
            // bitmap as wide as the cell such ink would be cut off unseen.
            const double cellWidth = carrier->cell().cellSize().width;
            // A blank drawing gives -1 for both columns and would pass the check on the right
            // edge, so it is ruled out first.
            ASSERT_GE(ink.left, 0) << "the formula is drawn";
            EXPECT_LE(ink.right, std::ceil(cellWidth)) << "ink right of the cell, " << cellWidth << " wide, is lost";
            // The ink check alone would miss a part that is wider than its cell but has no ink at
            // its right end.
            EXPECT_GE(cellWidth, carrier->part().size().width) << "the cell holds the whole part tree";
        }
    }
}
