/*
 * Checks the HTTP client against fake servers that record what they were sent, together with the
 * MD5 and digest functions it relies on. The digest functions are first tried with fixed inputs,
 * then through an exchange in which the client asks, is challenged and asks again with
 * credentials. The plain GET, POST and multipart senders are compared with the exact bytes of head
 * and body. The functions that build answers for a small server are checked by their text alone,
 * without a connection.
 */
#include "Baserik/Internet/HTTPDigest.h"
#include "Baserik/Internet/SRHTTPRequest.h"
#include "Baserik/JSON/NSStringJasonExtension.h"
#include "Baserik/Strings/MD5Extension.h"
#include "CompactRendering.h"
#include "Platform/Core/tests/FakeHTTPServer.h"
#include "LogCapture.h"
#include "Platform/Core/tests/RefusingPort.h"

#include <gtest/gtest.h>

namespace {

const Ref<String> LoopbackHost = "127.0.0.1"_s;

// Nil becomes "(nil)", so that a failed request cannot pass for an empty reply.
std::string replyText(const Ref<Data>& data) { return data ? std::string(data->view()) : "(nil)"; }


TEST(MD5Extension, DigestsTheUTF8BytesInLowerCaseHex)
{
    struct Case {
        const char* text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"Grüße", "49c5f675b49037b6044b803ac9d1a6d7"},
    };
    // The last text holds two characters outside ASCII, so its digest depends on the bytes being
    // UTF-8.
    for (const Case& example : cases)
        EXPECT_EQ(md5(*String::withUTF8(example.text))->utf8(), example.digest) << example.text;
}

