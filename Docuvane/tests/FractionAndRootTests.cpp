// Fractions and roots with fixed font metrics: slots and levels, placement, bar, slash and radical
// sign, LaTeX and values.
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Docuvane/Formulas/Decorations/SDMPathObject.h"
#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"
#include "Docuvane/Formulas/Kinds/SDMRootPart.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <cmath>

namespace {

// The points of a part's one line path.
std::vector<Point> linePoints(const SDMSchemePart& part)
{
    std::vector<Point> points;
    // With no path, or with several, the list stays empty. The count check in expectPoints then
    // fails, instead of a path being read that is not there.
    if (part.pathObjects().size() != 1)
        return points;
    const BezierPath& path = *part.pathObjects().front()->bezierPath();
    for (size_t index = 0; index < path.elementCount(); ++index) {
        // Each call points the span at the points of one element, which are copied before the next
        // call. A move or a line has one point, so a fraction's bar gives two points and a radical
        // sign five.
        std::span<const Point> associated;
        path.elementAtIndex(index, associated);
        points.insert(points.end(), associated.begin(), associated.end());
    }
    return points;
}

void expectPoints(const std::vector<Point>& points, const std::vector<Point>& expected)
{
    // The loop indexes both lists with one counter, so unequal counts must stop it first. A failed
    // assertion leaves just this helper, and the calling test goes on.
    ASSERT_EQ(points.size(), expected.size());
    for (size_t index = 0; index < points.size(); ++index) {
        // A tolerance is needed because sums such as 12 + 4.8 are not exact in binary floating
        // point.
        EXPECT_NEAR(points[index].x, expected[index].x, 1e-4) << "point " << index;
        EXPECT_NEAR(points[index].y, expected[index].y, 1e-4) << "point " << index;
    }
}

void expectRect(const Rect& rect, const Rect& expected)
{
    EXPECT_NEAR(rect.origin.x, expected.origin.x, 1e-4);
    EXPECT_NEAR(rect.origin.y, expected.origin.y, 1e-4);
    EXPECT_NEAR(rect.size.width, expected.size.width, 1e-4);
    EXPECT_NEAR(rect.size.height, expected.size.height, 1e-4);
}

// The rectangles come from layout, so the tests call size() before they ask for one. Index 0 is
// the numerator or radicand, index 1 the denominator or degree.
Rect rectOf(const SDMParentPart& part, size_t index) { return part.rects()[index]->rect(); }

Ref<SDMFractionPart> fraction(SDMPartList numerator, SDMPartList denominator)
{
    // The order of the lists decides the slots: the first fills the numerator, the second the
    // denominator.
    return kindWith<SDMFractionPart>({std::move(numerator), std::move(denominator)});
}

double valueOf(SDMPart& part, const Dictionary* values)
{
    // A null result becomes NaN, so a missing value fails any EXPECT_EQ, since NaN equals nothing,
    // and the tests can ask for it with isnan. A number that is itself NaN would look the same.
    Ref<Number> value = part.scalarForCoefficientDic(values, nullptr);
    return value ? value->doubleValue() : std::nan("");
}

} // namespace

TEST(FractionPart, DisplayedFractionStacksCentredSlotsAroundTheBar)
{
    // Declared before the parts, the metrics are current when the parts are built and measured,
    // and are destroyed after them.
    FixedFontMetrics metrics;
    auto part = fraction({identifierLeaf("a"), identifierLeaf("b")}, {identifierLeaf("c")});
    EXPECT_EQ(part->enumerator()->defaultFontSize(), 12);
    EXPECT_EQ(part->denominator()->defaultFontSize(), 12);
    const Size size = part->size();
    // The gap is 4.8; the narrower denominator is centred under the 14.4 wide numerator.
    EXPECT_NEAR(size.width, 14.4, 1e-4);
    EXPECT_NEAR(size.height, 12 + 4.8 + 12, 1e-4);
    expectRect(rectOf(*part, 0), makeRect(0, 0, 14.4, 12));
    // The denominator starts at (14.4 - 6) / 2 = 4.2 from the left and at 12 + 4.8 = 16.8 from the
    // top.
    expectRect(rectOf(*part, 1), makeRect(4.2, 16.8, 6, 12));
    // The bar spans the full width. Its height is rounded up from 14.4, the middle of the gap, to
    // 15, and the middle line must agree with it so that the bar lines up with neighbouring parts.
    expectPoints(linePoints(*part), {{0, 15}, {14.4, 15}});
    EXPECT_EQ(part->middleline(), 15) << "ceil(2.4 + 12): the bar";
    EXPECT_FALSE(part->hasAscender());
    EXPECT_EQ(utf8Of(part->latexRepresentation().get()), "\\frac{ a b}{ c}");
    EXPECT_EQ(std::string(part->tag()), "divide");
}

