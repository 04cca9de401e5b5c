/*
 * Checks searching and cutting of byte data, then the extraction of values from mail-style header
 * text. Byte searches answer ranges whose offsets count from the start of the data, even when the
 * search starts later, and a miss is a not-found range. The header functions answer strings, with
 * nil for a missing key and an empty string for a key without a value.
 */
#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Internet/SRHeaderValues.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Ref<Data> searchedBytes(std::string_view text)
{
    return Data::withString(text);
}

} // namespace

TEST(DataSearching, HasPrefixNeedsAStrictlyShorterPrefix)
{
    struct Case {
        const char* data;
        const char* prefix;
        bool expected;
    };
    // Equal data is not a prefix here, so "abc" against "abc" is false, while the empty prefix
    // matches.
    const Case cases[] = {
        {"abc", "ab", true},
        {"abc", "", true},
        {"abc", "abc", false},
        {"ab", "abc", false},
        {"abc", "b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data) + " / " + c.prefix);
        EXPECT_EQ(hasPrefix(*searchedBytes(c.data), *searchedBytes(c.prefix)), c.expected);
    }
}

TEST(DataSearching, SubdataCutsAtTheIndex)
{
    Ref<Data> data = searchedBytes("abc");
    EXPECT_EQ(subdataFromIndex(*data, 1)->view(), "bc");
    EXPECT_EQ(subdataFromIndex(*data, 3)->view(), "");
    // An index equal to the length gives empty data and one beyond it gives nil. Cutting up to an
    // index clamps instead, so 10 answers all three bytes.
    EXPECT_EQ(subdataFromIndex(*data, 4), nullptr);
    EXPECT_EQ(subdataToIndex(*data, 2)->view(), "ab");
    EXPECT_EQ(subdataToIndex(*data, 10)->view(), "abc");
}

TEST(DataSearching, RangesAreByteOffsetsWithinTheGivenRange)
{
    // The first line takes bytes 0 to 16, the second starts at 17, the blank line's four bytes
    // start at 32 and the body at 36, for 40 bytes in all.
    Ref<Data> data = searchedBytes("Content-Type: a\r\ncontent-type: b\r\n\r\nbody");
    EXPECT_EQ(rangeOfChar(*data, ':'), (Range {12, 1}));
    // The range reaches past the end and is cut to the data; one that starts past the end finds
    // nothing.
    EXPECT_EQ(rangeOfChar(*data, ':', 0, {13, 100}), (Range {29, 1}));
    EXPECT_EQ(rangeOfChar(*data, '#'), notFoundRange());
    EXPECT_EQ(rangeOfChar(*data, 'C', 0, {500, 3}), notFoundRange());

    EXPECT_EQ(rangeOfCString(*data, "content-type", 0, {0, data->length()}), (Range {17, 12}));
    EXPECT_EQ(rangeOfCString(*data, "content-type", CaseInsensitiveSearch, {0, data->length()}), (Range {0, 12}));
    // Starting at 1 leaves out the first "C", so the match moves on to the second line.
    EXPECT_EQ(rangeOfCString(*data, "CONTENT", CaseInsensitiveSearch, {1, 30}), (Range {17, 7}));
    // The match must lie completely inside the range.
    EXPECT_EQ(rangeOfCString(*data, "content", 0, {0, 20}), notFoundRange());
    EXPECT_EQ(rangeOfCString(*data, "", 0, {0, data->length()}), notFoundRange());

    EXPECT_EQ(rangeOfString(*data, *"\r\n\r\n"_s, StringEncoding::ASCII), (Range {32, 4}));
    // Byte 16 is the line feed of the first line end, so that pair is already split and the next
    // one is found.
    EXPECT_EQ(rangeOfString(*data, *"\r\n"_s, StringEncoding::ASCII, {16, 20}), (Range {32, 2}));
    EXPECT_EQ(rangeOfData(*data, *searchedBytes("body")), (Range {36, 4}));
    EXPECT_EQ(rangeOfData(*data, *searchedBytes("bodyx")), notFoundRange());

    EXPECT_EQ(indexOfLastOccuranceOfCharacter(*data, ':'), 29);
    EXPECT_EQ(indexOfLastOccuranceOfCharacter(*data, 'y'), 39);
    EXPECT_EQ(indexOfLastOccuranceOfCharacter(*data, '#'), -1);
}

TEST(DataSearching, StringValueAfterKeyTakesTheRestOfTheLineWithoutQuotes)
{
    // The last line has two quotes before its value and one after it; all three are gone from the
    // result.
    Ref<String> head = "Content-Type: text/plain\r\nContent-Disposition: attachment; filename=\"a.pdf\"\r\nX: \"\"quoted\"\r\n"_s;
    EXPECT_EQ(stringValueAfterKey(*head, *"Content-Type: "_s)->utf8(), "text/plain");
    EXPECT_EQ(stringValueAfterKey(*head, *"filename="_s)->utf8(), "a.pdf");
    EXPECT_EQ(stringValueAfterKey(*head, *"X: "_s)->utf8(), "quoted");
    EXPECT_EQ(stringValueAfterKey(*"Subject: "_s, *"Subject: "_s)->utf8(), "");
    EXPECT_EQ(stringValueAfterKey(*head, *"Subject: "_s), nullptr);
}

TEST(DataSearching, HeaderLinesAndParametersAreFoundAtTheirPlace)
{
    // "To: " also occurs inside "Reply-To: ", so a plain search would give the wrong address. The
    // match has to begin a line and ignores case, as "to: " shows. The boundary sits on a
    // continuation line and holds a ";" within its quotes, which must not end the value.
    Ref<String> head = "Reply-To: anna@example.org\nto: dispo@example.com\nContent-Type: multipart/mixed;\n\tboundary=\"=_b;1\"; x=y\n"_s;
    EXPECT_EQ(headerLineValue(*head, *"To: "_s)->utf8(), "dispo@example.com");
    EXPECT_EQ(headerLineValue(*head, *"Reply-To: "_s)->utf8(), "anna@example.org");
    EXPECT_EQ(headerLineValue(*head, *"From: "_s), nullptr);
    EXPECT_EQ(mimeParameter(*head, *"boundary="_s)->utf8(), "=_b;1");
    EXPECT_EQ(mimeParameter(*"form-data; boundary=abc; charset=utf-8"_s, *"boundary="_s)->utf8(), "abc");
    EXPECT_EQ(mimeParameter(*"attachment; filename=x.pdf\r\n"_s, *"filename="_s)->utf8(), "x.pdf");
    EXPECT_EQ(mimeParameter(*head, *"filename="_s), nullptr);
}
