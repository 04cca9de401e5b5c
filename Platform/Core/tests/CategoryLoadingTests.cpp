/*
 * Checks that categories, which replace or add methods on an existing class, take effect even
 * after lookups on that class have been remembered. One test loads a category from a bundle while
 * worker threads keep calling the class; the others add categories in place through ClassBuilder.
 * The small target classes return or count distinct values, so a result shows which implementation
 * answered. The replacements stay on the classes, so each test has targets of its own.
 */
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// The module of TEST_CATEGORY_MODULE_PATH replaces "label" and adds "moduleTag".
class CategoryLoadTarget : public Object {
    OBJECT_CLASS(CategoryLoadTarget)
public:
    Ref<String> label() const { return "original"_s; }
    // Not replaced by the module, so its result must stay correct before, during and after the
    // load.
    int twice(int value) const { return 2 * value; }
};

// The categories of the logging test replace "greeting" one after the other.
class CategoryLogTarget : public Object {
    OBJECT_CLASS(CategoryLogTarget)
public:
    Ref<String> greeting() const { return "own"_s; }
};

// Read and written by key before and after a category replaces the key-value selectors on its
// superclass.
class CategoryKeyValueBase : public Object {
    OBJECT_CLASS(CategoryKeyValueBase)
public:
    Ref<String> greeting() const { return "own"_s; }
    // Ignores the value and counts the call. The replacement adds 100 instead of 1, so the total
    // tells which of the two ran.
    void setGreeting(const String*) { ++ownWrites; }
    int ownWrites = 0;
};

// Registers no methods of its own, so reads and writes by key reach it through the superclass, and
// so must a replacement made there.
class CategoryKeyValueTarget : public CategoryKeyValueBase {
    OBJECT_CLASS(CategoryKeyValueTarget)
};

Ref<Object> replacedValueForKey(CategoryKeyValueBase&, const String& key) { return String::withUTF8("replaced " + key.utf8()); }
void replacedTakeValueForKey(CategoryKeyValueBase& object, Object*, const String&) { object.ownWrites += 100; }

Ref<String> firstGreeting(CategoryLogTarget&) { return "first"_s; }
Ref<String> secondGreeting(CategoryLogTarget&) { return "second"_s; }

// Reads by key and gives "nil" when no String comes back, so callers can compare plain text
// without checking for null.
std::string textFor(Object& object, const String& key)
{
    auto value = as<String>(object.valueForKey(key));
    return value ? value->utf8() : "nil";
}

} // namespace

DEFINE_CLASS(CategoryLoadTarget, Object,
    c.keyAccessor("label", &CategoryLoadTarget::label);
    c.method("twice:", &CategoryLoadTarget::twice););

DEFINE_CLASS(CategoryLogTarget, Object, c.keyAccessor("greeting", &CategoryLogTarget::greeting););

DEFINE_CLASS(CategoryKeyValueBase, Object,
    c.keyAccessor("greeting", &CategoryKeyValueBase::greeting);
    c.keySetter("setGreeting:", &CategoryKeyValueBase::setGreeting););
DEFINE_CLASS(CategoryKeyValueTarget, CategoryKeyValueBase);

// Threads perform selectors and look keys up while the main thread loads a bundle whose module
// adds a category: every answer is the class's or the category's, and once the load is done every
// thread sees the category.
TEST(CategoryLoading, ABundleAddsACategoryWhileOtherThreadsPerformSelectors)
{
    FileManager& files = FileManager::defaultManager();
    Ref<String> root = files.createPrivateTemporaryDirectory();
    ASSERT_TRUE(root);
    const std::string bundlePath = root->utf8() + "/Categories.bundle";
    std::filesystem::create_directories(bundlePath);
    std::filesystem::copy_file(TEST_CATEGORY_MODULE_PATH, bundlePath + "/Categories.so");
    Ref<Bundle> bundle = Bundle::bundleWithPath(*String::withUTF8(bundlePath));
    ASSERT_TRUE(bundle);

    std::atomic<bool> loaded {false};
    std::atomic<int> unexpected {0};
    std::atomic<int> sawModuleAfterLoad {0};
    std::vector<std::thread> workers;
    // Odd workers use a string made at run time as the key and even ones a key literal, so both
    // kinds of lookup run during the load. The worker number is captured by value because the loop
    // changes it; the shared variables outlive the threads, which are joined below.
    for (int worker = 0; worker < 4; ++worker) {
        workers.emplace_back([&, worker] {
            auto target = make<CategoryLoadTarget>();
            const Selector twice("twice:");
            Ref<String> plainKey = String::withUTF8("label");
            bool moduleSeen = false;
            // Runs at least 2000 rounds and goes on until the module's label has been seen after
            // the load.
            for (int round = 0; !moduleSeen || round < 2000; ++round) {
                // The flag must be read before the label. Read afterwards, it could turn true
                // between the two steps, and a correct "original" from before the load would count
                // as unexpected.
                const bool loadDone = loaded.load();
                const std::string label = textFor(*target, worker % 2 ? *plainKey : static_cast<const String&>("label"_key));
                if (label != "original" && label != "from the module")
                    ++unexpected;
                auto doubled = as<Number>(target->perform(twice, {Number::numberWithInt(round)}));
                if (!doubled || doubled->intValue() != 2 * round)
                    ++unexpected;
                if (loadDone && label == "from the module")
                    moduleSeen = true;
                if (loadDone && label == "original")
                    ++unexpected;
                // Ends a worker that never sees the category, so the test fails on the count of 4
                // below instead of hanging. Twice the largest round still fits an int.
                if (round > 1000000)
                    break;
            }
            if (moduleSeen)
                ++sawModuleAfterLoad;
        });
    }
    // Gives the workers time to look up the original methods first, so the load meets lookups that
    // were already made.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string error;
    // This must not be a fatal assertion: returning before the joins would destroy running threads
    // and terminate the process.
    EXPECT_TRUE(bundle->load(&error)) << error;
    loaded = true;
    for (auto& worker : workers)
        worker.join();
    files.removeItemAtPath(*root);

    EXPECT_EQ(unexpected.load(), 0);
    EXPECT_EQ(sawModuleAfterLoad.load(), 4);
    auto target = make<CategoryLoadTarget>();
    EXPECT_EQ(textFor(*target, *String::withUTF8("moduleTag")), "tagged");
    EXPECT_EQ(target->objectClass().keyAccessor("label"_key)->category, "ModuleCategory");
}

