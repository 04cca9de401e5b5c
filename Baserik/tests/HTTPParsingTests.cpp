/*
 * Feeds HTTP messages written out as text through the parsers and checks the dictionaries that
 * come back. A head line becomes an entry keyed by its text up to the first blank, and the body
 * sits under "contents", as bytes at first. The length-checking variant refuses a message whose
 * body does not match its Content-Length, and the decoding variant goes on to turn bodies into
 * strings or arrays of parts according to their type. The two entry helpers stand for a missing or
 * wrongly typed value with a marker text, so one comparison covers presence, class and value.
 */
#include "Baserik/Internet/SRHTTPParsing.h"

#include "LogCapture.h"
#include "Platform/Core/Collections/Array.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Ref<Data> message(std::string_view text)
{
    return Data::withString(text);
}

// A null dictionary, an absent key and a value of another class all end as "<no string>", so a
// failed lookup shows up as a failed comparison and not as a crash.
std::string stringEntry(const Dictionary* dictionary, std::string_view key)
{
    auto* value = dictionary ? as<String>(dictionary->objectForKey(key)) : nullptr;
    return value ? value->utf8() : "<no string>";
}

// Compares by class as well as by bytes: a body already decoded to a String gives "<no data>"
// here. An empty body gives "", which stays distinct from a missing one.
std::string dataEntry(const Dictionary* dictionary, std::string_view key)
{
    auto* value = dictionary ? as<Data>(dictionary->objectForKey(key)) : nullptr;
    return value ? std::string(value->view()) : "<no data>";
}

} // namespace

TEST(HTTPParsing, HeadLinesAreKeyedByTheTextBeforeTheFirstBlank)
{
    LogCapture log;
    Ref<Dictionary> request = httpDictionary(*message(
        "POST /cgi/login HTTP/1.1\r\nHost: intranet:8080\r\nContent-Type: text/plain; charset=utf-8\r\nX-Empty:\r\n\r\nline one\r\n\r\nline two"));
    ASSERT_TRUE(request);
    EXPECT_EQ(stringEntry(request.get(), "POST"), "/cgi/login HTTP/1.1");
    EXPECT_EQ(stringEntry(request.get(), "Host:"), "intranet:8080");
    EXPECT_EQ(stringEntry(request.get(), "Content-Type:"), "text/plain; charset=utf-8");
    // A header with nothing after its colon leaves no entry, which is why the count below is 4:
    // POST, Host:, Content-Type: and contents.
    EXPECT_EQ(request->objectForKey("X-Empty:"), nullptr);
    // The first empty line ends the head; a later one belongs to the body and stays in it.
    EXPECT_EQ(dataEntry(request.get(), "contents"), "line one\r\n\r\nline two");
    EXPECT_EQ(request->count(), 4u);

    // Bare line feeds end head lines too, and a head followed by no body still gets an empty
    // "contents".
    Ref<Dictionary> response = httpDictionary(*message("HTTP/1.1 401 Unauthorized\nWWW-Authenticate: Digest realm=\"cam\"\n\n"));
    ASSERT_TRUE(response);
    EXPECT_EQ(stringEntry(response.get(), "HTTP/1.1"), "401 Unauthorized");
    EXPECT_EQ(stringEntry(response.get(), "WWW-Authenticate:"), "Digest realm=\"cam\"");
    EXPECT_EQ(dataEntry(response.get(), "contents"), "");
}

TEST(HTTPParsing, AHeadWithoutBlankLineGivesNil)
{
    LogCapture log;
    EXPECT_EQ(httpDictionary(*message("GET / HTTP/1.1\r\nHost: a\r\n")), nullptr);
    // The log line carries the refused message in upper-case hex, two digits a byte, so its CR LF
    // pairs appear as 0D0A.
    EXPECT_TRUE(log.contains("Tried to generate httpDictionary but did not find double LF in "
                             "474554202F20485454502F312E310D0A486F73743A20610D0A"));
    EXPECT_EQ(decodedHTTPStreamWithRequiredContentLength(*message("GET /"), false), nullptr);
}

