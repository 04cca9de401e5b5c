#include "Platform/Core/Collections/DictionaryKeys.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ObjectBlock.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Counts its destruction, so that a test sees when each object of a block goes.
class ObjectBlockTestPart : public Object {
    OBJECT_CLASS(ObjectBlockTestPart)
public:
    ObjectBlockTestPart(int number, std::vector<int>* destroyed) : number_(number), destroyed_(destroyed) {}
    ~ObjectBlockTestPart() override { destroyed_->push_back(number_); }
    int number() const { return number_; }

    static Ref<ObjectBlockTestPart> makeIn(ObjectBlock& block, int number, std::vector<int>* destroyed)
    {
        void* room = block.roomFor<ObjectBlockTestPart>();
        return room ? block.adopt(new (room) ObjectBlockTestPart(number, destroyed)) : nullptr;
    }

private:
    int number_;
    std::vector<int>* destroyed_;
};

} // namespace

DEFINE_CLASS(ObjectBlockTestPart, Object);

// Whatever the order in which the maker and the references let go (objects dropped while the
// block is still being filled among them), each object goes exactly when its last reference does
// and the others stay whole; the block goes with the last of them (the sanitized build reports a
// block freed early, twice or never).
TEST(ObjectBlock, EachObjectLivesAsLongAsItsReferences)
{
    constexpr int Maker = 0;
    std::array<int, 4> order {Maker, 1, 2, 3};
    do {
        std::vector<int> destroyed;
        std::optional<ObjectBlock> block(std::in_place, 4 * ObjectBlock::bytesFor<ObjectBlockTestPart>());
        std::array<Ref<ObjectBlockTestPart>, 4> parts;
        for (int number = 1; number <= 3; ++number)
            parts[static_cast<size_t>(number)] = ObjectBlockTestPart::makeIn(*block, number, &destroyed);
        ASSERT_TRUE(parts[1] && parts[2] && parts[3]);
        WeakRef<ObjectBlockTestPart> watched(parts[2]);
        Ref<ObjectBlockTestPart> secondHolder = parts[2];
        std::vector<int> expected;
        for (int step : order) {
            if (step == Maker) {
                block.reset();
            } else {
                parts[static_cast<size_t>(step)] = nullptr;
                if (step == 2)
                    secondHolder = nullptr;
                expected.push_back(step);
            }
            EXPECT_EQ(destroyed, expected) << "after step " << step;
            EXPECT_EQ(static_cast<bool>(watched), std::find(expected.begin(), expected.end(), 2) == expected.end());
            for (int number = 1; number <= 3; ++number) {
                if (parts[static_cast<size_t>(number)]) {
                    EXPECT_EQ(parts[static_cast<size_t>(number)]->number(), number);
                }
            }
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

// A row in a block lets go of its values at once: those of its own block, of another block and
// of the heap go when it goes, unless held elsewhere; a value kept stays whole and its block stays
// until it goes too.
TEST(ObjectBlock, ARowLetsGoOfItsValuesExceptThoseHeldElsewhere)
{
    DictionaryKeys keys({"a"_s, "b"_s, "c"_s, "d"_s, "e"_s});
    for (int kept = 1; kept <= 5; ++kept) {
        std::vector<int> destroyed;
        Ref<ObjectBlockTestPart> keptPart;
        {
            ObjectBlock other(ObjectBlock::bytesFor<ObjectBlockTestPart>());
            ObjectBlock own(3 * ObjectBlock::bytesFor<ObjectBlockTestPart>() + keys.bytesInBlock());
            std::vector<Ref<Object>> values {ObjectBlockTestPart::makeIn(own, 1, &destroyed), ObjectBlockTestPart::makeIn(own, 2, &destroyed),
                ObjectBlockTestPart::makeIn(other, 3, &destroyed), make<ObjectBlockTestPart>(4, &destroyed), ObjectBlockTestPart::makeIn(own, 5, &destroyed)};
            keptPart = Ref<ObjectBlockTestPart>(static_cast<ObjectBlockTestPart*>(values[static_cast<size_t>(kept - 1)].get()));
            auto row = keys.dictionaryWithValues(values, &own);
            EXPECT_EQ(own.freeBytes(), 0u) << "the row lies in its values' block";
        }
        std::vector<int> expected {1, 2, 3, 4, 5};
        expected.erase(expected.begin() + kept - 1);
        std::sort(destroyed.begin(), destroyed.end());
        EXPECT_EQ(destroyed, expected) << "kept " << kept;
        EXPECT_EQ(keptPart->number(), kept);
        keptPart = nullptr;
        EXPECT_EQ(destroyed.size(), 5u);
    }
}

// A block sized by bytesFor holds the value; once full, the same factories make equal values on
// the heap.
TEST(ObjectBlock, ValuesMadeWhenTheBlockIsFullComeFromTheHeap)
{
    DictionaryKeys keys({"a"_s, "b"_s});
    struct Case {
        const char* what;
        size_t bytes;
        std::function<Ref<Object>(ObjectBlock&)> inBlock;
        Ref<Object> expected;
    };
    const Case cases[] = {
        {"int", ObjectBlock::bytesFor<Number>(), [](ObjectBlock& block) { return Ref<Object>(Number::numberWithInt(-7, &block)); },
            Number::numberWithInt(-7)},
        {"long long", ObjectBlock::bytesFor<Number>(),
            [](ObjectBlock& block) { return Ref<Object>(Number::numberWithLongLong(1LL << 40, &block)); }, Number::numberWithLongLong(1LL << 40)},
        {"double", ObjectBlock::bytesFor<Number>(), [](ObjectBlock& block) { return Ref<Object>(Number::numberWithDouble(2.5, &block)); },
            Number::numberWithDouble(2.5)},
        {"text", ObjectBlock::bytesFor<String>(),
            [](ObjectBlock& block) { return Ref<Object>(String::withCharacters(u"longer than any inline text", &block)); },
            "longer than any inline text"_s},
        {"date", ObjectBlock::bytesFor<Date>(), [](ObjectBlock& block) { return Ref<Object>(Date::dateWithTimeIntervalSince1970(86400, &block)); },
            Date::dateWithTimeIntervalSince1970(86400)},
        {"decimal", ObjectBlock::bytesFor<DecimalNumber>(),
            [](ObjectBlock& block) { return Ref<Object>(DecimalNumber::decimalNumberWithMantissa(12345, -2, true, &block)); },
            DecimalNumber::decimalNumberWithString(*"-123.45"_s)},
        {"dictionary", keys.bytesInBlock(),
            [&keys](ObjectBlock& block) {
                std::vector<Ref<Object>> values {"x"_s, Number::numberWithInt(1)};
                return Ref<Object>(keys.dictionaryWithValues(values, &block));
            },
            Dictionary::withEntries({{"a"_s, "x"_s}, {"b"_s, Number::numberWithInt(1)}})},
    };
    for (const auto& [what, bytes, inBlock, expected] : cases) {
        std::vector<Ref<Object>> made;
        {
            ObjectBlock block(bytes);
            made.push_back(inBlock(block));
            EXPECT_LT(block.freeBytes(), bytes) << what << ": made in the block";
            const size_t left = block.freeBytes();
            made.push_back(inBlock(block));
            EXPECT_EQ(block.freeBytes(), left) << what << ": made on the heap";
        }
        for (const auto& value : made) {
            EXPECT_EQ(value->objectClass().name(), expected->objectClass().name()) << what;
            EXPECT_TRUE(isEqual(value, expected)) << what << ": " << value->description()->utf8();
            EXPECT_EQ(value->hash(), expected->hash()) << what;
        }
    }
}

// The objects of each block are let go on several threads at once: each block is freed once,
// after its last object (the sanitized build reports anything else), and every object counts as
// gone.
TEST(ObjectBlock, ObjectsLetGoOnManyThreadsFreeTheirBlockOnce)
{
    constexpr int Blocks = 200;
    constexpr int PerBlock = 16;
    constexpr int Threads = 4;
    const long liveBefore = Number::staticClass().liveCount();
    std::vector<std::vector<Ref<Number>>> byThread(Threads);
    for (int index = 0; index < Blocks; ++index) {
        ObjectBlock block(PerBlock * ObjectBlock::bytesFor<Number>());
        for (int number = 0; number < PerBlock; ++number)
            byThread[static_cast<size_t>(number % Threads)].push_back(Number::numberWithInt(index * PerBlock + number + 1000, &block));
    }
    std::vector<std::thread> threads;
    std::vector<long long> sums(Threads);
    for (int thread = 0; thread < Threads; ++thread)
        threads.emplace_back([&numbers = byThread[static_cast<size_t>(thread)], &sum = sums[static_cast<size_t>(thread)]] {
            for (auto& number : numbers) {
                sum += number->longLongValue();
                number = nullptr;
            }
        });
    for (auto& thread : threads)
        thread.join();
    long long total = 0;
    for (long long sum : sums)
        total += sum;
    const long long count = Blocks * PerBlock;
    EXPECT_EQ(total, count * 1000 + count * (count - 1) / 2);
    EXPECT_EQ(Number::staticClass().liveCount(), liveBefore);
}
