// The position orderings of element carriers, and sorting by them: the row orderings are no strict
// weak orderings (compare is not even symmetric), so they are sorted by an algorithm that assumes
// no transitivity; 200 carriers at random places sort without a fault (the sanitized build runs
// this too).

#include "Quarivo/tests/CarrierFormsTestSupport.h"

#include "Desivo/Elements/UIValueElement.h"
#include "Quarivo/CarrierForms/CarrierOrderings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The carrier is made directly, without the registry, a form or a window. The width is fixed at
// 50, so only position and height vary between carriers.
Ref<ElementCarrier> carrierAt(double x, double y, double height = 20)
{
    auto element = make<UIValueElement>();
    element->setAnchorRect(makeRect(x, y, 50, height));
    auto carrier = make<ElementCarrier>();
    carrier->initWithElement(*element);
    return carrier;
}

using Ordering = ComparisonResult (ElementCarrier::*)(const ElementCarrier&) const;

// The list is taken by value, so the caller's order stays as it was and one random list can serve
// every ordering in turn.
std::vector<Ref<ElementCarrier>> sortedBy(std::vector<Ref<ElementCarrier>> carriers, Ordering ordering)
{
    sortByOrdering(carriers, [ordering](const Ref<ElementCarrier>& mine, const Ref<ElementCarrier>& other) { return (mine.get()->*ordering)(*other); });
    return carriers;
}

} // namespace

TEST(CarrierOrderings, RowsWithinSevenPointsGoByXAndTheKeyViewRowsByHeights)
{
    struct Case {
        std::string what;
        Rect mine;
        Rect other;
        Ordering ordering;
        ComparisonResult expected;
    };
    // The sixth case shows why compare is not symmetric. Tolerance follows the carrier that is
    // asked: 31 points exceed the 60-high one's 30, so it goes first as the upper row. Asked the
    // other way round, with the tolerance of 63 1/3 named above, both share a row and x 50 goes
    // before x 200. Each would then claim to come first.
    const Case cases[] = {
        {"y 100 and 105: one row, x 200 after x 50", makeRect(200, 100, 50, 20), makeRect(50, 105, 50, 20),
            &ElementCarrier::compareVerticalThenHorizontalPosition, ComparisonResult::Descending},
        {"y 100 and 110: the upper first whatever the x", makeRect(200, 100, 50, 20), makeRect(50, 110, 50, 20),
            &ElementCarrier::compareVerticalThenHorizontalPosition, ComparisonResult::Ascending},
        {"7 points apart is still one row", makeRect(200, 100, 50, 20), makeRect(50, 107, 50, 20),
            &ElementCarrier::compareVerticalThenHorizontalPosition, ComparisonResult::Descending},
        {"compare: 60 high at 100 against 20 high at 125, tolerance 30: one row", makeRect(200, 100, 50, 60), makeRect(50, 125, 50, 20),
            &ElementCarrier::compare, ComparisonResult::Descending},
        {"the other way round, tolerance 63 1/3: one row too", makeRect(50, 125, 50, 20), makeRect(200, 100, 50, 60),
            &ElementCarrier::compare, ComparisonResult::Ascending},
        {"compare: 31 below the 60-high one is the next row", makeRect(200, 100, 50, 60), makeRect(50, 131, 50, 20),
            &ElementCarrier::compare, ComparisonResult::Ascending},
        {"equal x", makeRect(50, 100, 50, 20), makeRect(50, 300, 50, 20), &ElementCarrier::compareHorizontalPosition, ComparisonResult::Same},
        {"by y", makeRect(50, 101, 50, 20), makeRect(0, 100, 50, 20), &ElementCarrier::compareVerticalPosition, ComparisonResult::Descending},
    };
    for (const Case& c : cases) {
        Ref<ElementCarrier> mine = carrierAt(c.mine.origin.x, c.mine.origin.y, c.mine.size.height);
        Ref<ElementCarrier> other = carrierAt(c.other.origin.x, c.other.origin.y, c.other.size.height);
        EXPECT_EQ(((*mine).*c.ordering)(*other), c.expected) << c.what;
    }
    // The cases at y 105, 107 and 110 are chosen around this value and have to move with it.
    EXPECT_EQ(ElementCarrier::significantVerticalDistance(), 7.0);

    // The carrier at y 105 ends up ahead of the one at y 100, because within a row only x counts.
    auto rowMates = sortedBy({carrierAt(200, 100), carrierAt(50, 105)}, &ElementCarrier::compareVerticalThenHorizontalPosition);
    EXPECT_EQ(rowMates[0]->anchorRect().origin.x, 50);
}