TEST(HTTPParsing, TheRequiredContentLengthWaitsForTheWholeBody)
{
    struct Case {
        const char* request;
        bool complete;
    };
    // The body "user=anna" has 9 bytes. A stated 10 is too many and a stated 3 too few, so the
    // length has to match exactly; the header's name matches in either case. A POST body without
    // the header is refused, while a GET with neither header nor body passes.
    const Case cases[] = {
        {"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nuser=anna", false},
        {"POST / HTTP/1.1\r\nContent-Length: 9\r\n\r\nuser=anna", true},
        {"POST / HTTP/1.1\r\ncontent-length: 9\r\n\r\nuser=anna", true},
        {"POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nuser=anna", false},
        {"POST / HTTP/1.1\r\n\r\nuser=anna", false},
        {"GET / HTTP/1.1\r\n\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        LogCapture log;
        Ref<Dictionary> checked = httpDictionaryWithRequiredContentLength(*message(c.request), true);
        EXPECT_EQ(checked != nullptr, c.complete);
        // The log line appears exactly when the dictionary is refused. The capture is made anew
        // for each case, so the line from one refusal cannot count for the next.
        EXPECT_EQ(log.contains("length passt noch nicht!  returning nil ..."), !c.complete);
        EXPECT_EQ(decodedHTTPStreamWithRequiredContentLength(*message(c.request), true) != nullptr, c.complete);
        // With the requirement switched off, the same messages are accepted whatever their length
        // says.
        EXPECT_TRUE(httpDictionaryWithRequiredContentLength(*message(c.request), false));
    }
    Ref<Dictionary> unchecked = httpDictionary(*message(cases[0].request));
    EXPECT_EQ(dataEntry(unchecked.get(), "contents"), "user=anna");
}

TEST(HTTPParsing, FormDataPartsBecomeHTTPDictionaries)
{
    // The explicit length of 13 keeps the zero byte and what follows it; without it the string
    // would end after 8 bytes. The content closes with CR LF and two dashes, the beginning of a
    // delimiter, so a splitter must compare the whole boundary before it ends a part.
    const std::string file("\x89PNG\r\n\x1a\n\x00\r\n--", 13);
    const std::string body = "--XyZ\r\n"
                             "Content-Disposition: form-data; name=\"user\"\r\n\r\n"
                             "anna\r\n"
                             "--XyZ\r\n"
                             "Content-Disposition: form-data; name=\"scan\"; filename=\"scan.png\"\r\n"
                             "Content-Type: image/png\r\n\r\n"
                             + file + "\r\n"
                             "--XyZ--\r\n";
    // The length is computed from the finished body because the call below requires it to match.
    const std::string request = "POST /upload HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body;
    LogCapture log;
    Ref<Dictionary> decoded = decodedHTTPStreamWithRequiredContentLength(*message(request), true);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(stringEntry(decoded.get(), "POST"), "/upload HTTP/1.1");
    // For form data "contents" holds an Array in place of the bytes. Its elements have the shape
    // of a parsed message: header entries plus a "contents" of their own as Data.
    auto* parts = as<Array>(decoded->objectForKey("contents"));
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->count(), 2u);
    auto* user = as<Dictionary>(parts->objectAtIndex(0));
    EXPECT_EQ(stringEntry(user, "Content-Disposition:"), "form-data; name=\"user\"");
    EXPECT_EQ(dataEntry(user, "contents"), "anna");
    auto* scan = as<Dictionary>(parts->objectAtIndex(1));
    EXPECT_EQ(stringEntry(scan, "Content-Disposition:"), "form-data; name=\"scan\"; filename=\"scan.png\"");
    EXPECT_EQ(stringEntry(scan, "Content-Type:"), "image/png");
    EXPECT_EQ(dataEntry(scan, "contents"), file);
}

TEST(HTTPParsing, TextBodiesBecomeStrings)
{
    struct Case {
        std::string contentType;
        std::string body;
        std::string text;
    };
    // The last body is not valid UTF-8: FC and DF are ü and ß in Latin-1, and the expected text
    // holds the same characters as UTF-8. The literals are split before the "e" because it would
    // otherwise be read as another hex digit of the escape.
    const Case cases[] = {
        {"application/x-www-form-urlencoded", "user=anna&password=geheim%21", "user=anna&password=geheim%21"},
        {"application/json; charset=utf-8", "{\"ort\":\"K\xc3\xb6ln\"}", "{\"ort\":\"K\xc3\xb6ln\"}"},
        {"text/plain", "Gr\xfc\xdf" "e", "Gr\xc3\xbc\xc3\x9f" "e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        LogCapture log;
        Ref<Dictionary> decoded = decodedHTTPStreamWithRequiredContentLength(
            *message("POST / HTTP/1.1\r\nContent-Type: " + c.contentType + "\r\n\r\n" + c.body), false);
        EXPECT_EQ(stringEntry(decoded.get(), "contents"), c.text);
    }
}

// A body stays Data when its type is an image and also when the head names no type.
TEST(HTTPParsing, OtherBodiesStayBytes)
{
    const std::string jpeg("\xff\xd8\xff\xe0", 4);
    for (std::string head : {"HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n\r\n", "HTTP/1.1 200 OK\r\n\r\n"}) {
        Ref<Dictionary> decoded = decodedHTTPStreamWithRequiredContentLength(*message(head + jpeg), false);
        EXPECT_EQ(dataEntry(decoded.get(), "contents"), jpeg);
    }
}
