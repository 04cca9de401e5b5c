/*
 * Compares what it costs to reach a small method or property of one class by different routes: a
 * plain virtual call, perform with a selector, and key-value reads and writes. BenchCounter is the
 * target throughout, and each benchmark makes its own instance before the loop. Read in pairs, the
 * benchmarks show the cost of a single step, such as looking up a selector by name or creating the
 * key string.
 */
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <benchmark/benchmark.h>

namespace {

class BenchCounter : public Object {
    OBJECT_CLASS(BenchCounter)
public:
    virtual int next(int step)
    {
        value_ += step;
        return value_;
    }
    int value() const { return value_; }
    void setValue(int value) { value_ = value; }

private:
    int value_ = 0;
};

} // namespace

// The strings here are what the benchmarks call by: "next:" for perform, and the key "value", read
// through the accessor and written through "setValue:".
DEFINE_CLASS(BenchCounter, Object,
    c.method("next:", &BenchCounter::next);
    c.keyAccessor("value", &BenchCounter::value);
    c.keySetter("setValue:", &BenchCounter::setValue););

namespace {

void directVirtualCall(benchmark::State& state)
{
    Ref<BenchCounter> counter = make<BenchCounter>();
    BenchCounter* target = counter.get();
    // Hides from the compiler where the pointer came from, so it cannot prove the exact class and
    // turn the virtual call into a direct or inlined one.
    benchmark::DoNotOptimize(target);
    for (auto _ : state)
        benchmark::DoNotOptimize(target->next(1));
}
BENCHMARK(directVirtualCall);

void performBySelector(benchmark::State& state)
{
    Ref<BenchCounter> counter = make<BenchCounter>();
    const Selector selector("next:");
    // Boxed once before the loop, so the argument's Number and the vector are not part of the
    // measured time.
    const std::vector<Ref<Object>> arguments {Number::numberWithInt(1)};
    for (auto _ : state)
        benchmark::DoNotOptimize(counter->perform(selector, arguments));
}
BENCHMARK(performBySelector);

void performBySelectorName(benchmark::State& state)
{
    Ref<BenchCounter> counter = make<BenchCounter>();
    const std::vector<Ref<Object>> arguments {Number::numberWithInt(1)};
    // The selector is looked up by its text in each iteration, which is the difference from
    // performBySelector. The dereference needs "next:" to be known already, and the class
    // definition above names it.
    for (auto _ : state)
        benchmark::DoNotOptimize(counter->perform(*Selector::existing("next:"), arguments));
}
BENCHMARK(performBySelectorName);

void valueForKeyOfKeyAccessor(benchmark::State& state)
{
    Ref<BenchCounter> counter = make<BenchCounter>();
    // One string object serves all iterations, so creating the key is not measured.
    auto key = "value"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(counter->valueForKey(*key));
}
BENCHMARK(valueForKeyOfKeyAccessor);

} // namespace

namespace {

// The same key interned: no hashing, no table of keys, only the class's cache.
void valueForKeyByInternedKey(benchmark::State& state)
{
    Ref<BenchCounter> counter = make<BenchCounter>();
    for (auto _ : state)
        benchmark::DoNotOptimize(counter->valueForKey("value"_key));
}
BENCHMARK(valueForKeyByInternedKey);

// A new string for every call, as a key read from a form arrives.
void valueForKeyByNewStringEachCall(benchmark::State& state)
{
    Ref<BenchCounter> counter = make<BenchCounter>();
    for (auto _ : state)
        benchmark::DoNotOptimize(counter->valueForKey(*String::withUTF8("value")));
}
BENCHMARK(valueForKeyByNewStringEachCall);

void takeValueForKeyOfKeySetter(benchmark::State& state)
{
    Ref<BenchCounter> counter = make<BenchCounter>();
    auto key = String::withUTF8("value");
    auto value = Number::numberWithInt(3);
    for (auto _ : state)
        counter->takeValueForKey(value.get(), *key);
}
BENCHMARK(takeValueForKeyOfKeySetter);

void takeValueForKeyByInternedKey(benchmark::State& state)
{
    Ref<BenchCounter> counter = make<BenchCounter>();
    auto value = Number::numberWithInt(3);
    for (auto _ : state)
        counter->takeValueForKey(value.get(), "value"_key);
}
BENCHMARK(takeValueForKeyByInternedKey);

} // namespace
