/*
 * Exercises Dictionary, its mutable form and DictionaryKeys, which lets many dictionaries share
 * one list of keys. The main concern is that insertion order, lookup and count stay in step while
 * entries are added, replaced and removed, both in small dictionaries that are searched entry by
 * entry and in larger ones that use an index. Most tests change a dictionary, then compare its
 * joined keys and values and look each key up again. The shared-key tests repeat this for several
 * key counts and hold the rows against plain dictionaries of the same entries.
 */
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Collections/DictionaryKeys.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Joins the keys in entry order, so one string comparison checks both which keys there are and
// where they stand.
std::string keysInOrder(const Dictionary& dictionary)
{
    return dictionary.allKeys()->componentsJoinedByString(*","_s)->utf8();
}

std::string valuesInOrder(const Dictionary& dictionary)
{
    return dictionary.allValues()->componentsJoinedByString(*","_s)->utf8();
}

// Every key must still find its own value through the index.
void expectIndexConsistent(const Dictionary& dictionary)
{
    // Compares pointers, not equality: the lookup must return the very object stored in the entry,
    // so an index that points to a neighbour with an equal value is caught as well.
    for (const auto& [key, value] : dictionary)
        EXPECT_EQ(dictionary.objectForKey(*key), value.get()) << key->description()->utf8();
}

// A key whose hash its test chooses: many keys of one hash make long runs of taken slots.
class DictionaryTestKey : public Object {
    OBJECT_CLASS(DictionaryTestKey)
public:
    DictionaryTestKey() = default;
    DictionaryTestKey(int value, size_t hash) : value_(value), hash_(hash) {}
    // Looks at the value alone and ignores the hash, so a test must give keys of equal value the
    // same hash, or lookups could miss them.
    bool isEqual(const Object* other) const override
    {
        const auto* key = as<const DictionaryTestKey>(other);
        return key && key->value_ == value_;
    }
    size_t hash() const override { return hash_; }
    int value() const { return value_; }

private:
    int value_ = 0;
    size_t hash_ = 0;
};

} // namespace

DEFINE_CLASS(DictionaryTestKey, Object);

TEST(Dictionary, KeepsInsertionOrderThroughReplaceAndRemove)
{
    auto dictionary = MutableDictionary::dictionary();
    for (const char* key : {"c", "a", "d", "b", "e"})
        dictionary->setObjectForKey(String::withUTF8(std::string(key) + "1").get(), key);
    EXPECT_EQ(keysInOrder(*dictionary), "c,a,d,b,e");

    // Replacing the value of a present key leaves the key at its place; only the value changes.
    dictionary->setObjectForKey("d2"_s.get(), "d");
    EXPECT_EQ(keysInOrder(*dictionary), "c,a,d,b,e");
    EXPECT_EQ(valuesInOrder(*dictionary), "c1,a1,d2,b1,e1");

    dictionary->removeObjectForKey(*"c"_s);
    dictionary->removeObjectForKey(*"b"_s);
    // Removing an absent key does nothing and raises nothing.
    dictionary->removeObjectForKey(*"missing"_s);
    EXPECT_EQ(keysInOrder(*dictionary), "a,d,e");
    expectIndexConsistent(*dictionary);

    // "c" was removed above, so it comes back as a new key at the end, while "a" is still there
    // and is replaced in place.
    dictionary->setObjectForKey("c3"_s.get(), "c");
    dictionary->setObjectForKey("a2"_s.get(), "a");
    EXPECT_EQ(keysInOrder(*dictionary), "a,d,e,c");
    EXPECT_EQ(valuesInOrder(*dictionary), "a2,d2,e1,c3");
    expectIndexConsistent(*dictionary);
    EXPECT_EQ(dictionary->objectForKey("b"), nullptr);
}

