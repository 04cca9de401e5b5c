// The method index of a generated source file of 5,000 and 20,000 lines (classes of methods of
// ten lines with comments, strings and nested braces), beside the anchor of one plain pass over
// the same text that counts its line breaks and braces. The index scans the text a fixed number of
// times, so both grow linearly.

#include "Projekta/Analysis/CodeExtension.h"
#include "Projekta/Analysis/SyntaxColoring.h"
#include "Projekta/Analysis/TextExtension.h"
#include "Platform/Core/Values/MutableAttributedString.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

Ref<String> generatedSource(long lines)
{
    std::string text = "// Generated.\n#import <Foundation/Foundation.h>\n\n";
    long written = 3;
    for (int klass = 0; written < lines; ++klass) {
        text += "@implementation Class" + std::to_string(klass) + "\n";
        ++written;
        for (int method = 0; method < 40 && written < lines - 1; ++method, written += 10) {
            text += "/* The method " + std::to_string(method) + " { of the class } */\n";
            text += "- (id)method" + std::to_string(method) + ":(int)value with:(NSString *)name\n{\n";
            text += "    if (value > 0) {\n        NSLog(@\"value %d: \\\"}\\\" %@\", value, name); // a { comment\n";
            text += "        return [self method" + std::to_string(method) + ":value - 1 with:@\"'\"];\n    }\n";
            text += "    return nil;\n}\n";
        }
        text += "@end\n";
        ++written;
    }
    return String::withUTF8(text);
}

void MethodIndex(benchmark::State& state)
{
    Ref<String> source = generatedSource(state.range(0));
    size_t methods = 0;
    for (auto _ : state) {
        Ref<Array> classes = index(*source);
        methods = classes->count();
        benchmark::DoNotOptimize(classes.get());
    }
    state.counters["classes"] = static_cast<double>(methods);
}

void AnchorOnePlainPass(benchmark::State& state)
{
    Ref<String> source = generatedSource(state.range(0));
    const std::u16string& characters = source->characters();
    for (auto _ : state) {
        long counted = std::count_if(characters.begin(), characters.end(), [](char16_t c) { return c == u'\n' || c == u'{' || c == u'}'; });
        benchmark::DoNotOptimize(counted);
    }
}

// What the code view does to the storage after one key in the middle of the file: the line's
// colours and its hanging indent, separately (the parts of the typing figure).
void ColourOneLine(benchmark::State& state)
{
    auto text = make<MutableAttributedString>(*generatedSource(state.range(0)), nullptr);
    updateColorAttributesInRange(*text, Range {0, text->length()});
    const Range line = lineRangeForRange(text->string()->characters(), Range {text->length() / 2, 0});
    for (auto _ : state)
        updateColorAttributesInRange(*text, line);
}

void IndentOneLine(benchmark::State& state)
{
    auto text = make<MutableAttributedString>(*generatedSource(state.range(0)), nullptr);
    updateColorAttributesInRange(*text, Range {0, text->length()});
    const Range line = lineRangeForRange(text->string()->characters(), Range {text->length() / 2, 0});
    for (auto _ : state)
        updateFontAttributesInRange(*text, line);
}

} // namespace

BENCHMARK(ColourOneLine)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(IndentOneLine)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(MethodIndex)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(AnchorOnePlainPass)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