TEST(CarrierOrderings, TwoHundredCarriersAtRandomPlacesSortWithoutFault)
{
    // The fixed seed makes a failure repeatable with the same build. Both ends of the ranges are
    // included, so y has 401 possible values; cut into runs of 8 they make 51 groups, so 200
    // carriers must put at least four into one of them, within 7 points of each other. Row mates
    // are therefore certain to occur.
    std::mt19937 random(84);
    std::uniform_int_distribution<int> place(0, 400);
    std::uniform_int_distribution<int> height(1, 120);
    std::vector<Ref<ElementCarrier>> carriers;
    for (int index = 0; index < 200; ++index)
        carriers.push_back(carrierAt(place(random), place(random), height(random)));
    // Sorting the addresses takes the order out of the comparison: two lists match only when they
    // hold the same carriers equally often, so a sort that lost or doubled one would show.
    auto identities = [](const std::vector<Ref<ElementCarrier>>& list) {
        std::vector<const ElementCarrier*> pointers;
        for (const auto& carrier : list)
            pointers.push_back(carrier.get());
        std::sort(pointers.begin(), pointers.end());
        return pointers;
    };

    // The two plain orderings are strict weak orderings: the result equals a stable sort by the
    // coordinate.
    for (auto [ordering, coordinate] : {std::pair {&ElementCarrier::compareHorizontalPosition, 0}, std::pair {&ElementCarrier::compareVerticalPosition, 1}}) {
        // Carriers with an equal coordinate must keep their input order to match the stable sort,
        // so this checks the stability of sortByOrdering too.
        auto sorted = sortedBy(carriers, ordering);
        auto expected = carriers;
        std::stable_sort(expected.begin(), expected.end(), [coordinate](const auto& a, const auto& b) {
            return coordinate == 0 ? a->anchorRect().origin.x < b->anchorRect().origin.x : a->anchorRect().origin.y < b->anchorRect().origin.y;
        });
        EXPECT_TRUE(std::equal(sorted.begin(), sorted.end(), expected.begin(), expected.end()));
    }
    // The row ordering is symmetric though not transitive: neighbours end in order.
    auto rows = sortedBy(carriers, &ElementCarrier::compareVerticalThenHorizontalPosition);
    EXPECT_EQ(identities(rows), identities(carriers));
    // Only neighbours can be checked. With (200, 100), (100, 105) and (50, 110), each later one
    // goes before the one ahead of it by x, yet the first goes before the last by y: a circle that
    // no order satisfies for every pair.
    for (size_t index = 1; index < rows.size(); ++index)
        EXPECT_NE(rows[index]->compareVerticalThenHorizontalPosition(*rows[index - 1]), ComparisonResult::Ascending) << index;
    // compare is not symmetric: the sort still ends in a permutation.
    auto keyViews = sortedBy(carriers, &ElementCarrier::compare);
    // Neighbours are not compared here, since two carriers can each claim to come first.
    EXPECT_EQ(identities(keyViews), identities(carriers));

    // The same through a surface: the selection sorted, and the key-view loop of 200 fields.
    CarrierFormStandIns standIns;
    auto view = make<FBFormContentView>(makeRect(0, 0, 500, 500));
    auto form = make<UIForm>();
    // Only the places are carried over: the form gets new elements, and setForm below provides the
    // surface with carriers of its own for them.
    for (const auto& carrier : carriers) {
        auto element = make<UIValueElement>();
        element->setAnchorRect(carrier->anchorRect());
        form->addControl(element.get());
    }
    view->formContent()->setForm(form.get());
    // Passing true adds each carrier to the selection instead of replacing it, which the count of
    // 200 below relies on.
    for (const auto& carrier : view->formContent()->elementCarriers())
        view->selectObject(carrier.get(), true);
    EXPECT_EQ(view->selectedObjectsVerticallyAndHorizontallySorted().size(), 200u);
    // Nothing is expected of the result; the step passes when the update for 200 fields returns
    // without a fault.
    view->formContent()->updateForData();
}