TEST(Dictionary, IndexStaysConsistentAfterManyRemovals)
{
    auto dictionary = MutableDictionary::dictionary();
    for (int index = 0; index < 200; ++index)
        dictionary->setObjectForKey(Number::numberWithInt(index).get(), *Number::numberWithInt(index));
    // Removes 0, 3, ... 198, which are 67 keys, and leaves 133. The gaps are spread over the whole
    // list, so nearly every remaining entry changes its position and the index has to follow.
    for (int index = 0; index < 200; index += 3)
        dictionary->removeObjectForKey(*Number::numberWithInt(index));
    EXPECT_EQ(dictionary->count(), 133u);
    expectIndexConsistent(*dictionary);
    EXPECT_EQ(dictionary->objectForKey(*Number::numberWithInt(3)), nullptr);
    // 199 is not a multiple of 3, so the last key survives and must still be found at its new
    // position.
    EXPECT_TRUE(isEqual(dictionary->objectForKey(*Number::numberWithInt(199)), Number::numberWithInt(199).get()));
}

// Keys of few distinct hashes, added, replaced and removed at random: the dictionary answers as a
// plain list of pairs would, and a copy taken on the way keeps what it had.
TEST(Dictionary, AnswersAsAPlainListWhenHashesCollide)
{
    // With 1 all keys collide, with 3 they form three groups, and with 1000 each of the 60 key
    // values has a hash of its own.
    for (const size_t hashes : {size_t(1), size_t(3), size_t(1000)}) {
        SCOPED_TRACE(hashes);
        // Seeded from the hash count, so a failing step comes up again in every run.
        std::mt19937 random(static_cast<unsigned>(hashes));
        // Makes a new object on each call, so a key can only be found through hash and isEqual,
        // never because it is the same object.
        const auto key = [hashes](int value) { return make<DictionaryTestKey>(value, static_cast<size_t>(value) % hashes); };
        auto dictionary = MutableDictionary::dictionary();
        // The reference model: pairs of key value and step in insertion order, searched from the
        // front, with the same rules for replacing and erasing that the dictionary must follow.
        std::vector<std::pair<int, int>> list;
        Ref<Dictionary> copy;
        std::vector<std::pair<int, int>> listOfCopy;
        for (int step = 0; step < 3000; ++step) {
            const int value = static_cast<int>(random() % 60);
            const auto listed = std::find_if(list.begin(), list.end(), [value](const auto& pair) { return pair.first == value; });
            // Mostly growing, then mostly shrinking, so the dictionary crosses the size where its
            // index starts and empties again.
            if ((step / 500) % 2 == 0 ? random() % 4 != 0 : random() % 4 == 0) {
                // The step number serves as the value, so a lookup that returns an older write of
                // the same key is noticed.
                dictionary->setObjectForKey(Number::numberWithInt(step).get(), *key(value));
                if (listed == list.end())
                    list.emplace_back(value, step);
                else
                    listed->second = step;
            } else {
                dictionary->removeObjectForKey(*key(value));
                if (listed != list.end())
                    list.erase(listed);
            }
            ASSERT_EQ(dictionary->count(), list.size()) << "step " << step;
            // Compares position by position, which checks the order and the replaced values as
            // well as the membership.
            for (size_t position = 0; position < list.size(); ++position) {
                const auto& [listedKey, listedValue] = dictionary->entries()[position];
                ASSERT_EQ(static_cast<DictionaryTestKey*>(listedKey.get())->value(), list[position].first) << "step " << step;
                ASSERT_EQ(static_cast<Number*>(listedValue.get())->intValue(), list[position].second) << "step " << step;
            }
            // Asks for all 60 possible keys, present or not: with colliding hashes a removal may
            // cut a run of slots and hide a later key, and a removed key must not be found again.
            for (int probe = 0; probe < 60; ++probe) {
                const auto found = std::find_if(list.begin(), list.end(), [probe](const auto& pair) { return pair.first == probe; });
                auto* answer = as<Number>(dictionary->objectForKey(*key(probe)));
                ASSERT_EQ(answer != nullptr, found != list.end()) << "step " << step << " key " << probe;
                if (answer) {
                    ASSERT_EQ(answer->intValue(), found->second) << "step " << step << " key " << probe;
                }
            }
            // Step 700 falls into the first shrinking phase. The original goes through 2299 more
            // steps afterwards, and the checks below the loop show whether the copy shared
            // anything that changed.
            if (step == 700) {
                copy = as<Dictionary>(dictionary->copy());
                listOfCopy = list;
            }
        }
        ASSERT_EQ(copy->count(), listOfCopy.size());
        for (const auto& [value, step] : listOfCopy)
            EXPECT_EQ(static_cast<Number*>(copy->objectForKey(*key(value)))->intValue(), step) << value;
    }
}

