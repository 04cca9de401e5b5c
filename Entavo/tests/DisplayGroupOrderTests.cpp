#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/tests/DisplayGroupTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// A sorted group takes insertions by merging the newcomers into its lists and deletions without
// sorting again. Whatever the sequence of changes, its lists must be what sorting its objects anew
// gives: the same objects in the same order, equal keys in the order the objects came.

namespace {

struct OrderCase {
    const char* name;
    std::vector<std::pair<const char*, bool>> orderings;
    // Hides the invoices noted "hidden" by an in-memory qualifier.
    bool qualified;
};

void PrintTo(const OrderCase& orderCase, std::ostream* stream) { *stream << orderCase.name; }

// Numbers that fold to equal keys, one that is missing, and texts beyond ASCII.
const char* const numberTexts[] = {"b2", "B10", "a1", "A1", "ä3", "Ä3", "straße", "STRASSE", "", nullptr, "b10", "z9", "Z9", "Σ1", "σ1"};
const char* const noteTexts[] = {"x", "hidden", nullptr, "y", "hidden", "x", nullptr};

// The same sequence on every machine.
class StepSequence {
public:
    unsigned next(unsigned bound)
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>((state_ >> 33) % bound);
    }

private:
    uint64_t state_ = 38;
};

class DisplayGroupOrderTest : public ::testing::TestWithParam<OrderCase> {
protected:
    void SetUp() override
    {
        Array::Elements orderings;
        for (const auto& [key, ascending] : GetParam().orderings)
            orderings.push_back(SRSortOrdering::sortOrderingWithKey(*text(key), ascending));
        sortOrderings = Array::withElements(std::move(orderings));
        if (GetParam().qualified)
            qualifier = OVKeyValueQualifier::qualifierWithKey(*text("note"), Selector("isNotEqualTo:"), text("hidden"));
        for (int index = 0; index < 12; ++index)
            arrived.push_back(newInvoice());
        group = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Test_Invoice"), fixture.context.get());
        group->setSortOrderings(sortOrderings.get());
        group->setQualifier(qualifier.get());
        group->fetch();
        // They came after the fixture's own five, in the order the context holds them.
        arrived.clear();
        for (const auto& object : fixture.context->registeredObjects())
            if (auto* invoice = static_cast<OVObject*>(object.get()); invoice->entity()->name()->isEqualToASCII("Test_Invoice"))
                arrived.push_back(invoice);
    }

    Ref<OVObject> newInvoice()
    {
        const char* number = numberTexts[created % std::size(numberTexts)];
        const char* note = noteTexts[created % std::size(noteTexts)];
        ++created;
        auto invoice = fixture.insert("Test_Invoice");
        if (number)
            invoice->takeValueForKey(text(number).get(), text("number").get());
        if (note)
            invoice->takeValueForKey(text(note).get(), text("note").get());
        return invoice;
    }

    Ref<Array> arrivedObjects() const
    {
        Array::Elements elements(arrived.begin(), arrived.end());
        return Array::withElements(std::move(elements));
    }

    void forget(OVObject* object) { std::erase_if(arrived, [object](const Ref<OVObject>& each) { return each.get() == object; }); }

    // A member picked by the sequence.
    OVObject* pick(StepSequence& steps) { return arrived[steps.next(static_cast<unsigned>(arrived.size()))].get(); }

    // The objects as sorting them anew gives them, and those of them displayed.
    void expectTheOrderOfAFullSort(const std::string& step) const
    {
        auto sorted = sortedArrayUsingSortOrderings(*arrivedObjects(), sortOrderings.get());
        EXPECT_EQ(group->objectArray().elements(), sorted->elements()) << step;
        Array::Elements shown;
        for (const auto& object : *sorted)
            if (!qualifier || qualifier->evaluateWithObject(object.get()))
                shown.push_back(object);
        EXPECT_EQ(group->displayedObjects().elements(), shown) << step << ": "
            << ::testing::PrintToString(DisplayGroupFixture::valuesOf(group->displayedObjects(), "number"));
    }

    DisplayGroupFixture fixture;
    Ref<Array> sortOrderings;
    Ref<OVQualifier> qualifier;
    Ref<OVDisplayGroup> group;
    // The group's objects in the order they came.
    std::vector<Ref<OVObject>> arrived;
    size_t created = 0;
};