TEST(FractionPart, SlotsShrinkOnlyBelowLevelZero)
{
    FixedFontMetrics metrics;
    // Inside an exponent (level 1) the slots are at level 2 and the gap is gone.
    auto small = fraction({identifierLeaf("a")}, {identifierLeaf("b")});
    // The levels are set when the fraction is put into the exponent, so the power has to be built
    // before they are checked.
    auto power = kindWith<SDMSuperPart>({{identifierLeaf("x")}, {small}});
    EXPECT_EQ(small->level(), 1);
    EXPECT_EQ(small->enumerator()->level(), 2);
    EXPECT_EQ(small->denominator()->parts()[0]->defaultFontSize(), 8);
    EXPECT_EQ(small->size(), makeSize(4, 16));
    EXPECT_EQ(small->middleline(), 8) << "ceil(0 + 8)";
    expectPoints(linePoints(*small), {{0, 8}, {4, 8}});

    // A fraction in another fraction's numerator at level 0 keeps full-size slots.
    auto inner = fraction({identifierLeaf("a")}, {identifierLeaf("b")});
    // The inner fraction must be placed first, as its level depends on the slot that holds it. A
    // numerator at level 0 adds no level, so the height stays 12 + 4.8 + 12 = 28.8.
    auto outer = fraction({inner}, {identifierLeaf("c")});
    EXPECT_EQ(inner->level(), 0);
    EXPECT_EQ(inner->enumerator()->level(), 0);
    EXPECT_NEAR(inner->size().height, 28.8, 1e-4);
    (void)outer;
}

TEST(FractionPart, RunningTextSetsTheSlotsSideBySideWithASlash)
{
    FixedFontMetrics metrics;
    auto part = fraction({identifierLeaf("a")}, {identifierLeaf("b")});
    // This first layout makes the size valid, so that the check after the switch can see it become
    // invalid.
    const Size displayed = part->size();
    EXPECT_NEAR(displayed.height, 28.8, 1e-4);
    // The counter starts after the fraction is built and laid out, so the one modification it
    // counts comes from the switch to running text.
    PartNotificationCounter counter;
    part->setTextFormula(true);
    EXPECT_EQ(counter.modifiedCount(*part), 1) << "switching re-lays the fraction out";
    EXPECT_FALSE(part->isSizeValid());
    const Size inline_ = part->size();
    // Four spaces of 2.4 separate the slots, two on each side of the slash's middle, so the width
    // is 21.6 and the denominator starts at 6 + 9.6 = 15.6.
    EXPECT_NEAR(inline_.width, 6 + 4 * 2.4 + 6, 1e-4);
    EXPECT_EQ(inline_.height, 12);
    expectRect(rectOf(*part, 1), makeRect(15.6, 0, 6, 12));
    // The slash keeps 2.4 away from both slots: it rises from 6 + 2.4 = 8.4 at the bottom to 15.6
    // - 2.4 = 13.2 at the top.
    expectPoints(linePoints(*part), {{8.4, 12}, {13.2, 0}});
    EXPECT_EQ(part->middleline(), 6);
    EXPECT_TRUE(part->hasAscender()) << "the numerator's";
    EXPECT_EQ(part->ascender(), 9);
    EXPECT_EQ(utf8Of(part->latexRepresentation().get()), " a /  b \\,");
}