// Small dictionaries find keys without an index; growing past that size and shrinking back must
// keep every key, its value and the order, whether the dictionary grew one by one or was made
// with room for all.
TEST(Dictionary, KeysStayFoundAcrossTheSizeWhereTheIndexStarts)
{
    auto text = [](int index) { return String::format("key %d", index); };
    // 30 has room for all 20 keys from the start; with the other capacities the dictionary has to
    // grow on the way.
    for (size_t capacity : {0, 4, 9, 30}) {
        SCOPED_TRACE(capacity);
        auto dictionary = MutableDictionary::dictionaryWithCapacity(capacity);
        std::string expectedOrder;
        for (int index = 0; index < 20; ++index) {
            dictionary->setObjectForKey(Number::numberWithInt(index).get(), *text(index));
            // Overwrites an older key in each round. Key 9 is set again in rounds 18 and 19 and
            // ends with 190, while keys from 10 upwards keep their own index as value. The count
            // below must rise by one only, since this call adds no key.
            dictionary->setObjectForKey(Number::numberWithInt(index * 10).get(), *text(index / 2));
            expectedOrder += (index ? "," : "") + text(index)->utf8();
            EXPECT_EQ(dictionary->count(), size_t(index + 1));
            expectIndexConsistent(*dictionary);
        }
        EXPECT_EQ(keysInOrder(*dictionary), expectedOrder);
        for (int index = 19; index >= 2; --index)
            EXPECT_TRUE(dictionary->objectForKey(*text(index))) << index;
        // Removes from the front, so all later entries move up each time, and the dictionary
        // passes back below the size where the index starts.
        for (int index = 0; index < 18; ++index) {
            dictionary->removeObjectForKey(*text(index));
            EXPECT_EQ(dictionary->objectForKey(*text(index)), nullptr);
            expectIndexConsistent(*dictionary);
        }
        EXPECT_EQ(keysInOrder(*dictionary), "key 18,key 19");
        // Key 3 was removed in the loop, so it goes to the end instead of its former place.
        dictionary->setObjectForKey("again"_s.get(), *text(3));
        EXPECT_EQ(keysInOrder(*dictionary), "key 18,key 19,key 3");
        EXPECT_TRUE(isEqual(dictionary->objectForKey(*text(19)), Number::numberWithInt(19).get()));
    }
}

// A key given as UTF-8 text finds what the same key as a string finds, in a small dictionary
// (compared entry by entry) and in an indexed one, whatever the classes of its keys.
TEST(Dictionary, AKeyGivenAsTextFindsWhatTheSameKeyAsAStringFinds)
{
    // Besides keys that exist, this asks for near misses: a prefix, a longer word, another case, a
    // trailing blank and a part of a word with non-ASCII letters. "7" is asked although the
    // dictionary holds the number 7, because text and string lookup must treat that alike too.
    const std::vector<std::string> asked {"name", "editable", "", "größe", "halign", "7", "nam", "names", "Name", "grö", "größer",
        "halign ", "filler 3"};
    for (int fillers : {0, 20}) {
        SCOPED_TRACE(fillers);
        auto dictionary = MutableDictionary::dictionary();
        // The keys differ in class on purpose: plain strings, one with non-ASCII letters, a
        // mutable string, a key constant and a number.
        dictionary->setObjectForKey("a"_s.get(), *"name"_s);
        dictionary->setObjectForKey("b"_s.get(), *String::withUTF8("größe"));
        dictionary->setObjectForKey("c"_s.get(), *MutableString::withString(*"editable"_s));
        dictionary->setObjectForKey("d"_s.get(), "halign"_key);
        dictionary->setObjectForKey("e"_s.get(), *Number::numberWithInt(7));
        dictionary->setObjectForKey("f"_s.get(), *String::string());
        for (int index = 0; index < fillers; ++index)
            dictionary->setObjectForKey(Number::numberWithInt(index).get(), *String::format("filler %d", index));
        // Both ways of asking must return the same object, or both nothing. "filler 3" exists only
        // in the round with 20 fillers.
        for (const std::string& text : asked)
            EXPECT_EQ(dictionary->objectForKey(std::string_view(text)), dictionary->objectForKey(*String::withUTF8(text))) << text;
        // Agreement alone would also hold if both lookups always failed, so the values are spelled
        // out here. "e" is missing because it belongs to the number 7, which is not asked for.
        std::string found;
        for (const char* text : {"name", "größe", "editable", "halign", ""})
            found += as<String>(dictionary->objectForKey(std::string_view(text)))->utf8();
        EXPECT_EQ(found, "abcdf");
    }
}