TEST(HTTPDigest, AnswersTheChallengeOfTheStandardsExample)
{
    HTTPDigestChallenge challenge = digestChallengeFromHeader(
        *"Digest realm=\"testrealm@host.com\", qop=\"auth\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""_s);
    // The client nonce is passed in as an argument, so the response can be compared with a fixed
    // value. The nonce count is 00000001 because this is the first request made with that server
    // nonce.
    Ref<String> authorization = digestAuthorization(challenge, *"GET"_s, *"/dir/index.html"_s, *"Mufasa"_s, *"Circle Of Life"_s, *"0a4f113b"_s);
    EXPECT_EQ(authorization->utf8(),
        "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
        "qop=auth, nc=00000001, cnonce=\"0a4f113b\", response=\"6629fae49393a05397450978507c4ef1\"");
}

// The camera's exchange: a challenge with a nonce, then the picture for the right answer.
TEST(HTTPDigest, ExchangeAgainstAServerThatChallengesFirst)
{
    // The server's nonce is fixed, so of the values that go into the response only the client
    // nonce has to be read from the request.
    const std::string challenge = "WWW-Authenticate: Digest realm=\"cam\", nonce=\"4e6f6e6365\", qop=\"auth\"\r\n";
    std::vector<std::string> clientNonces;
    // The exchange runs twice against servers with the same challenge, so that the client nonces
    // of the two runs can be compared at the end.
    for (int exchange = 0; exchange < 2; ++exchange) {
        FakeHTTPServer server({FakeHTTPServer::answer("401 Unauthorized", "denied", challenge), FakeHTTPServer::answer("200 OK", "JPEG-BYTES")});
        Ref<Data> picture = SRHTTPRequest::digestAuthenticatedBody(*LoopbackHost, server.port(), *"/picture"_s, *"admin"_s, *"s3cret"_s);
        EXPECT_EQ(replyText(picture), "JPEG-BYTES");

        auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        // The first request goes out without credentials: realm and nonce are known only after the
        // 401.
        EXPECT_EQ(requests[0].header("Authorization"), "");
        std::string authorization = requests[1].header("Authorization");
        size_t cnonceStart = authorization.find("cnonce=\"");
        ASSERT_NE(cnonceStart, std::string::npos) << authorization;
        // The search text cnonce=" is 8 characters long, so the value starts 8 after the match and
        // runs up to the next quote.
        std::string cnonce = authorization.substr(cnonceStart + 8, authorization.find('"', cnonceStart + 8) - cnonceStart - 8);
        clientNonces.push_back(cnonce);
        // The response is worked out here independently of the client: one hash over user, realm
        // and password, one over method and path, and a third that joins them with the nonce, the
        // count, the client nonce and the qop.
        std::string ha1 = md5(*"admin:cam:s3cret"_s)->utf8();
        std::string ha2 = md5(*"GET:/picture"_s)->utf8();
        std::string response = md5(*String::withUTF8(ha1 + ":4e6f6e6365:00000001:" + cnonce + ":auth:" + ha2))->utf8();
        EXPECT_EQ(authorization, "Digest username=\"admin\", realm=\"cam\", nonce=\"4e6f6e6365\", uri=\"/picture\", qop=auth, nc=00000001, cnonce=\""
                + cnonce + "\", response=\"" + response + "\"");
    }
    // A client nonce must be new for each exchange.
    EXPECT_NE(clientNonces[0], clientNonces[1]);
}

TEST(HTTPDigest, AcceptedAtOnceOrRefusedTwice)
{
    {
        // A server that does not challenge gets a single request, and its body is returned at
        // once.
        FakeHTTPServer server({FakeHTTPServer::answer("200 OK", "open")});
        EXPECT_EQ(replyText(SRHTTPRequest::digestAuthenticatedBody(*LoopbackHost, server.port(), *"/p"_s, *"u"_s, *"p"_s)), "open");
        EXPECT_EQ(server.requests().size(), 1u);
    }
    LogCapture log;
    // The same 401 meets both requests. The count of two shows that the client answers one
    // challenge and then gives up with nil; without that limit a wrong password would keep it
    // asking. A refused connection gives nil as well.
    FakeHTTPServer server({FakeHTTPServer::answer("401 Unauthorized", "", "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=auth\r\n")});
    EXPECT_EQ(SRHTTPRequest::digestAuthenticatedBody(*LoopbackHost, server.port(), *"/p"_s, *"u"_s, *"wrong"_s), nullptr);
    EXPECT_EQ(server.requests().size(), 2u);
    RefusingPort refusing;
    EXPECT_EQ(SRHTTPRequest::digestAuthenticatedBody(*LoopbackHost, refusing.port(), *"/p"_s, *"u"_s, *"p"_s), nullptr);
}

TEST(HTTPRequest, GetSendsTheAuthorizationAsGivenOrAsBasicCredential)
{
    struct Case {
        const char* authorization;
        const char* header;
    };
    // A value that already names its scheme, Basic or Digest, is sent unchanged, and a bare
    // credential gets "Basic " put before it. For an empty or nil authorization the server finds
    // no value.
    const Case cases[] = {
        {"Basic YWxhZGRpbjpvcGVu", "Basic YWxhZGRpbjpvcGVu"},
        {"YWxhZGRpbjpvcGVu", "Basic YWxhZGRpbjpvcGVu"},
        {"Digest username=\"x\"", "Digest username=\"x\""},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.authorization ? example.authorization : "nil");
        FakeHTTPServer server({FakeHTTPServer::answer("200 OK", "fine")});
        Ref<String> authorization = example.authorization ? String::withUTF8(example.authorization) : nullptr;
        Ref<Data> reply = SRHTTPRequest::sendGETRequest(nullptr, *LoopbackHost, server.port(), *"/status"_s, authorization.get());
        // The plain senders return the whole answer, status line and headers included, unlike
        // digestAuthenticatedBody, which gives back the body alone.
        EXPECT_EQ(replyText(reply), FakeHTTPServer::answer("200 OK", "fine"));
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].header("Authorization"), example.header);
    }
}

// Content-Length counts UTF-8 bytes and not characters. "name=Müller" has 11 characters but 12
// bytes, and "name=Jürgen Groß" has 16 characters but 18 bytes. A length in characters would make
// the server cut the body short.
TEST(HTTPRequest, HeadsCountTheBodyInBytes)
{
    FakeHTTPServer server({FakeHTTPServer::answer("200 OK", "")});
    SRHTTPRequest::sendGETRequest(String::withUTF8("name=Müller").get(), *LoopbackHost, server.port(), *"/find"_s);
    SRHTTPRequest::sendPOSTRequest(String::withUTF8("name=Jürgen Groß").get(), *LoopbackHost, server.port(), *"/store"_s, "c2VjcmV0"_s.get());
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].head,
        "GET /find HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAccept: */*\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 12\r\n\r\n");
    EXPECT_EQ(requests[0].body, "name=Müller");
    EXPECT_EQ(requests[1].head,
        "POST /store HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic c2VjcmV0\r\nConnection: close\r\nAccept: */*\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 18\r\n\r\n");
    EXPECT_EQ(requests[1].body, "name=Jürgen Groß");
}

