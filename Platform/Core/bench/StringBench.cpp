/*
 * Times common String operations one by one: conversion from and to UTF-8, hashing and comparing,
 * splitting a key path, and formatting. Inputs are prepared before each loop, so the loop holds
 * only the operation under test, and DoNotOptimize keeps its result from being discarded.
 */
#include "Platform/Core/Values/String.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_StringFromShortASCII(benchmark::State& state)
{
    const std::string key = "customerNumber";
    for (auto _ : state)
        benchmark::DoNotOptimize(String::withUTF8(key));
}
BENCHMARK(BM_StringFromShortASCII);

void BM_StringFromLongUTF8(benchmark::State& state)
{
    std::string text;
    // Umlauts and the euro sign take two and three bytes in UTF-8, so the decoder cannot treat
    // this text as ASCII.
    for (int line = 0; line < 100; ++line)
        text += "Grüße aus Köln, Rechnung Nr. 4711 über 12,50 €\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(String::withUTF8(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_StringFromLongUTF8);

void BM_StringHashAndEqual(benchmark::State& state)
{
    // Two objects with the same text, so isEqual has to compare contents and cannot answer from
    // identity.
    Ref<String> left = "invoice.customer.address.city"_s;
    Ref<String> right = "invoice.customer.address.city"_s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(left->hash());
        benchmark::DoNotOptimize(left->isEqual(right.get()));
    }
}
BENCHMARK(BM_StringHashAndEqual);

void BM_StringKeyPathSplit(benchmark::State& state)
{
    Ref<String> keyPath = "invoice.customer.address.city"_s;
    Ref<String> dot = "."_s;
    for (auto _ : state) {
        // The dot is at 7, so first is {7, 1} and end() is 8: the pieces are "invoice" and
        // "customer.address.city".
        const Range first = keyPath->rangeOfString(*dot);
        benchmark::DoNotOptimize(keyPath->substringToIndex(first.location));
        benchmark::DoNotOptimize(keyPath->substringFromIndex(first.end()));
    }
}
BENCHMARK(BM_StringKeyPathSplit);

void BM_StringFormat(benchmark::State& state)
{
    // The %@ takes an object, here giving "CRM_Invoice#4711: 12.50".
    Ref<String> entity = "CRM_Invoice"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(String::format("%@#%d: %.2f", entity, 4711, 12.5));
}
BENCHMARK(BM_StringFormat);

void BM_StringToUTF8(benchmark::State& state)
{
    Ref<String> key = "customerNumber"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(key->utf8());
}
BENCHMARK(BM_StringToUTF8);

} // namespace