TEST_P(DisplayGroupOrderTest, InsertsAndDeletesKeepTheOrderOfAFullSort)
{
    expectTheOrderOfAFullSort("fetched");
    StepSequence steps;
    for (int round = 0; round < 60; ++round) {
        const unsigned kind = steps.next(5);
        if (kind == 0) {
            // Another client's new rows, as a change ticket inserts them.
            auto batch = MutableArray::array();
            for (unsigned count = 1 + steps.next(4); count > 0; --count) {
                auto invoice = newInvoice();
                batch->addObject(invoice.get());
                arrived.push_back(invoice);
            }
            group->insertObjects(*batch, false);
        } else if (kind == 1 && !arrived.empty()) {
            // A change ticket's deletions, by primary key.
            auto keys = MutableArray::array();
            for (unsigned count = 1 + steps.next(3); count > 0 && !arrived.empty(); --count) {
                auto* gone = pick(steps);
                keys->addObject(gone->primaryKey().get());
                forget(gone);
            }
            group->handleCreatedPrimKeysDic(Dictionary::withEntries({{"deleted"_s, keys}}).get());
        } else if (kind == 2 && !arrived.empty()) {
            // A deletion the context reports.
            Ref<OVObject> gone(pick(steps));
            forget(gone.get());
            fixture.context->deleteObjectForce(*gone, true);
        } else if (kind == 3 && group->numberOfDisplayedObjects() > 0) {
            const auto index = steps.next(static_cast<unsigned>(group->numberOfDisplayedObjects()));
            forget(static_cast<OVObject*>(group->displayedObjectAtIndex(index)));
            group->deleteDisplayedObjectAtIndex(index, true);
        } else {
            // A user's insertion at the top: a sorted group places it by its key.
            auto invoice = newInvoice();
            arrived.push_back(invoice);
            group->insertObject(*invoice, 0, true);
        }
        expectTheOrderOfAFullSort("round " + std::to_string(round) + ", change " + std::to_string(kind));
        if (HasFailure())
            return;
    }
}