TEST(FractionPart, ValueUnitAndClass)
{
    FixedFontMetrics metrics;
    auto values = coefficientsWith({{"a", 6}, {"b", 3}, {"zero", 0}});
    EXPECT_EQ(valueOf(*fraction({identifierLeaf("a")}, {identifierLeaf("b")}), values.get()), 2);
    EXPECT_TRUE(std::isnan(valueOf(*fraction({identifierLeaf("a")}, {identifierLeaf("zero")}), values.get()))) << "a zero denominator";
    EXPECT_TRUE(std::isnan(valueOf(*fraction({identifierLeaf("q")}, {identifierLeaf("b")}), values.get()))) << "a missing numerator";
    // The 6 of a must not come through as the sum: one operand without a value leaves the whole
    // row without one.
    EXPECT_TRUE(std::isnan(valueOf(*rowWith({identifierLeaf("a"), operatorLeaf("+"), fraction({identifierLeaf("a")}, {identifierLeaf("zero")})}), values.get())))
        << "nothing propagates upwards";
    // The quotient would be 1e600, far above the largest double of about 1.8e308. It has to count
    // as no value instead of coming out as infinity.
    auto big = coefficientsWith({{"a", 1e300}, {"b", 1e-300}});
    EXPECT_TRUE(std::isnan(valueOf(*fraction({identifierLeaf("a")}, {identifierLeaf("b")}), big.get()))) << "an overflowing quotient";
    EXPECT_EQ(utf8Of(fraction({identifierLeaf("m")}, {identifierLeaf("s")})->latexRepresentationForSIUnit().get()), "\\meter /\\second ");
    // No class dictionary is set here, so the vector class comes from the leaf itself and passes
    // through the fraction unchanged.
    auto vector = identifierLeaf("U");
    EXPECT_EQ(utf8Of(fraction({vector}, {identifierLeaf("b")})->identifierClassName().get()), "StandardVector") << "the numerator's";
}

TEST(RootPart, SquareRootLeavesRoomForTheSignAndClearanceAbove)
{
    FixedFontMetrics metrics;
    // With a single slot the root is a square root: the degree is absent, not empty, so degree()
    // gives null and there is no qualifier.
    auto root = kindWith<SDMRootPart>({{identifierLeaf("x")}});
    EXPECT_FALSE(root->hasDegree());
    EXPECT_EQ(root->degree(), nullptr);
    EXPECT_TRUE(root->qualifiers().empty());
    const Size size = root->size();
    EXPECT_NEAR(size.width, 6 + 8.4, 1e-4);
    EXPECT_NEAR(size.height, 12 + 2.4, 1e-4);
    expectRect(rectOf(*root, 0), makeRect(8.4, 2.4, 6, 12));
    // From the radicand's middle, down to the bottom, up to the top left of the radicand, and a
    // bar that ends one unit before the right edge.
    expectPoints(linePoints(*root), {{0, 8.4}, {2.1, 8.4}, {4.2, 13.4}, {8.4, 1.2}, {13.4, 1.2}});
    // Both lines are the radicand's own, moved down by the 2.4 of clearance: 9 + 2.4 = 11.4 for
    // the ascender and 6 + 2.4 = 8.4 for the middle.
    EXPECT_NEAR(root->ascender(), 11.4, 1e-4);
    EXPECT_NEAR(root->middleline(), 8.4, 1e-4);
    EXPECT_TRUE(root->hasAscender());
    EXPECT_EQ(utf8Of(root->latexRepresentation().get()), "\\sqrt{ x}");
}

TEST(RootPart, DegreeIsAddedAndRemovedOnce)
{
    FixedFontMetrics metrics;
    auto root = kindWith<SDMRootPart>({{identifierLeaf("x")}});
    // Adds an empty degree as the second slot, one level up. A second call must find it and leave
    // the count at two.
    root->upgrade();
    ASSERT_TRUE(root->hasDegree());
    EXPECT_TRUE(root->degree()->isEmpty());
    EXPECT_EQ(root->degree()->level(), 1);
    EXPECT_EQ(root->qualifiers(), (std::vector<std::string_view> {"degree"}));
    root->upgrade();
    EXPECT_EQ(root->numberOfParts(), 2);
    root->downgrade();
    EXPECT_FALSE(root->hasDegree());
    // The degree is already gone, so this call must leave the radicand in place and the count at
    // one.
    root->downgrade();
    EXPECT_EQ(root->numberOfParts(), 1);
    // The index is a fixed position, answered even now that the degree has been removed. Callers
    // must check hasDegree() before they use it to reach a part.
    EXPECT_EQ(root->indexForQualifier("degree"), 1);
    EXPECT_EQ(root->indexForQualifier("bvar"), std::nullopt);
}

