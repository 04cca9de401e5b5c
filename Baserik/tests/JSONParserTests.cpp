/*
 * Feeds JSON texts, good and broken, to two readers and compares what they make of them.
 * jasonValue answers typed numbers, truth values and nulls and decodes escapes, while
 * objectFromJSONString keeps such values as the characters written. A table runs both on the same
 * inputs, with render turning the results into short comparable texts. Further tests take the
 * helpers one by one: the search for colons, quotation marks and closing brackets, the unescaping,
 * and the readers for text without its outer brackets. Unreadable input is expected to give null,
 * in many cases with a log message that is checked too.
 */
#include "Baserik/JSON/JSONExtension.h"
#include "Baserik/JSON/JSONScanning.h"
#include "Baserik/JSON/NSStringJasonExtension.h"
#include "CompactRendering.h"
#include "LogCapture.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// The expected answers use the notation of render: b: marks a truth value, d: a double, <null> a
// null object and nil a missing result. Integers stand bare and texts stand in quotation marks.
struct ParserCase {
    const char* name;
    const char* input;
    // What the value reader (jasonValue) and the text reader (objectFromJSONString) make of it.
    const char* valueReader;
    // Numbers, truth values and <SRNull> appear here as texts: 3 becomes "3" and true becomes
    // "true".
    const char* textReader;
};

