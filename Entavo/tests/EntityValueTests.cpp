/*
 * Checks how an OVValue turns a selector and a list of arguments into a method call on an object,
 * and how start-up registers an installed resources bundle. The value tests name a method
 * registered for ValueTestPerson, fix some arguments by position and give the rest to
 * determineValueOnObject. A call that does not fit shows up as a null result and one log line, not
 * as an exception. The bundle test runs in a child process and hands back its verdict as the exit
 * code.
 */
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/Framework/Entavo.h"
#include "Entavo/Model/OVValue.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// An object whose registered methods the values below call.
class ValueTestPerson : public Object {
    OBJECT_CLASS(ValueTestPerson)
public:
    Ref<String> greeting(const String* salutation) { return String::format("%@ Miller", salutation); }
    Ref<String> join(Object* first, Object* second, Object* third, Object* fourth)
    {
        return String::format("%@,%@,%@,%@", first, second, third, fourth);
    }
    bool hasRole(const String* role) { return role && role->isEqualToString("Customer"_s.get()); }
};

// Methods are found by these strings, so valueCalling has to use the same spelling. A colon stands
// for one argument: "join:with:and:and:" takes four.
DEFINE_CLASS(ValueTestPerson, Object,
    c.method("greeting:", &ValueTestPerson::greeting);
    c.method("join:with:and:and:", &ValueTestPerson::join);
    c.method("hasRole:", &ValueTestPerson::hasRole););

namespace {

Ref<OVValue> valueCalling(const char* selector)
{
    auto value = make<OVValue>();
    value->setName("testValue"_s.get());
    value->setSelector(String::withUTF8(selector).get());
    return value;
}

// Given arguments fill the positions left open, from left to right: with F0 fixed at 0 and F2 at
// 2, x goes to 1 and y to 3.
TEST(EntityValue, FillsPositionsWithFixedThenGivenArguments)
{
    auto person = make<ValueTestPerson>();

    auto greeting = valueCalling("greeting:");
    greeting->setArgument("Mrs"_s.get(), 0);
    EXPECT_EQ(as<String>(greeting->determineValueOnObject(*person, nullptr))->utf8(), "Mrs Miller");
    EXPECT_EQ(as<String>(greeting->determineValueOnObject(*person, Array::array().get()))->utf8(), "Mrs Miller");

    auto join = valueCalling("join:with:and:and:");
    join->setArgument("F0"_s.get(), 0);
    join->setArgument("F2"_s.get(), 2);
    auto joined = join->determineValueOnObject(*person, Array::withObjects({"x"_s, "y"_s}).get());
    EXPECT_EQ(as<String>(joined)->utf8(), "F0,x,F2,y");
    // Evaluating must not store the given arguments in the value, so position 1 is still open
    // afterwards.
    EXPECT_TRUE(isEqual(join->argumentAtIndex(2), "F2"_s));
    EXPECT_FALSE(join->argumentAtIndex(1));
}

TEST(EntityValue, BoxesABooleanResultAsBoolean)
{
    auto person = make<ValueTestPerson>();
    auto isCustomer = valueCalling("hasRole:");
    isCustomer->setArgument("Customer"_s.get(), 0);
    auto result = as<Number>(isCustomer->determineValueOnObject(*person, nullptr));
    ASSERT_TRUE(result);
    // The type code is checked too, because a number holding the integer 1 would also answer true
    // to boolValue().
    EXPECT_EQ(result->objCType(), TypeCode::Bool);
    EXPECT_TRUE(result->boolValue());

    isCustomer->setArgument("Supplier"_s.get(), 0);
    EXPECT_FALSE(as<Number>(isCustomer->determineValueOnObject(*person, nullptr))->boolValue());
}

TEST(EntityValue, AnswersNilForAMethodThatDoesNotFit)
{
    auto person = make<ValueTestPerson>();
    struct Case {
        const char* selector;
        int fixedArguments;
        int givenArguments;
    };
    // In order: an unknown selector, no argument where one is needed, two where one is needed, and
    // three (2 fixed + 1 given) where four are needed.
    const Case cases[] = {
        {"noSuchMethodOfAnyClass:", 1, 0},
        {"greeting:", 0, 0},
        {"greeting:", 1, 1},
        {"join:with:and:and:", 2, 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.selector);
        auto value = valueCalling(test.selector);
        for (int position = 0; position < test.fixedArguments; ++position)
            value->setArgument("fixed"_s.get(), position);
        auto given = MutableArray::array();
        for (int count = 0; count < test.givenArguments; ++count)
            given->addObject("given"_s.get());
        // Starts after the value is set up, so the count covers the evaluation alone.
        LogCapture log;
        EXPECT_FALSE(value->determineValueOnObject(*person, given.get()));
        EXPECT_EQ(log.lines.size(), 1u);
    }
}

// The registry of resources bundles is process-wide and registers a key once, so the start-up
// operation runs in a fresh process.
TEST(EntavoStartDeathTest, RegistersTheInstalledResourcesBundle)
{
    // This style runs the test binary again for the child instead of merely forking, so nothing
    // that earlier tests registered is carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto startAndReport = [] {
        auto& files = FileManager::defaultManager();
        auto root = files.createPrivateTemporaryDirectory();
        ProcessInfo::setRootPrefix(*root);
        auto installed = root->stringByAppendingPathComponent(*"Library/Bundles/EntavoResources.bundle"_s);
        // The folder has to stand under the new root before initialize_Entavo() runs, or there is
        // no bundle to register.
        files.createDirectoryAtPath(*installed->stringByAppendingPathComponent(*"Resources"_s), true);
        Entavo::initialize_Entavo();
        auto registered = resourcesBundleForKey(*"Entavo"_s);
        std::fprintf(stderr, "registered: <%s>\n",
            registered ? registered->bundlePath()->utf8().c_str() : "none");
        std::fprintf(stderr, "installed: <%s>\n", installed->utf8().c_str());
        bool isInstalled = registered && registered->bundlePath()->isEqualToString(installed.get());
        // std::exit does not destroy the locals of this lambda, so the folder is removed by hand,
        // after the paths were compared.
        files.removeItemAtPath(*root);
        std::exit(isInstalled ? 0 : 1);
    };
    EXPECT_EXIT(startAndReport(), ::testing::ExitedWithCode(0), "");
}

} // namespace
