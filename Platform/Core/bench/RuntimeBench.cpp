#include "Platform/Core/Runtime/ClassBuilder.h"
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

private:
    int value_ = 0;
};

} // namespace

DEFINE_CLASS(BenchCounter, Object,
    c.method("next:", &BenchCounter::next);
    c.keyAccessor("value", &BenchCounter::value););

namespace {

void directVirtualCall(benchmark::State& state)
{
    Ref<BenchCounter> counter = make<BenchCounter>();
    BenchCounter* target = counter.get();
    benchmark::DoNotOptimize(target);
    for (auto _ : state)
        benchmark::DoNotOptimize(target->next(1));
}
BENCHMARK(directVirtualCall);

void performBySelector(benchmark::State& state)
{
    Ref<BenchCounter> counter = make<BenchCounter>();
    const Selector selector("next:");
    const std::vector<Ref<Object>> arguments {Number::numberWithInt(1)};
    for (auto _ : state)
        benchmark::DoNotOptimize(counter->perform(selector, arguments));
}
BENCHMARK(performBySelector);

void performBySelectorName(benchmark::State& state)
{
    Ref<BenchCounter> counter = make<BenchCounter>();
    const std::vector<Ref<Object>> arguments {Number::numberWithInt(1)};
    for (auto _ : state)
        benchmark::DoNotOptimize(counter->perform(*Selector::existing("next:"), arguments));
}
BENCHMARK(performBySelectorName);

void valueForKeyOfKeyAccessor(benchmark::State& state)
{
    Ref<BenchCounter> counter = make<BenchCounter>();
    auto key = "value"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(counter->valueForKey(*key));
}
BENCHMARK(valueForKeyOfKeyAccessor);

} // namespace