// Several rows show where the readers part. Members without a space after the colon, as in
// {"a":1}, are lost to the text reader, which answers {}. The value reader skips over quoted text
// when it looks for a closing brace, so "x}y" stays whole; the text reader stops at that brace and
// keeps "x". The reverse holds for a text left open: it swallows the following braces for the
// value reader, which answers nil, while the text reader still finds the inner object.
const ParserCase parserCases[] = {
    // Valid texts.
    {"nested structures", R"({"name": "Anna", "address": {"city": "Köln", "zip": "50667"}, "tags": ["a", "b"], "count": 3})",
        R"({name:"Anna",address:{city:"Köln",zip:"50667"},tags:["a","b"],count:3})",
        R"({name:"Anna",address:{city:"Köln",zip:"50667"},tags:["a","b"],count:"3"})"},
    {"the system writer's layout", "{\n\"a\": \"x\",\n\"n\": 12,\n\"none\": <SRNull>\n}\n", R"({a:"x",n:12,none:<null>})",
        R"({a:"x",n:"12",none:"<SRNull>"})"},
    {"compact members", R"({"a":1,"b":[true,false,null]})", "{a:1,b:[b:1,b:0,<null>]}", "{}"},
    {"array of two arrays", "[[1,2],[3,4]]", "[[1,2],[3,4]]", R"([["1","2"],["3","4"]])"},
    {"array of objects", R"([{"k": "v"}, {"k": "w"}])", R"([{k:"v"},{k:"w"}])", R"([{k:"v"},{k:"w"}])"},
    {"empty array", "[]", "[]", "[]"},
    {"empty object", "{ }", "{}", "{}"},
    {"later key wins", R"({"a": 1, "a": 2})", "{a:2}", R"({a:"2"})"},
    {"doubled braces around an object", R"({{"a": 1}})", "{a:1}", R"({a:"1}"})"},
    {"repeated keys in sibling objects", R"([{"k": 1, "j": 2}, {"j": 3, "k": 4}])", "[{k:1,j:2},{j:3,k:4}]",
        R"([{k:"1",j:"2"},{j:"3",k:"4"}])"},
    {"text before the structure", R"(answer: {"ok": true})", "{ok:b:1}", R"({ok:"true"})"},
    {"typographic quotation marks", "{\"name\": \u201EAnna\u201D}", R"({name:"Anna"})", "{name:\"\u201EAnna\u201D\"}"},
    {"integers in objects", R"({"small": -7, "big": 5000000000, "max": 9223372036854775807})",
        "{small:-7,big:5000000000,max:9223372036854775807}",
        R"({small:"-7",big:"5000000000",max:"9223372036854775807"})"},
    {"numbers in arrays", "[1, -7, 5000000000, 9007199254740993, 2.5, -0.125, 1.5e3, 2E-2, 1e3, 1e+20]",
        "[1,-7,5000000000,9007199254740993,d:2.5,d:-0.125,d:1500,d:0.02,d:1000,d:1e+20]",
        R"(["1","-7","5000000000","9007199254740993","2.5","-0.125","1.5e3","2E-2","1e3","1e+20"])"},
    {"escapes", R"({"p": "a\/b\nc\r\\d"})", R"({p:"a/b<LF>c<CR>\d"})", R"({p:"a\/b\nc\r\\d"})"},
    {"LaTeX commands survive", R"({"t": "\begin{x} \frac12 C:\temp"})", R"({t:"\begin{x} \frac12 C:\temp"})",
        R"({t:"\begin{x} \frac12 C:\temp"})"},
    {"unicode escapes and a surrogate pair", R"({"e": "caf\u00e9 \ud83d\ude00"})", "{e:\"caf\u00e9 \U0001F600\"}",
        R"({e:"caf\u00e9 \ud83d\ude00"})"},
    {"a lone surrogate stays escaped", R"({"e": "\ud83d!"})", R"({e:"\ud83d!"})", R"({e:"\ud83d!"})"},
    {"bad escapes stay as written", R"({"e": "\q\u12G4"})", R"({e:"\q\u12G4"})", R"({e:"\q\u12G4"})"},
    {"unquoted key", "{a: 1}", "{a:1}", "{}"},
    {"member without value", R"({"a": })", "{}", R"({a:""})"},
    {"null text alone", "<SRNull>", "<null>", "nil"},
    // Invalid texts.
    {"bare number", "42", "nil", "nil"},
    {"bare text", R"("text")", "nil", "nil"},
    {"trailing comma in object", R"({"a": 1,})", "{a:1}", R"({a:"1"})"},
    {"trailing comma in array", "[1, 2,]", "[1,2]", R"(["1","2"])"},
    {"unterminated text in object", R"({"a": "open})", "nil", R"({a:"open"})"},
    {"unterminated text in array", R"(["open])", "nil", "[]"},
    {"unclosed object", R"({"a": 1)", "nil", "nil"},
    {"unclosed array", "[1, 2", "nil", "nil"},
    {"closing brace inside a text", R"({"a": "x}y", "b": "z"})", R"({a:"x}y",b:"z"})", R"({a:"x"})"},
    {"a text left open takes the rest of the value", R"({"o": {"a": "x}, "b": 1})", "nil", R"({o:{a:"x"},b:"1"})"},
    {"unreadable object in an array", R"([{"a": "x}, 1])", "nil", R"([{a:"x"},"1"])"},
};

// GoogleTest finds this function through the namespace of ParserCase, so the two have to stay
// together. Without it, a failure would show the raw bytes of the struct.
void PrintTo(const ParserCase& example, std::ostream* stream) { *stream << example.input; }

class JSONParserTest : public ::testing::TestWithParam<ParserCase> {
protected:
    // Present for the whole test because many of the invalid texts make the readers log. The
    // messages are not compared here; FailuresAreLogged does that for chosen texts.
    LogCapture log;
};

TEST_P(JSONParserTest, BothReadersAnswerAsTheirRulesSay)
{
    const ParserCase& example = GetParam();
    auto input = String::withUTF8(example.input);
    EXPECT_EQ(render(jasonValue(*input).get()), example.valueReader);
    EXPECT_EQ(render(objectFromJSONString(*input).get()), example.textReader);
}

INSTANTIATE_TEST_SUITE_P(ValidAndInvalidTexts, JSONParserTest, ::testing::ValuesIn(parserCases),
    [](const ::testing::TestParamInfo<ParserCase>& info) {
        // GoogleTest accepts letters, digits and underscores in these names, so "bare number"
        // becomes bare_number. The results must differ from each other: two case names that differ
        // in punctuation alone would collide.
        std::string name;
        // std::isalnum is undefined for negative values, which a plain char can have; hence the
        // cast to unsigned char.
        for (char character : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(character)) ? character : '_';
        return name;
    });

