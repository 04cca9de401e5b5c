/*
 * Checks the texts that the JSON writer makes from collections, numbers, texts, data and dates.
 * Fixed expectations pin the layout and the escaping; then jasonValue and Python's json module
 * read the texts back. Two small record classes, registered with the runtime by method name, show
 * how objects supply their own JSON text and how one writer state travels through nested values.
 * Values that JSON cannot express have to raise an exception.
 */
#include "Baserik/JSON/NSStringJasonExtension.h"
#include "Baserik/JSON/SRJsonExporter.h"
#include "CompactRendering.h"
#include "LogCapture.h"

#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/TimeZone.h"

#include <gtest/gtest.h>

#include <cmath>

// Writes itself with the writer state it is handed, and notes that state.
class JSONWriterSharedRecord : public Object {
    OBJECT_CLASS(JSONWriterSharedRecord)
public:
    // Leaves its name in the register of the exporter, so a test can count which records were
    // reached. The name is put between quotation marks without escaping and must not contain
    // characters that need it.
    Ref<String> jasonStringWithJsonExporter(SRJsonExporter* exporter)
    {
        seenExporter = exporter;
        exporter->reg().addObject(String::withUTF8(name).get());
        return String::format("\"%s\"", name.c_str());
    }

    std::string name = "record";
    // Not owned. The exporter may be gone once the writer has returned, so the tests compare the
    // address and do not follow it.
    SRJsonExporter* seenExporter = nullptr;
};

// The name in quotation marks is what the method is registered under, so it must keep its
// spelling, including the colon that stands for the one argument.
DEFINE_CLASS(JSONWriterSharedRecord, Object,
    c.method("jasonStringWithJsonExporter:", &JSONWriterSharedRecord::jasonStringWithJsonExporter););

// Knows only its own JSON text.
class JSONWriterPlainRecord : public Object {
    OBJECT_CLASS(JSONWriterPlainRecord)
public:
    Ref<String> jasonString() { return "{\"plain\": 1}"_s; }
};

// Without a method that takes the exporter, the writer has to fall back on this one and insert its
// text as it is.
DEFINE_CLASS(JSONWriterPlainRecord, Object, c.method("jasonString", &JSONWriterPlainRecord::jasonString););