TEST(Dictionary, EqualityIgnoresOrder)
{
    auto forward = Dictionary::withEntries({{"a"_s, "1"_s}, {"b"_s, "2"_s}});
    auto backward = MutableDictionary::dictionary();
    backward->setObjectForKey("2"_s.get(), "b");
    backward->setObjectForKey("1"_s.get(), "a");
    EXPECT_TRUE(forward->isEqual(backward.get()));
    EXPECT_TRUE(backward->isEqual(forward.get()));
    // Equal dictionaries must hash alike, so the hash may not depend on the order of the entries.
    EXPECT_EQ(forward->hash(), backward->hash());

    // Same keys and count but one different value; the second inequality below restores that value
    // and adds a key instead.
    backward->setObjectForKey("other"_s.get(), "a");
    EXPECT_FALSE(forward->isEqual(backward.get()));
    backward->setObjectForKey("1"_s.get(), "a");
    backward->setObjectForKey("3"_s.get(), "c");
    EXPECT_FALSE(forward->isEqual(backward.get()));
}

TEST(Dictionary, LaterEntriesReplaceEarlierOnesOfTheSameKey)
{
    // The repeated "a" keeps its first position and takes the last value, just as setting it twice
    // would.
    auto dictionary = Dictionary::withEntries({{"a"_s, "1"_s}, {"b"_s, "2"_s}, {"a"_s, "3"_s}});
    EXPECT_EQ(keysInOrder(*dictionary), "a,b");
    EXPECT_EQ(valuesInOrder(*dictionary), "3,2");
}

TEST(Dictionary, NilKeysAndValuesAreRefused)
{
    auto dictionary = MutableDictionary::dictionary();
    EXPECT_THROW(dictionary->setObjectForKey(nullptr, "a"), InvalidArgumentException);
    EXPECT_THROW(Dictionary::withEntries({{nullptr, "1"_s}}), InvalidArgumentException);
    EXPECT_THROW(Dictionary::withEntries({{"a"_s, nullptr}}), InvalidArgumentException);
    // The refused call must leave no half-made entry behind.
    EXPECT_EQ(dictionary->count(), 0u);
}

TEST(Dictionary, MutableStringKeysAreCopied)
{
    auto key = MutableString::withUTF8("name");
    auto dictionary = MutableDictionary::dictionary();
    dictionary->setObjectForKey("Anna"_s.get(), *key);
    // Changes only the caller's string. If the dictionary held that object itself, the stored key
    // would no longer match its hash and neither name would be found reliably.
    key->appendUTF8("changed");
    EXPECT_TRUE(isEqual(dictionary->objectForKey("name"), "Anna"_s.get()));
    EXPECT_EQ(dictionary->objectForKey("namechanged"), nullptr);
}

TEST(Dictionary, SortedKeysFollowTheirText)
{
    auto dictionary = Dictionary::withEntries(
        {{"b"_s, "1"_s}, {Number::numberWithInt(10), "2"_s}, {"B"_s, "3"_s}, {"a"_s, "4"_s}});
    // The number takes part by its text "10". The comparison is by character code, so digits come
    // before capitals and capitals before small letters.
    EXPECT_EQ(dictionary->sortedKeys()->componentsJoinedByString(*","_s)->utf8(), "10,B,a,b");
}