TEST(JSONParser, SixtyFourBitIntegersKeepTheirTypeInArraysAndObjects)
{
    // 5000000000 does not fit into 32 bits, so a reader that went through int would change the
    // value, and one that went through double would change the type.
    auto array = as<Array>(jasonValue(*"[5000000000]"_s));
    auto object = as<Dictionary>(jasonValue(*"{\"n\": 5000000000}"_s));
    ASSERT_TRUE(array && object);
    auto* inArray = as<Number>(array->firstObject());
    auto* inObject = as<Number>(object->objectForKey("n"));
    ASSERT_TRUE(inArray && inObject);
    EXPECT_EQ(inArray->objCType(), TypeCode::LongLong);
    EXPECT_EQ(inObject->objCType(), TypeCode::LongLong);
    EXPECT_EQ(inArray->longLongValue(), 5000000000LL);
}

TEST(JSONParser, NestingBeyondTheLimitIsRefusedByBothReaders)
{
    // A depth of 3 gives [[[1]]].
    auto nested = [](int depth) {
        return String::withUTF8(std::string(depth, '[') + "1" + std::string(depth, ']'));
    };
    // The limit itself is still allowed; the first refused depth is one more.
    auto deepest = nested(MaximumJSONNestingDepth);
    EXPECT_NE(jasonValue(*deepest), nullptr);
    EXPECT_NE(objectFromJSONString(*deepest), nullptr);

    LogCapture log;
    // One past the limit checks the boundary. 200000 levels check that the text is refused before
    // a reader descends into it, since a call for every level could exhaust the stack.
    for (int depth : {MaximumJSONNestingDepth + 1, 200000}) {
        SCOPED_TRACE(depth);
        auto tooDeep = nested(depth);
        EXPECT_EQ(jasonValue(*tooDeep), nullptr);
        EXPECT_EQ(objectFromJSONString(*tooDeep), nullptr);
        // These two can be called directly, without passing through the readers above, and have to
        // refuse such a text as well.
        EXPECT_EQ(arrayFromJasonBracketsBody(*tooDeep), nullptr);
        EXPECT_EQ(dicFromJSONDictionaryContents(*tooDeep), nullptr);
    }
    // The message is expected with the number 256 written out, while the depths above follow the
    // constant, so a change of the limit also concerns this line.
    EXPECT_TRUE(log.contains("JSON text nests deeper than 256 levels; not read"));
}

TEST(JSONParser, LongFlatTextsAreReadWithoutRecursion)
{
    std::string elements;
    // All 100000 elements lie side by side at depth one. A reader that called itself for each next
    // element would run deep here, and a limit that counted elements instead of levels would
    // refuse the text.
    for (int index = 0; index < 100000; ++index)
        elements += (index ? ", " : "") + std::to_string(index);
    auto text = String::withUTF8("[" + elements + "]");
    auto values = as<Array>(jasonValue(*text));
    auto texts = as<Array>(objectFromJSONString(*text));
    ASSERT_TRUE(values && texts);
    EXPECT_EQ(values->count(), 100000u);
    EXPECT_EQ(texts->count(), 100000u);
    // The text reader hands out the last number as a text, hence the quotation marks in the
    // rendering.
    EXPECT_EQ(render(texts->lastObject()), "\"99999\"");
}