namespace {

Ref<Object> jsonText(const char* utf8) { return String::withUTF8(utf8); }
Ref<Object> jsonInteger(int value) { return Number::numberWithInt(value); }

TEST(JSONWriter, WritesEachKindOfValue)
{
    struct Case {
        const char* name;
        Ref<Object> value;
        const char* expected;
    };
    // A fixed zone, so that the expected description of the date does not depend on the machine's
    // settings.
    auto utc = TimeZone::timeZoneForSecondsFromGMT(0);
    const Case cases[] = {
        {"empty array", Array::array(), "[\n\n]\n"},
        {"empty dictionary", Dictionary::dictionary(), "{\n\n}\n"},
        {"array of a null, a truth value and a double", Array::withObjects({Null::null(), Number::numberWithBool(true), Number::numberWithDouble(2.5)}),
            "[\nnull,\n1,\n2.5\n]\n"},
        // Written "-0", it would read back as the integer 0.
        {"negative floating zero", Number::numberWithDouble(-0.0), "-0.0"},
        {"dictionary holding an array", Dictionary::withEntries({{jsonText("list"), Array::withObjects({jsonInteger(1)})}, {jsonText("n"), jsonInteger(2)}}),
            "{\n\"list\": [\n1\n]\n,\n\"n\": 2\n}\n"},
        {"quotation marks and backslashes", jsonText("say \"hi\" to C:\\temp"), R"("say \"hi\" to C:\\temp")"},
        {"line breaks, tab and other control characters", jsonText("a\nb\rc\td\x01"), R"("a\nb\rc\u0009d\u0001")"},
        {"non-ASCII text stays as it is", jsonText("Grüße €"), "\"Grüße €\""},
        {"escaped key", Dictionary::withEntries({{jsonText("k\"ey"), jsonInteger(1)}}), "{\n\"k\\\"ey\": 1\n}\n"},
        {"data in Base64", Data::withString("hello"), "\"aGVsbG8=\""},
        {"date as its description", Date::dateWithYear(2024, 3, 5, 14, 7, 9, utc.get()), "\"2024-03-05 14:07:09 +0000\""},
        {"nil", nullptr, "null"},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        EXPECT_EQ(jasonString(example.value.get())->utf8(), example.expected);
    }
}

TEST(JSONWriter, TheSystemsReaderReadsWhatItWrites)
{
    auto value = Dictionary::withEntries({
        {jsonText("quotes"), jsonText("a \"quoted\" word, and \"another\"")},
        {jsonText("LaTeX"), jsonText("\\begin{x} \\\\ \\frac12 \\newline \\u0041")},
        {jsonText("ends in a backslash"), jsonText("C:\\temp\\")},
        {jsonText("controls"), jsonText("line\nbreak\r\ttab\x01")},
        {jsonText("key with \"quotes\""), Array::withObjects({Null::null(), jsonInteger(-7), jsonText("{[braces]}")})},
        {jsonText("unbalanced {"), Array::withObjects({jsonText("\\begin{x"), jsonText("]"), jsonText("}\"{")})},
        {jsonText("brace before a colon"), jsonText("{x\": } \\frac12 C:\\temp")},
    });
    Ref<Object> read = jasonValue(*jasonString(value.get()));
    EXPECT_EQ(render(read.get()), render(value.get()));
}

TEST(JSONWriter, TextsStoredBeforeEscapingStillRead)
{
    LogCapture log;
    const char* stored = "{\n\"path\": \"C:\\temp\\\",\n\"formula\": \"\\frac12 \\begin{x}\",\n\"none\": <SRNull>,\n\"last\": \"x\\\"\n}\n";
    EXPECT_EQ(render(jasonValue(*String::withUTF8(stored)).get()), R"({path:"C:\temp\",formula:"\frac12 \begin{x}",none:<null>,last:"x\"})");
}

TEST(JSONWriter, WriterStateReachesEveryNestedElementThatTakesIt)
{
    auto first = make<JSONWriterSharedRecord>();
    auto second = make<JSONWriterSharedRecord>();
    second->name = "second";
    auto value = Dictionary::withEntries({
        {jsonText("records"), Array::withObjects({first, Array::withObjects({second})})},
        {jsonText("plain"), make<JSONWriterPlainRecord>()},
    });
    // The second record lies one array deeper than the first. The empty line comes from the inner
    // array's closing line break followed by the one before the outer bracket.
    EXPECT_EQ(jasonString(value.get())->utf8(), "{\n\"records\": [\n\"record\",\n[\n\"second\"\n]\n\n]\n,\n\"plain\": {\"plain\": 1}\n}\n");
    ASSERT_TRUE(first->seenExporter);
    EXPECT_EQ(first->seenExporter, second->seenExporter);

    // With an exporter passed in, the records must see that one and not a new one. It starts out
    // unused, so the count of 2 comes from this run: one entry for each record.
    auto exporter = make<SRJsonExporter>();
    jasonStringWithJsonExporter(*value, *exporter);
    EXPECT_EQ(first->seenExporter, exporter.get());
    EXPECT_EQ(exporter->reg().count(), 2u);
}

TEST(JSONWriter, ValuesWithoutJSONTextAreRefused)
{
    EXPECT_THROW(jasonString(Array::withObjects({make<Object>()}).get()), InvalidArgumentException);
    // JSON has no notation for the infinities or for NaN.
    for (double value : {HUGE_VAL, -HUGE_VAL, std::nan("")})
        EXPECT_THROW(jasonString(Number::numberWithDouble(value).get()), InvalidArgumentException) << value;
    auto selfContaining = MutableArray::array();
    // The array contains itself by way of a dictionary, so looking at direct elements alone would
    // not find the loop, and following it would never end.
    selfContaining->addObject(Dictionary::withEntries({{jsonText("inner"), selfContaining}}).get());
    EXPECT_THROW(jasonString(selfContaining.get()), InvalidArgumentException);
    // Emptying the array breaks the ring; otherwise the array and the dictionary would keep each
    // other alive.
    selfContaining->removeAllObjects();
}

// What Python's json module reads from the writer's texts, written back in its canonical form.
TEST(JSONWriter, AnIndependentReaderAcceptsTheTexts)
{
    constexpr const char* Python = "/usr/bin/python3";
    // The input is decoded as UTF-8 explicitly, so the locale plays no part. Sorted keys and ASCII
    // output make the result independent of the order of the dictionary and of the terminal's
    // encoding.
    constexpr const char* Canonical = "import json, sys\n"
                                      "value = json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
                                      "sys.stdout.write(json.dumps(value, sort_keys=True, ensure_ascii=True))\n";
    struct Case {
        Ref<Object> value;
        const char* canonical;
    };
    const Case cases[] = {
        {Dictionary::withEntries({{jsonText("k\"\\"), jsonText("a\"b\\c\nd\te\x1f\u00e9")}, {jsonText("n"), Null::null()}}),
            R"({"k\"\\": "a\"b\\c\nd\te\u001f\u00e9", "n": null})"},
        {Array::withObjects({Array::array(), Dictionary::dictionary(), Number::numberWithBool(false), jsonInteger(12), Data::withString("\x01\xff")}),
            R"([[], {}, 0, 12, "Af8="])"},
    };
    for (const Case& example : cases) {
        Ref<Data> output;
        Ref<Data> error;
        Ref<Data> input = jasonString(example.value.get())->dataUsingEncoding(StringEncoding::UTF8);
        int status = Task::run(*String::withUTF8(Python), Array::withObjects({"-c"_s, String::withUTF8(Canonical)}).get(), input.get(), &output, &error);
        // A status of -1 is taken to mean that Python could not be started, and the test is
        // skipped. Other statuses except 0 fail, with Python's error output as the message if
        // there is one.
        if (status == -1)
            GTEST_SKIP() << Python << " is not available";
        ASSERT_EQ(status, 0) << (error ? std::string(error->view()) : "");
        EXPECT_EQ(std::string(output->view()), example.canonical);
    }
}

} // namespace