TEST(Dictionary, CopiesAreIndependentOfTheMutableOriginal)
{
    auto original = MutableDictionary::dictionary();
    original->setObjectForKey("1"_s.get(), "a");
    // Copying a mutable dictionary gives an immutable one, which the class name below confirms; a
    // mutable copy has to be asked for explicitly.
    Ref<Object> frozen = original->copy();
    Ref<Object> mutableCopy = original->mutableCopy();
    original->setObjectForKey("2"_s.get(), "b");
    original->removeObjectForKey(*"a"_s);
    EXPECT_EQ(frozen->objectClass().name(), "Dictionary");
    EXPECT_EQ(keysInOrder(static_cast<Dictionary&>(*frozen)), "a");
    EXPECT_EQ(keysInOrder(static_cast<Dictionary&>(*mutableCopy)), "a");
    EXPECT_EQ(keysInOrder(*original), "b");
}

TEST(Dictionary, KeyValueCodingReadsAndWritesEntries)
{
    auto dictionary = MutableDictionary::dictionary();
    dictionary->takeValueForKey("Anna"_s.get(), *"name"_s);
    dictionary->takeValueForKey("Berlin"_s.get(), *"city"_s);
    EXPECT_TRUE(isEqual(dictionary->valueForKey(*"name"_s), "Anna"_s));
    EXPECT_EQ(dictionary->valueForKey(*"missing"_s), nullptr);
    // A leading @ reads a property of the dictionary itself instead of an entry, so that such
    // names do not mix with ordinary keys.
    EXPECT_TRUE(isEqual(dictionary->valueForKey(*"@count"_s), Number::numberWithInt(2)));
    EXPECT_TRUE(isEqual(dictionary->valueForKey(*"@allKeys"_s), Array::withObjects({"name"_s, "city"_s})));

    // Through key-value coding a nil value removes the entry, whereas setObjectForKey refuses nil
    // with an exception.
    dictionary->takeValueForKey(nullptr, *"name"_s);
    EXPECT_EQ(keysInOrder(*dictionary), "city");

    Ref<Object> found = dictionary->perform(Selector("objectForKey:"), {"city"_s});
    EXPECT_TRUE(isEqual(found, "Berlin"_s));
}

TEST(Dictionary, DescriptionIsThePropertyListTextWithSortedKeys)
{
    auto dictionary = Dictionary::withEntries({{"b"_s, "two words"_s}, {"a"_s, Dictionary::dictionary()}});
    // Nested levels are indented by four spaces, an empty dictionary stays on one line, and text
    // is quoted where it needs to be, as for the blank in "two words".
    EXPECT_EQ(dictionary->description()->utf8(), "{\n    a = {};\n    b = \"two words\";\n}");
}

namespace {

// Rows as a fetch makes them: the same keys, each row with its own values.
struct SharedKeyRows : ::testing::TestWithParam<int> {
    // Builds new strings on each call, so tests that call it again look keys up by equality and
    // not by identity.
    std::vector<Ref<Object>> keys(int count) const
    {
        std::vector<Ref<Object>> result;
        for (int index = 0; index < count; ++index)
            result.push_back(String::withUTF8("key" + std::to_string(index)));
        return result;
    }
    // The value is row * 100 + index, so with at most 30 keys no two rows share a value and a
    // mix-up between rows shows at once: row 2, key 29 is 229.
    std::vector<Ref<Object>> values(int count, int row) const
    {
        std::vector<Ref<Object>> result;
        for (int index = 0; index < count; ++index)
            result.push_back(Number::numberWithInt(row * 100 + index));
        return result;
    }
};

} // namespace

// Below and above the count from which dictionaries index their keys.
INSTANTIATE_TEST_SUITE_P(KeyCounts, SharedKeyRows, ::testing::Values(1, 8, 9, 30));