TEST(RootPart, DegreeSitsAboveTheSignAndATallOnePushesTheRadicandDown)
{
    FixedFontMetrics metrics;
    struct Case {
        const char* name;
        Ref<SDMRootPart> root;
        Rect radicand;
        Rect degree;
        Size size;
        std::vector<Point> sign;
    };
    // In the first case the degree's bottom is at 10, which puts the radicand's middle at 12.4 and
    // its top at 12.4 - 6 = 6.4. In the second the radicand is 29 high, its middle is at 2.4 +
    // 14.5 = 16.9, and the degree starts at 14.5 - 10 = 4.5.
    const Case cases[] = {
        // A narrow degree (5 wide) starts the tick at dw − dw / 2.
        {"degree 3 of x", kindWith<SDMRootPart>({{identifierLeaf("x")}, {numberLeaf("3")}}), makeRect(9.2, 6.4, 6, 12), makeRect(0, 0, 5, 10),
            makeSize(15.2, 18.4), {{0, 12.4}, {2.5, 12.4}, {5, 17.4}, {9.2, 5.2}, {15.2, 5.2}}},
        {"a degree shorter than half the radicand hangs above the bar",
            kindWith<SDMRootPart>({{kindWith<SDMFractionPart>({{identifierLeaf("a")}, {identifierLeaf("b")}})}, {numberLeaf("3")}}),
            makeRect(9.2, 2.4, 6, 29), makeRect(0, 4.5, 5, 10), makeSize(15.2, 31.4), {{0, 16.9}, {2.5, 16.9}, {5, 30.4}, {9.2, 1.2}, {15.2, 1.2}}},
        {"a tall degree pushes the radicand down",
            kindWith<SDMRootPart>({{identifierLeaf("x")}, {kindWith<SDMFractionPart>({{identifierLeaf("p")}, {identifierLeaf("q")}})}}),
            makeRect(8.2, 12.4, 6, 12), makeRect(0, 0, 4, 16), makeSize(14.2, 24.4), {{0, 18.4}, {2, 18.4}, {4, 23.4}, {8.2, 11.2}, {14.2, 11.2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asking for the size runs the layout, which the rectangles and the sign's points below
        // depend on.
        const Size size = c.root->size();
        EXPECT_NEAR(size.width, c.size.width, 1e-4);
        EXPECT_NEAR(size.height, c.size.height, 1e-4);
        expectRect(rectOf(*c.root, 0), c.radicand);
        expectRect(rectOf(*c.root, 1), c.degree);
        // With a degree, the sign's bar runs to the right edge, 15.2 in the first case, while the
        // square root's bar stops one unit short of it.
        expectPoints(linePoints(*c.root), c.sign);
        // The degree's bottom lies 2.4 above the radicand's middle.
        EXPECT_NEAR(c.degree.maxY() + 2.4, c.radicand.midY(), 1e-4);
    }
    EXPECT_EQ(utf8Of(cases[0].root->latexRepresentation().get()), "\\sqrt[ 3]{ x}");
}

TEST(RootPart, Values)
{
    FixedFontMetrics metrics;
    auto values = coefficientsWith({{"a", 8}, {"b", 9}, {"minus", -4}});
    // The cube root of 8 is compared with a tolerance, as a root taken through a fractional power
    // need not be exactly 2.
    EXPECT_NEAR(valueOf(*kindWith<SDMRootPart>({{identifierLeaf("a")}, {numberLeaf("3")}}), values.get()), 2, 1e-12);
    EXPECT_EQ(valueOf(*kindWith<SDMRootPart>({{identifierLeaf("b")}}), values.get()), 3);
    // A degree that is present but has no value is treated like an absent one, giving the square
    // root of 9. A degree of 0 does have a value, but no root belongs to it, so the next check
    // expects none.
    EXPECT_EQ(valueOf(*kindWith<SDMRootPart>({{identifierLeaf("b")}, {identifierLeaf("unknown")}}), values.get()), 3) << "a degree without value";
    EXPECT_TRUE(std::isnan(valueOf(*kindWith<SDMRootPart>({{identifierLeaf("b")}, {numberLeaf("0")}}), values.get()))) << "degree 0";
    EXPECT_TRUE(std::isnan(valueOf(*kindWith<SDMRootPart>({{identifierLeaf("minus")}}), values.get()))) << "no real root";
    EXPECT_TRUE(std::isnan(valueOf(*kindWith<SDMRootPart>({{identifierLeaf("q")}}), values.get())));
    EXPECT_EQ(utf8Of(kindWith<SDMRootPart>({{identifierLeaf("U")}})->identifierClassName().get()), "StandardVector") << "the radicand's";
}
