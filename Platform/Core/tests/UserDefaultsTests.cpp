/*
 * Exercises a defaults store with two layers: a value set for a key is found first, and the
 * registered one answers when nothing is set. Each test starts with its own UserDefaults. The two
 * table tests set one key again and again to check how objects are read as bool and int, and the
 * last tests check that values are copied when set and that several threads may use one store.
 */
#include "Platform/Core/Defaults/UserDefaults.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(UserDefaults, SetValuesHideRegisteredOnesUntilRemoved)
{
    UserDefaults defaults;
    defaults.registerDefaults(*Dictionary::withEntries({{"Separator"_s, ","_s}, {"Port"_s, Number::numberWithInt(10000)}}));
    EXPECT_EQ(defaults.stringForKey(*"Separator"_s)->utf8(), ",");

    defaults.setObjectForKey("."_s.get(), *"Separator"_s);
    EXPECT_EQ(defaults.stringForKey(*"Separator"_s)->utf8(), ".");

    defaults.removeObjectForKey(*"Separator"_s);
    EXPECT_EQ(defaults.stringForKey(*"Separator"_s)->utf8(), ",");

    // Setting nil acts like a removal: it stores nothing that could hide the registered 10000.
    defaults.setObjectForKey(nullptr, *"Port"_s);
    EXPECT_TRUE(defaults.objectForKey(*"Port"_s)->isEqual(Number::numberWithInt(10000).get()));
    EXPECT_EQ(defaults.stringForKey(*"Port"_s), nullptr) << "a number is not a text";
    EXPECT_EQ(defaults.objectForKey(*"Missing"_s), nullptr);
}

TEST(UserDefaults, BoolValuesOfNumbersAndTexts)
{
    UserDefaults defaults;
    struct Case {
        const char* name;
        Ref<Object> value;
        bool expected;
    };
    const Case cases[] = {
        {"missing", nullptr, false},
        {"YES", "YES"_s, true},
        {"NO", "NO"_s, false},
        {"one", Number::numberWithInt(1), true},
        {"zero", Number::numberWithInt(0), false},
        {"a dictionary", Dictionary::dictionary(), false},
    };
    for (const auto& testCase : cases) {
        // All cases share one key, so each set must fully replace the value before it. The nil
        // case runs first, while the key has never been set.
        defaults.setObjectForKey(testCase.value.get(), *"Flag"_s);
        EXPECT_EQ(defaults.boolForKey(*"Flag"_s), testCase.expected) << testCase.name;
    }
}

TEST(UserDefaults, IntegerValuesOfNumbersAndTexts)
{
    UserDefaults defaults;
    struct Case {
        const char* name;
        Ref<Object> value;
        int expected;
    };
    const Case cases[] = {
        {"missing", nullptr, 0},
        {"a number", Number::numberWithInt(47005), 47005},
        {"a text", "8080"_s, 8080},
        {"a text with a leading number", "12 ports"_s, 12},
        {"a dictionary", Dictionary::dictionary(), 0},
    };
    for (const auto& testCase : cases) {
        defaults.setObjectForKey(testCase.value.get(), *"Port"_s);
        EXPECT_EQ(defaults.integerForKey(*"Port"_s), testCase.expected) << testCase.name;
    }
}

TEST(UserDefaults, KeepsACopyOfAMutableValue)
{
    UserDefaults defaults;
    Ref<MutableString> text = MutableString::withUTF8("before");
    defaults.setObjectForKey(text.get(), *"Text"_s);
    // Changes the caller's string after the set. A store that merely kept the reference would now
    // read "before after".
    text->appendUTF8(" after");
    EXPECT_EQ(defaults.stringForKey(*"Text"_s)->utf8(), "before");
}

TEST(UserDefaults, StandsConcurrentReadersAndWriters)
{
    UserDefaults defaults;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        // The thread number is captured by value because the loop changes it; the store is
        // captured by reference and outlives the joined threads.
        threads.emplace_back([&defaults, thread] {
            Ref<String> key = String::format("Key%d", thread);
            for (int round = 0; round < 1000; ++round) {
                // Each thread writes only its own key, so the outcome is predictable, while all
                // four read Key0 as thread 0 changes it.
                defaults.setObjectForKey(Number::numberWithInt(round).get(), *key);
                defaults.objectForKey(*"Key0"_s);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Rounds run from 0 to 999, so the last write to each key is 999.
    for (int thread = 0; thread < 4; ++thread)
        EXPECT_EQ(as<Number>(defaults.objectForKey(*String::format("Key%d", thread)))->intValue(), 999);
}