TEST_P(SharedKeyRows, EqualPlainDictionariesOfTheSameEntries)
{
    const int count = GetParam();
    DictionaryKeys shared(keys(count));
    for (int row = 0; row < 3; ++row) {
        auto rowValues = values(count, row);
        auto dictionary = shared.dictionaryWithValues(rowValues);
        auto plain = MutableDictionary::dictionary();
        // Filled backwards, so equality and hash are shown not to depend on the order or on the
        // shared list.
        for (int index = count - 1; index >= 0; --index)
            plain->setObjectForKey(values(count, row)[static_cast<size_t>(index)].get(), *keys(count)[static_cast<size_t>(index)]);
        EXPECT_TRUE(dictionary->isEqual(plain.get()));
        EXPECT_TRUE(plain->isEqual(dictionary.get()));
        EXPECT_EQ(dictionary->hash(), plain->hash());
        EXPECT_EQ(dictionary->count(), static_cast<size_t>(count));
        expectIndexConsistent(*dictionary);
        EXPECT_EQ(dictionary->objectForKey("missing"), nullptr);
        // Callers cannot tell a row with shared keys from a plain dictionary by its class.
        EXPECT_EQ(dictionary->objectClass().name(), "Dictionary");
    }
}

// A mutable copy changes alone: the rows that share its keys keep theirs.
TEST_P(SharedKeyRows, MutableCopyChangesAlone)
{
    const int count = GetParam();
    DictionaryKeys shared(keys(count));
    auto firstValues = values(count, 1);
    auto secondValues = values(count, 2);
    auto first = shared.dictionaryWithValues(firstValues);
    auto second = shared.dictionaryWithValues(secondValues);
    auto copy = MutableDictionary::withDictionary(*first);
    // With a count of 1 this is key0 itself, which is then changed first and removed right after;
    // the expectations below hold for that case too.
    const auto lastKey = String::withUTF8("key" + std::to_string(count - 1));
    copy->setObjectForKey("changed"_s.get(), *lastKey);
    copy->removeObjectForKey(*"key0"_s);
    copy->setObjectForKey("new"_s.get(), "added");
    expectIndexConsistent(*copy);
    EXPECT_EQ(copy->objectForKey("key0"), nullptr);
    // One key removed and one added, so the count is the same as before.
    EXPECT_EQ(copy->count(), static_cast<size_t>(count));
    // Both rows are checked, the one that was copied and one that merely shares its keys.
    for (const auto& [row, number] : {std::pair {first, 1}, {second, 2}}) {
        EXPECT_EQ(row->count(), static_cast<size_t>(count));
        EXPECT_EQ(row->objectForKey("added"), nullptr);
        EXPECT_EQ(as<Number>(row->objectForKey(*lastKey))->intValue(), number * 100 + count - 1);
        EXPECT_EQ(as<Number>(row->objectForKey("key0"))->intValue(), number * 100);
        expectIndexConsistent(*row);
    }
}