TEST(HTTPRequest, MultipartPartsFollowTheirDelimiterWithoutALineBreakAfterTheContent)
{
    FakeHTTPServer server({FakeHTTPServer::answer("200 OK", "stored")});
    // An entry whose key ends in a colon becomes a header line of the part, and "content" supplies
    // its bytes. The CR LF at the end of the content belongs to the caller's data; the sender adds
    // none of its own before the next delimiter.
    auto part = Dictionary::withEntries({
        {"Content-Disposition:"_s, "form-data; name=\"file\"; filename=\"a.txt\""_s},
        {"content"_s, Data::withString("line\r\n")},
    });
    Ref<Data> reply = SRHTTPRequest::sendMultiFormData(*Array::withObjects({part}), *LoopbackHost, server.port(), *"/upload"_s, nullptr);
    EXPECT_EQ(replyText(reply), FakeHTTPServer::answer("200 OK", "stored"));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    std::string contentType = request.header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    // The fixed beginning of the boundary is 23 characters long. What follows it is not predicted
    // here but taken from the header, so the body is checked against the boundary the request
    // really announced.
    ASSERT_EQ(contentType.substr(0, prefix.size() + 23), prefix + "----BaserikFormBoundary");
    std::string boundaryLine = contentType.substr(prefix.size()) + "\r\n";
    // The body puts two more dashes before the announced boundary, as multipart delimiters
    // require.
    EXPECT_EQ(request.body, "--" + boundaryLine + "Content-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n\r\nline\r\n--" + boundaryLine);
    EXPECT_EQ(request.header("Content-Length"), std::to_string(request.body.size()));
}

// Each sender reports a refused connection as nil, so callers must test the reply before they read
// it. The missing body and the empty list of parts make no difference to that.
TEST(HTTPRequest, NoConnectionGivesNil)
{
    LogCapture log;
    RefusingPort refusing;
    const int port = refusing.port();
    EXPECT_EQ(SRHTTPRequest::sendGETRequest(nullptr, *LoopbackHost, port, *"/"_s), nullptr);
    EXPECT_EQ(SRHTTPRequest::sendPOSTRequest(nullptr, *LoopbackHost, port, *"/"_s), nullptr);
    EXPECT_EQ(SRHTTPRequest::sendMultiFormData(*Array::array(), *LoopbackHost, port, *"/"_s), nullptr);
}

TEST(HTTPRequest, AnswerHeadsForASmallServer)
{
    // "Grüße" has 5 characters and 7 bytes, and the head states 7. A nil body gives a complete
    // head with length 0.
    Ref<Data> answer = SRHTTPRequest::HTTPResponseWithContentType(*"text/plain"_s, *"close"_s, Data::withString("Grüße").get());
    EXPECT_EQ(replyText(answer), "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\nGrüße");
    EXPECT_EQ(replyText(SRHTTPRequest::HTTPResponseWithContentType(*"text/plain"_s, *"close"_s, nullptr)),
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");

    // The status line stays 200 OK even for an error; a client learns of the failure from the JSON
    // in the body.
    std::string error = replyText(SRHTTPRequest::HTTPErrorWithContentType(*"application/json"_s, *"close"_s, *"no \"such\" row"_s));
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: ";
    ASSERT_EQ(error.substr(0, head.size()), head);
    // The body starts 4 characters after the match, behind the two line ends that close the head.
    std::string body = error.substr(error.find("\r\n\r\n") + 4);
    EXPECT_EQ(error.substr(head.size(), error.find("\r\n", head.size()) - head.size()), std::to_string(body.size()));
    // Parsing the body gives the message back with its inner quotes, so they were escaped when it
    // was written. The rendering shows them bare, and it shows success as the string "false", not
    // as a boolean.
    EXPECT_EQ(render(jasonValue(*String::withUTF8(body)).get()), R"({success:"false",message:"no "such" row"})");
    EXPECT_NE(error.find("\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"), std::string::npos);
}

} // namespace