TEST(JSONParser, FailuresAreLogged)
{
    LogCapture log;
    // A text left open takes the brackets after it: the structure around it is not closed.
    EXPECT_EQ(jasonValue(*R"([{"a": "x}, 1])"_s), nullptr);
    // The message names the outer array at 0, although the text left open belongs to the object at
    // 1: with its bracket swallowed, the array has no end.
    EXPECT_TRUE(log.contains("jasonValue: the array at 0 is not closed"));
    EXPECT_EQ(jasonValue(*R"({"o": {"a": "x}, "b": 1})"_s), nullptr);
    EXPECT_TRUE(log.contains("jasonValue: the object at 0 is not closed"));

    // One missing bracket leaves three messages in the log. LogCapture's contains lets other lines
    // stand beside them.
    EXPECT_EQ(objectFromJSONString(*"[1, 2"_s), nullptr);
    EXPECT_TRUE(log.contains("Missing closing bracket!"));
    EXPECT_TRUE(log.contains("no stop range found for array"));
    EXPECT_TRUE(log.contains("objectFromJSONString scanningArray 1 scanningDic 0"));
}

TEST(JSONValueReader, ColonOutsideQuotationMarks)
{
    struct Case {
        const char* text;
        size_t from;
        size_t colon;
    };
    // The result counts from the start of the text, not from the index given: in the fourth case
    // the search starts at 2 and answers 6. A colon between quotation marks is passed over, so
    // "a:b":1 gives 5, and a mark left open hides all that follows it.
    const Case cases[] = {
        {R"("a":1)", 0, 3},
        {R"("a:b":1)", 0, 5},
        {"key: \"x\"", 0, 3},
        {R"(x, "a": 1)", 2, 6},
        {"no colon", 0, NotFound},
        {R"("open: 1)", 0, NotFound},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.text);
        EXPECT_EQ(colonRangeInJasonStringFromIndex(*String::withUTF8(example.text), example.from).location, example.colon);
    }
}

TEST(JSONValueReader, QuotedTextReportsTheRangeBetweenTheMarks)
{
    Range range;
    // The opening mark is at 2 and the closing one at 7. The range {3, 4} covers the four
    // characters a, \, / and b as written, while the answer is already decoded to a/b. Start plus
    // length therefore leads to the closing mark. The low opening mark may be closed by a plain
    // one.
    auto text = "x \u201Ea\\/b\" y"_s;
    EXPECT_EQ(render(stringBetweenQuotationMarksInRange(*text, &range, 2).get()), "\"a/b\"");
    EXPECT_EQ(range, (Range {3, 4}));
    // The index has to point at a quotation mark. Here it points at x, and the reader does not
    // search onwards for one.
    EXPECT_EQ(stringBetweenQuotationMarksInRange(*text, &range, 0), nullptr);
    EXPECT_EQ(stringBetweenQuotationMarksInRange(*"\"open"_s, &range, 0), nullptr);
}

TEST(JSONValueReader, UnescapingDecodesInPlace)
{
    struct Case {
        const char* escaped;
        const char* unescaped;
    };
    const Case cases[] = {
        {R"(a\/b)", "a/b"},
        {R"(line\nbreak\rreturn\ttab)", "line\nbreak\rreturn\\ttab"},
        {R"(\"quoted\")", "\"quoted\""},
        // Each pair of backslashes stands for one; a lone one stays.
        {R"(a\\\\b)", "a\\\\b"},
        {R"(a\\\/b)", "a\\/b"},
        {R"(\\newline \frac)", "\\newline \\frac"},
        {R"(\u0041\u00DF)", "A\u00DF"},
        {R"(\uD83D\uDE00)", "\U0001F600"},
        {R"(\uDE00\uD83D)", R"(\uDE00\uD83D)"},
        {R"(\x\u12)", R"(\x\u12)"},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.escaped);
        // A fresh mutable text for each case, since the function changes the text it is given.
        auto text = MutableString::withUTF8(example.escaped);
        unescapeEscapedString(*text);
        EXPECT_EQ(text->utf8(), example.unescaped);
    }
}

