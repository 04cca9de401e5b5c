// A changed leaf of a large formula invalidates and re-lays out only the parts on its path to the
// root: every other part keeps its size and its placement rectangles.
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"
#include "Docuvane/Formulas/Kinds/SDMRootPart.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"

#include <algorithm>
#include <functional>
#include <map>

namespace {

// One term of the formula: (a_i + b)² / √(c + 1) + … — 17 parts.
Ref<SDMPart> term(int index)
{
    auto base = kindWith<SDMSubPart>({{identifierLeaf("a")}, {numberLeaf(std::to_string(index).c_str())}});
    auto square = kindWith<SDMSuperPart>({{base, operatorLeaf("+"), identifierLeaf("b")}, {numberLeaf("2")}});
    auto root = kindWith<SDMRootPart>({{identifierLeaf("c"), operatorLeaf("+"), numberLeaf("1")}});
    return kindWith<SDMFractionPart>({{square}, {root}});
}

void visitParts(SDMPart& part, const std::function<void(SDMPart&)>& visit)
{
    visit(part);
    if (auto* parent = as<SDMParentPart>(&part)) {
        for (const Ref<SDMPart>& child : parent->parts())
            visitParts(*child, visit);
    }
}

// The first rectangle object of every parent: a layout makes new ones. Held, so that a new one
// can never take the address of an old one.
std::map<const SDMPart*, Ref<SDMRectObject>> firstRects(SDMPart& root)
{
    std::map<const SDMPart*, Ref<SDMRectObject>> rects;
    visitParts(root, [&](SDMPart& part) {
        auto* parent = as<SDMParentPart>(&part);
        if (parent && !parent->rects().empty())
            rects[parent] = parent->rects().front();
    });
    return rects;
}

} // namespace

TEST(IncrementalLayout, OneChangedLeafOfAThousandPartsRelaysOutOnlyItsPathToTheRoot)
{
    FixedFontMetrics metrics;
    auto formula = make<SDMExpressionPart>();
    for (int index = 0; index < 56; ++index) {
        if (index > 0)
            formula->appendPart(operatorLeaf("+"));
        formula->appendPart(term(index));
    }
    size_t partCount = 0;
    visitParts(*formula, [&](SDMPart&) { ++partCount; });
    ASSERT_GE(partCount, 1000u);

    formula->addObserversInParts();
    const Size before = formula->size();
    const auto rectsBefore = firstRects(*formula);

    // The b of term 30: formula > fraction > numerator > power > base > b.
    auto& fraction = static_cast<SDMFractionPart&>(*formula->parts()[60]);
    auto& power = static_cast<SDMSuperPart&>(*fraction.enumerator()->parts()[0]);
    auto& leaf = static_cast<SDMTextPart&>(*power.basePart()->parts()[2]);
    const std::vector<const SDMPart*> path {&leaf, power.basePart(), &power, fraction.enumerator(), &fraction, formula.get()};
    leaf.setContents(*"bbb"_s);

    std::vector<const SDMPart*> invalid;
    visitParts(*formula, [&](SDMPart& part) {
        if (!part.isSizeValid())
            invalid.push_back(&part);
    });
    EXPECT_EQ(invalid.size(), path.size()) << "only the leaf and its ancestors";
    for (const SDMPart* part : path)
        EXPECT_NE(std::find(invalid.begin(), invalid.end(), part), invalid.end());

    const Size after = formula->size();
    EXPECT_NEAR(after.width, before.width + 12, 1e-3) << "two more characters of 6";
    const auto rectsAfter = firstRects(*formula);
    size_t relaidOut = 0;
    for (const auto& [part, rect] : rectsBefore) {
        if (rectsAfter.at(part) != rect)
            ++relaidOut;
    }
    EXPECT_EQ(relaidOut, path.size() - 1) << "the parents on the path, and no other part, were laid out again";
    visitParts(*formula, [&](SDMPart& part) { EXPECT_TRUE(part.isSizeValid()); });
    formula->removeObserversInParts();
}