// Deletions the context reports one by one leave the lists and the selection as they leave a
// group that is read after each of them, however many come before the next read.
TEST_P(DisplayGroupOrderTest, ARunOfReportedDeletionsEndsAsDeletionsReadOneByOne)
{
    auto readEachTime = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Test_Invoice"), fixture.context.get());
    readEachTime->setSortOrderings(sortOrderings.get());
    readEachTime->setQualifier(qualifier.get());
    readEachTime->fetch();
    for (int index = 0; index < 30; ++index) {
        auto invoice = newInvoice();
        arrived.push_back(invoice);
        group->insertObject(*invoice, 0, true);
        readEachTime->insertObject(*invoice, 0, true);
    }
    StepSequence steps;
    for (int run = 0; run < 12 && !arrived.empty(); ++run) {
        if (const auto shown = group->numberOfDisplayedObjects(); shown > 0) {
            const auto selected = static_cast<int64_t>(steps.next(static_cast<unsigned>(shown)));
            group->selectObjectAtIndex(selected);
            readEachTime->selectObjectAtIndex(selected);
        }
        for (unsigned count = 1 + steps.next(5); count > 0 && !arrived.empty(); --count) {
            Ref<OVObject> gone(pick(steps));
            forget(gone.get());
            fixture.context->deleteObjectForce(*gone, true);
            readEachTime->displayedObjects();
            EXPECT_EQ(group->numberOfDisplayedObjects(), readEachTime->numberOfDisplayedObjects());
            EXPECT_EQ(group->selectedIndex(), readEachTime->selectedIndex());
        }
        const std::string step = "run " + std::to_string(run);
        EXPECT_EQ(group->selectionIndexes()->elements().size(), readEachTime->selectionIndexes()->elements().size()) << step;
        EXPECT_EQ(group->selectedObject(), readEachTime->selectedObject()) << step;
        EXPECT_EQ(group->displayedObjects().elements(), readEachTime->displayedObjects().elements()) << step;
        expectTheOrderOfAFullSort(step);
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Orderings, DisplayGroupOrderTest,
    ::testing::Values(OrderCase {"ByNumber", {{"number", true}}, false}, OrderCase {"ByNumberDescending", {{"number", false}}, false},
        OrderCase {"ByNoteThenNumber", {{"note", true}, {"number", false}}, false},
        OrderCase {"QualifiedByNumber", {{"number", true}}, true}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// The group sorts anew when it knows that values changed: an edit through the group or another
// client's updated row places the object by its new value at the next insertion. A change the
// group does not see leaves the object where it is, and a deletion never sorts.
TEST(DisplayGroupChangedValues, ObjectsMoveOnlyWhenTheGroupKnowsOfTheChange)
{
    struct Case {
        const char* name;
        void (*change)(OVDisplayGroup& group, OVObject& invoice);
        bool thenInsert;
        GroupValues displayed;
    };
    const Case cases[] = {
        {"edited through the group",
            [](OVDisplayGroup& group, OVObject& invoice) {
                group.selectObject(&invoice);
                group.setSelectedObjectValue(text("C9").get(), *text("number"));
            },
            true, {"A2", "B1", "B2", "B3", "B5", "C9"}},
        {"another client's updated row",
            [](OVDisplayGroup& group, OVObject& invoice) {
                group.handleUpdatedDics(*Array::withObjects(
                    {Dictionary::withEntries({{"txobjectId"_s, invoice.primaryKey()}, {"number"_s, text("C9")}})}));
            },
            true, {"A2", "B1", "B2", "B3", "B5", "C9"}},
        {"changed unseen, then a deletion",
            [](OVDisplayGroup&, OVObject& invoice) { invoice.takeValueForKey(text("C9").get(), text("number").get()); }, false,
            {"C9", "A2", "B1", "B3"}},
    };
    for (const auto& each : cases) {
        DisplayGroupFixture fixture;
        auto group = fixture.fetchedGroup("Test_Invoice", "number");
        each.change(*group, *fixture.invoices["A1"]);
        if (each.thenInsert) {
            group->insertObjects(*Array::withObjects({fixture.insert("Test_Invoice", {{"number", text("B5")}})}), false);
        } else {
            group->handleCreatedPrimKeysDic(
                Dictionary::withEntries({{"deleted"_s, Array::withObjects({fixture.invoices["B2"]->primaryKey()})}}).get());
        }
        EXPECT_EQ(DisplayGroupFixture::valuesOf(group->displayedObjects(), "number"), each.displayed) << each.name;
    }
}

// A group takes its members' keys at the first lookup by key (a change ticket's deletions look
// them up). Whatever joined and left before and between lookups, keyed or not yet, the deletions
// take out exactly the members of their keys.
TEST(DisplayGroupKeys, TicketDeletionsFindTheMembersWhateverCameAndWentBefore)
{
    DisplayGroupFixture fixture;
    auto group = fixture.fetchedGroup("Test_Invoice", "number");
    std::vector<Ref<OVObject>> members;
    for (const auto& [number, invoice] : fixture.invoices)
        members.push_back(invoice);
    auto deleteByTicket = [&group](const std::vector<Ref<OVObject>>& objects) {
        auto keys = MutableArray::array();
        for (const auto& object : objects)
            keys->addObject(object->primaryKey().get());
        group->handleCreatedPrimKeysDic(Dictionary::withEntries({{"deleted"_s, keys}}).get());
    };
    int lastKey = 100000;
    auto giveKeys = [&members, &lastKey] {
        for (const auto& member : members)
            if (!member->primaryKey())
                member->takeValueForKey(Number::numberWithInt(++lastKey).get(), text("txobjectId").get());
    };
    StepSequence steps;
    for (int round = 1; round <= 300; ++round) {
        auto invoice = fixture.insert("Test_Invoice", {{"number", text(("N" + std::to_string(round)).c_str())}});
        // Every fourth joins without a key, as a row not yet saved, and gets one later.
        if (round % 4 == 0)
            invoice->takeValueForKey(nullptr, text("txobjectId").get());
        group->insertObject(*invoice, 0, true);
        members.push_back(invoice);
        if (steps.next(4) > 0) {
            const auto place = steps.next(static_cast<unsigned>(members.size()));
            fixture.context->deleteObjectForce(*members[place], true);
            members.erase(members.begin() + place);
        }
        if (round % 25 == 0)
            giveKeys();
        if (round == 210) {
            // Members without a key yet are asked again at the next lookup.
            auto keyed = std::find_if(members.begin(), members.end(), [](const auto& member) { return member->primaryKey(); });
            ASSERT_NE(keyed, members.end());
            ASSERT_NE(std::find_if(members.begin(), members.end(), [](const auto& member) { return !member->primaryKey(); }), members.end());
            deleteByTicket({*keyed});
            members.erase(keyed);
            EXPECT_EQ(group->objectArray().count(), members.size());
        }
    }
    giveKeys();
    std::vector<Ref<OVObject>> deleted;
    std::vector<Ref<OVObject>> kept;
    for (size_t index = 0; index < members.size(); ++index)
        (index % 2 ? deleted : kept).push_back(members[index]);
    deleteByTicket(deleted);
    std::set<const Object*> remaining;
    for (const auto& object : group->objectArray())
        remaining.insert(object.get());
    std::set<const Object*> expected;
    for (const auto& object : kept)
        expected.insert(object.get());
    EXPECT_EQ(remaining, expected);
    EXPECT_EQ(group->objectArray().count(), kept.size());
    deleteByTicket(kept);
    EXPECT_EQ(group->objectArray().count(), 0u);
}

} // namespace