// Every way of reading a dictionary answers for a row what it answers for a plain dictionary of
// the same entries, also after the keys' list is gone.
TEST_P(SharedKeyRows, ReadLikePlainDictionariesAfterTheirKeysAreGone)
{
    const int count = GetParam();
    auto rowValues = values(count, 7);
    // Held in an optional so that the test can destroy the key list while the row lives on; the
    // row must keep what it needs alive by itself.
    std::optional<DictionaryKeys> shared(std::in_place, keys(count));
    auto row = shared->dictionaryWithValues(rowValues);
    shared.reset();
    std::vector<Dictionary::Entry> pairs;
    for (int index = 0; index < count; ++index)
        pairs.emplace_back(keys(count)[static_cast<size_t>(index)], values(count, 7)[static_cast<size_t>(index)]);
    auto plain = Dictionary::withEntries(pairs);

    ASSERT_EQ(row->entries().size(), pairs.size());
    for (size_t index = 0; index < pairs.size(); ++index) {
        EXPECT_TRUE(isEqual(row->entries()[index].first, pairs[index].first));
        EXPECT_TRUE(isEqual(row->entries()[index].second, pairs[index].second));
    }
    // The pairs are made once and kept, so references handed out earlier stay valid while the row
    // lives.
    EXPECT_EQ(&row->entries(), &row->entries());
    EXPECT_TRUE(isEqual(row->allKeys(), plain->allKeys()));
    EXPECT_TRUE(isEqual(row->allValues(), plain->allValues()));
    EXPECT_TRUE(isEqual(row->sortedKeys(), plain->sortedKeys()));
    EXPECT_EQ(row->description()->utf8(), plain->description()->utf8());
    EXPECT_TRUE(isEqual(row->valueForKey(*"@count"_s), Number::numberWithInt(count)));
    EXPECT_TRUE(isEqual(row->valueForKey(*"key0"_s), Number::numberWithInt(700)));
    // An immutable dictionary can answer a copy with itself, since neither holder can change it.
    EXPECT_EQ(row->copy().get(), row.get());

    // Going through a mutable copy and back must yield an independent plain dictionary, as copy
    // alone would just return the row.
    auto copy = as<Dictionary>(row->mutableCopy()->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->objectClass().name(), "Dictionary");
    EXPECT_TRUE(copy->isEqual(row.get()));
    EXPECT_EQ(copy->hash(), row->hash());
    expectIndexConsistent(*copy);
    // Releases the row before the last comparison, so a copy that still leaned on the row's
    // storage would be found out.
    row = nullptr;
    EXPECT_TRUE(copy->isEqual(plain.get()));
}

// Threads that ask a fresh row for its pairs at once all get the one list.
TEST_P(SharedKeyRows, PairsAskedOnManyThreadsAreMadeOnce)
{
    const int count = GetParam();
    DictionaryKeys shared(keys(count));
    // Each row is fresh, because only the first request for its pairs can race; repeating it gives
    // the threads more chances to meet.
    for (int row = 0; row < 20; ++row) {
        auto rowValues = values(count, row);
        auto dictionary = shared.dictionaryWithValues(rowValues);
        // Sized before the threads start, so the slots do not move, and each thread writes to its
        // own slot without a lock.
        std::vector<const std::vector<Dictionary::Entry>*> seen(4);
        std::vector<std::thread> threads;
        for (auto& list : seen)
            threads.emplace_back([&list, &dictionary] { list = &dictionary->entries(); });
        // All threads must be joined before the slots are read; joining also makes their writes
        // visible here.
        for (auto& thread : threads)
            thread.join();
        for (const auto* list : seen) {
            EXPECT_EQ(list, seen.front());
            EXPECT_EQ(list->size(), static_cast<size_t>(count));
        }
        expectIndexConsistent(*dictionary);
    }
}

TEST(DictionaryKeys, RefusesNilAndRepeatedKeysAndWrongValues)
{
    EXPECT_THROW(DictionaryKeys({"a"_s, nullptr}), InvalidArgumentException);
    // The third key is a different object with the same text, so repeats must be detected by
    // equality.
    EXPECT_THROW(DictionaryKeys({"a"_s, "b"_s, String::withUTF8("a")}), InvalidArgumentException);
    DictionaryKeys shared({"a"_s, "b"_s});
    std::vector<Ref<Object>> tooFew {"1"_s};
    EXPECT_THROW(shared.dictionaryWithValues(tooFew), InvalidArgumentException);
    // The number of values is right here, so only the nil can be the reason for the refusal.
    std::vector<Ref<Object>> withNil {"1"_s, nullptr};
    EXPECT_THROW(shared.dictionaryWithValues(withNil), InvalidArgumentException);
}

// A mutable key copied: changing the caller's string later does not move the key.
TEST(DictionaryKeys, CopiesMutableKeys)
{
    auto key = MutableString::withUTF8("a");
    DictionaryKeys shared({key});
    // The key list already holds its own copy, so the dictionary made below still answers to "a"
    // and not to "ab".
    key->appendUTF8("b");
    std::vector<Ref<Object>> row {"1"_s};
    auto dictionary = shared.dictionaryWithValues(row);
    EXPECT_NE(dictionary->objectForKey("a"), nullptr);
    EXPECT_EQ(dictionary->objectForKey("ab"), nullptr);
}