// Whether the key-value selectors are replaced is remembered per class between method changes: a
// category added after the first reads and writes takes them over, also on the subclass.
TEST(CategoryLoading, ACategoryReplacingKeyValueCodingTakesOverObjectsAlreadyReadByKey)
{
    auto target = make<CategoryKeyValueTarget>();
    auto base = make<CategoryKeyValueBase>();
    // Reading and writing once on both classes makes them remember that the key-value selectors
    // are not replaced, which is the state the category has to undo.
    for (Object* object : {static_cast<Object*>(target.get()), static_cast<Object*>(base.get())}) {
        EXPECT_EQ(textFor(*object, "greeting"_key), "own");
        object->takeValueForKey("hello"_s.get(), "greeting"_key);
    }
    EXPECT_EQ(target->ownWrites, 1);
    {
        // Changes only the base class. The builder has its own block, so it is gone before the
        // next lookups.
        ClassBuilder<CategoryKeyValueBase> c(const_cast<Class&>(CategoryKeyValueBase::staticClass()), "KeyValueReplacement");
        c.method("valueForKey:", &replacedValueForKey);
        c.method("takeValue:forKey:", &replacedTakeValueForKey);
    }
    for (CategoryKeyValueBase* object : {static_cast<CategoryKeyValueBase*>(target.get()), base.get()}) {
        EXPECT_EQ(textFor(*object, "greeting"_key), "replaced greeting") << object->className();
        object->takeValueForKey("hello"_s.get(), "greeting"_key);
        // One write through the class's own setter and one through the replacement give 1 + 100 =
        // 101; a stale lookup would give 2.
        EXPECT_EQ(object->ownWrites, 101) << object->className();
    }
}

TEST(CategoryLoading, ACategoryReplacingWhatAnotherCategoryReplacedIsLogged)
{
    std::vector<std::string> lines;
    // The sink refers to the local vector, so it has to be reset before this function returns.
    // Until then the test uses only non-fatal checks, which cannot leave early.
    setLogLineSink([&lines](std::string_view line) { lines.emplace_back(line); });
    auto& cls = const_cast<Class&>(CategoryLogTarget::staticClass());
    auto target = make<CategoryLogTarget>();
    // This first read makes the lookup remember the class's own method, so the next check shows
    // whether adding a category discards it.
    EXPECT_EQ(textFor(*target, "greeting"_key), "own");
    {
        ClassBuilder<CategoryLogTarget> c(cls, "FirstGreeting");
        c.keyAccessor("greeting", &firstGreeting);
    }
    EXPECT_EQ(textFor(*target, "greeting"_key), "first") << "what the lookup remembered is forgotten";
    {
        ClassBuilder<CategoryLogTarget> c(cls, "SecondGreeting");
        c.keyAccessor("greeting", &secondGreeting);
    }
    EXPECT_EQ(textFor(*target, "greeting"_key), "second");
    setLogLineSink(nullptr);

    // Two replacements happened but only the second displaced another category's method. The check
    // is fatal because the next one reads the first line.
    ASSERT_EQ(lines.size(), 1u) << "replacing the class's own method is no news";
    EXPECT_EQ(lines[0], "category SecondGreeting replaces greeting of class CategoryLogTarget, which category "
                        "FirstGreeting replaced already");
}
