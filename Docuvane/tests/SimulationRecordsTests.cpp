// The compact result records of a simulation run: every record reads back as the dictionary the
// run's state would have given, value for value and of the same kind, across changes of keys,
// kinds and shared objects; times, value ranges and the numbers a plot draws (record by record or
// key by key) are read without making dictionaries.
#include "Docuvane/Documents/SDMDifferentialSimulationRun.h"
#include "Docuvane/Documents/SDMSimulationRecords.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

Ref<Object> decimal(const char* text) { return DecimalNumber::decimalNumberWithString(*String::withUTF8(text)); }

// Same keys in the same order, each value of the same class and C type and equal (decimals by
// their digits).
void expectSameRecord(const Dictionary& record, const Dictionary& expected, size_t index)
{
    ASSERT_EQ(record.count(), expected.count()) << index;
    for (size_t position = 0; position < expected.count(); ++position) {
        const auto& [key, value] = expected.entries()[position];
        const auto& [readKey, readValue] = record.entries()[position];
        EXPECT_TRUE(readKey->isEqual(key.get())) << index << " " << as<String>(key.get())->utf8();
        EXPECT_EQ(&readValue->objectClass(), &value->objectClass()) << index << " " << as<String>(key.get())->utf8();
        EXPECT_TRUE(readValue->isEqual(value.get())) << index << " " << as<String>(key.get())->utf8();
        auto* number = as<Number>(value.get());
        auto* readNumber = as<Number>(readValue.get());
        if (number && readNumber) {
            EXPECT_EQ(readNumber->objCType(), number->objCType()) << index;
            EXPECT_EQ(readNumber->stringValue()->utf8(), number->stringValue()->utf8()) << index;
        }
    }
}

} // namespace