TEST(JSONValueReader, BodiesAreReadWithoutTheirBrackets)
{
    EXPECT_EQ(render(dictionaryFromJasonBracesBody(*"\"a\": [1, \"x\"]"_s).get()), R"({a:[1,"x"]})");
    // No comma stands between the two elements, and they are still read as two.
    EXPECT_EQ(render(arrayFromJasonBracketsBody(*"{\"a\": 1} 2.5"_s).get()), "[{a:1},d:2.5]");
    LogCapture log;
    EXPECT_EQ(arrayFromJasonBracketsBody(*"1, [2"_s), nullptr);
    // Positions count within the body that was passed in: in "1, [2" the open bracket is at 3.
    EXPECT_TRUE(log.contains("arrayFromJasonBracketsBody: the array at 3 is not closed"));
}

TEST(JSONTextReader, StopRangeBalancesMarkers)
{
    LogCapture log;
    auto text = "[a[b]c]d]"_s;
    // The search starts behind the opening bracket. The bracket at 2 adds a level and the one at 4
    // takes it away, so the one at 6 is the partner; the last one, at 8, is never reached.
    EXPECT_EQ(stopRangeFromIndex(*text, 1, *"["_s, *"]"_s), (Range {6, 1}));
    // Markers may be longer than one character. The first match at 3 is taken, although another
    // would fit at 4.
    EXPECT_EQ(stopRangeFromIndex(*"<<x>>>"_s, 2, *"<<"_s, *">>"_s), (Range {3, 2}));
    // The one closing bracket belongs to the inner opening one, so nothing is left for the outer
    // array.
    EXPECT_EQ(stopRangeFromIndex(*"[a[b]"_s, 1, *"["_s, *"]"_s), notFoundRange());
    EXPECT_TRUE(log.contains("Missing closing bracket!"));
}

TEST(JSONTextReader, ContentsReadersTakeTheTextBetweenTheBrackets)
{
    // Blank contents are an empty array, not a failure, which would be null.
    EXPECT_EQ(render(arrayFromJSONArrayContents(*" \r\n\t"_s).get()), "[]");
    // An unquoted element runs up to the comma and keeps the space inside it.
    EXPECT_EQ(render(arrayFromJSONArrayContents(*"a b, \"c\", {\"k\": v}"_s).get()), R"(["a b","c",{k:"v"}])");
    // A line break separates members as well as a comma does.
    EXPECT_EQ(render(dicFromJSONDictionaryContents(*"\"k\": [x]\n\"l\": y"_s).get()), R"({k:["x"],l:"y"})");
    LogCapture log;
    // The key lacks its opening quotation mark.
    EXPECT_EQ(dicFromJSONDictionaryContents(*"k\": 1"_s), nullptr);
    EXPECT_TRUE(log.contains("Error B"));
    // A broken first element makes the array unreadable, a later one ends it.
    EXPECT_EQ(arrayFromJSONArrayContents(*"{\"k\": 1"_s), nullptr);
    EXPECT_EQ(render(arrayFromJSONArrayContents(*"1, {\"k\": 1"_s).get()), R"(["1"])");
    EXPECT_TRUE(log.contains("Ouch B"));
}

TEST(JSONTextReader, DiagnosticLogsKeysAndAnswersTheText)
{
    LogCapture log;
    auto text = "{\"a\": \"1\",\n\"b\": 2\n}"_s;
    auto copy = loggedObjectFromJSONString(*text);
    ASSERT_NE(copy, nullptr);
    // The answer is the text that was read, not an object made from it; keys and values go to the
    // log alone, without quotation marks.
    EXPECT_TRUE(copy->isEqualToString(text.get()));
    EXPECT_TRUE(log.contains("key a valueString 1"));
    EXPECT_TRUE(log.contains("key b valueString 2"));

    // The first text ends straight after its value, without a comma, line break or brace; the
    // second lacks the opening mark of its key. Both give null, told apart by the message.
    EXPECT_EQ(loggedObjectFromJSONString(*"\"a\": 1"_s), nullptr);
    EXPECT_TRUE(log.contains("Error A"));
    EXPECT_EQ(loggedObjectFromJSONString(*"a\": 1,"_s), nullptr);
    EXPECT_TRUE(log.contains("Error B"));
}

} // namespace
