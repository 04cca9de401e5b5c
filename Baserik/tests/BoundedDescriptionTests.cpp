/*
 * Runs boundedDescriptionOf over one table of objects and compares each text with the expected
 * one, from nil and short strings to containers.
 */
#include "Baserik/RemoteMessaging/SRBoundedDescription.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BoundedDescription, SaysTextsByAShortPrefixAndOtherObjectsByClassAndSize)
{
    auto ownKey = MutableDictionary::dictionary();
    // The dictionary now refers to itself, so a description that followed its entries would come
    // back to where it began.
    ownKey->setObjectForKey("value"_s.get(), *ownKey);
    struct Case {
        const char* what;
        Ref<Object> object;
        std::string expected;
    };
    // The limit lies between the two long texts: 80 characters come back whole, while 81 are cut
    // to 80 and followed by the full length.
    for (const auto& [what, object, expected] : std::vector<Case> {
             {"nil", nullptr, "nil"},
             {"a selector name", "echoInt:"_s, "echoInt:"},
             {"a text of 80 characters", String::withUTF8(std::string(80, 'x')), std::string(80, 'x')},
             {"a longer text", String::withUTF8(std::string(81, 'x')), std::string(80, 'x') + "... (81 characters)"},
             {"a text with a line break", "two\nlines"_s, "\"two\\nlines\""},
             {"a number", Number::numberWithInt(-12), "-12"},
             {"data", Data::withString("12345"), "Data (length 5)"},
             {"an array", Array::withObjects({"a"_s, "b"_s}), "Array (count 2)"},
             {"a dictionary that is its own key", ownKey, "MutableDictionary (count 1)"},
             {"another object", make<Object>(), "Object"},
         })
        EXPECT_EQ(boundedDescriptionOf(object.get())->utf8(), expected) << what;
    // Takes out the entry that refers back to the dictionary, which could otherwise keep itself
    // alive after the test.
    ownKey->removeAllObjects();
}

} // namespace