// States as a run holds them: a coefficient left out, the width shared over steps and then
// halved, the time made from its base, the counter first an int then a long, a start value as a
// decimal then doubles, an auxiliary value appearing at the third step as decimals, and values of
// other kinds (a truth value, a text).
TEST(SimulationRecords, ARecordReadsBackAsTheStateItWasTaken)
{
    const int exponent = -3;
    auto excluded = Dictionary::withEntries({{"k"_s, decimal("2.5")}});
    const Ref<Object> widths[] = {decimal("0.0001"), decimal("0.00005")};
    SDMSimulationRecords records;
    std::vector<Ref<Dictionary>> expected;
    std::vector<float> times;
    for (int step = 0; step < 8; ++step) {
        const float timeBase = static_cast<float>(step) * 0.1f;
        Ref<Object> time = numberForBase(timeBase, exponent);
        auto state = MutableDictionary::dictionary();
        state->setObjectForKey(excluded->objectForKey("k"), "k");
        state->setObjectForKey(widths[step < 5 ? 0 : 1].get(), "dt");
        state->setObjectForKey(time.get(), "t");
        state->setObjectForKey(step == 0 ? Number::numberWithInt(0).get() : Number::numberWithLongLong(step).get(), "counter");
        state->setObjectForKey(step == 0 ? decimal("1.5").get() : Number::numberWithDouble(1.5 * std::pow(1.1, step) - 3).get(), "X");
        if (step >= 2)
            state->setObjectForKey(DecimalNumber::decimalWithDouble(step * 0.7).get(), "Y");
        if (step >= 6) {
            state->setObjectForKey(Number::numberWithBool(true).get(), "flag");
            state->setObjectForKey("note"_s.get(), "note");
        }
        records.append(*state, *excluded, time.get(), timeBase, exponent);
        auto kept = MutableDictionary::withDictionary(*state);
        kept->removeObjectForKey(*"k"_s);
        expected.emplace_back(kept);
        times.push_back(timeBase);
    }
    ASSERT_EQ(records.count(), expected.size());
    for (size_t index = 0; index < expected.size(); ++index) {
        expectSameRecord(*records.recordAt(index), *expected[index], index);
        EXPECT_EQ(records.timeAt(index), numberForBase(times[index], exponent)->doubleValue()) << index;
    }
    Ref<Array> some = records.records(2, 5);
    ASSERT_EQ(some->count(), 3u);
    expectSameRecord(*as<Dictionary>(some->objectAtIndex(0)), *expected[2], 2);
    EXPECT_EQ(records.records(6, 100)->count(), 2u);

    // The numbers of the records read where they are kept, beside the dictionaries' numbers:
    // not-a-number where a record has none (a key it lacks, a text, a key left out).
    const std::vector<Ref<String>> keys {"t"_s, "X"_s, "Y"_s, "dt"_s, "counter"_s, "flag"_s, "note"_s, "k"_s};
    std::vector<const String*> keyPointers;
    for (const Ref<String>& key : keys)
        keyPointers.push_back(key.get());
    size_t visited = 2;
    records.visitNumbers(2, 100, keyPointers, [&](const double* numbers) {
        for (size_t key = 0; key < keys.size(); ++key) {
            auto* number = as<Number>(expected[visited]->objectForKey(*keys[key]));
            const double wanted = number ? number->doubleValue() : NAN;
            EXPECT_TRUE(numbers[key] == wanted || (std::isnan(numbers[key]) && std::isnan(wanted))) << visited << " " << keys[key]->utf8();
        }
        ++visited;
    });
    EXPECT_EQ(visited, 8u);

    // Ranges read straight from the records, beside the values of the dictionaries.
    const auto rangeOfDictionaries = [&](const char* key, size_t from, size_t to) {
        std::optional<std::pair<double, double>> range;
        for (size_t index = from; index < to; ++index) {
            if (auto* number = as<Number>(expected[index]->objectForKey(key))) {
                const double value = number->doubleValue();
                range = range ? std::pair {std::min(range->first, value), std::max(range->second, value)} : std::pair {value, value};
            }
        }
        return range;
    };
    for (const char* key : {"X", "Y", "dt", "counter", "t", "flag", "k"}) {
        for (const auto& [from, to] : {std::pair<size_t, size_t> {0, 8}, {1, 4}, {3, 7}, {7, 8}, {4, 4}})
            EXPECT_EQ(records.rangeOf(*String::withUTF8(key), from, to), rangeOfDictionaries(key, from, to)) << key << " " << from << "…" << to;
    }

    // All keys in one pass: the same ranges; the numbers appended key by key after what a column held.
    for (const auto& [from, to] : {std::pair<size_t, size_t> {0, 8}, {1, 4}, {3, 7}, {4, 4}}) {
        const SDMSimulationRecords::Ranges ranges = records.rangesOf(keyPointers, from, to);
        ASSERT_EQ(ranges.size(), keys.size());
        for (size_t key = 0; key < keys.size(); ++key)
            EXPECT_EQ(ranges[key], rangeOfDictionaries(keys[key]->utf8().c_str(), from, to)) << keys[key]->utf8() << " " << from << "…" << to;
    }
    std::vector<std::vector<double>> columns(keys.size(), std::vector<double> {-7.0});
    std::vector<std::vector<double>*> columnPointers;
    for (std::vector<double>& column : columns)
        columnPointers.push_back(&column);
    records.appendNumbers(2, 100, keyPointers, columnPointers);
    for (size_t key = 0; key < keys.size(); ++key) {
        ASSERT_EQ(columns[key].size(), 7u) << keys[key]->utf8();
        EXPECT_EQ(columns[key][0], -7.0);
        for (size_t index = 2; index < 8; ++index) {
            auto* number = as<Number>(expected[index]->objectForKey(*keys[key]));
            const double wanted = number ? number->doubleValue() : NAN;
            const double read = columns[key][index - 1];
            EXPECT_TRUE(read == wanted || (std::isnan(read) && std::isnan(wanted))) << index << " " << keys[key]->utf8();
        }
    }
}

// Values that are no finite number stay out of a range; a state without "t" has no time.
TEST(SimulationRecords, RangesSkipValuesThatAreNoFiniteNumber)
{
    SDMSimulationRecords records;
    auto excluded = Dictionary::dictionary();
    for (double value : {2.0, double(NAN), double(INFINITY), -1.0})
        records.append(*Dictionary::withEntries({{"X"_s, Number::numberWithDouble(value)}}), *excluded, nullptr, 0, 0);
    EXPECT_EQ(records.rangeOf(*"X"_s, 0, 4), std::optional(std::pair {-1.0, 2.0}));
    EXPECT_EQ(records.rangeOf(*"X"_s, 1, 3), std::nullopt);
    EXPECT_EQ(records.timeAt(0), std::nullopt);
}
