/*
 * Writes HTTP heads by hand and leaves the connection work to the exchange function. The answer
 * builders only produce bytes, while the request methods compose a head, send it with its body
 * over a new connection and answer the raw reply. The digest method is built on the plain GET: it
 * sends one request, parses the reply and, if refused, computes an authorization from the
 * challenge and sends a second one. No state is kept between calls, so a later fetch starts again
 * without authorization.
 */
#include "Baserik/Internet/SRHTTPRequest.h"

#include "Baserik/Internet/HTTPDigest.h"
#include "Baserik/Internet/HTTPExchange.h"
#include "Baserik/Internet/SRHTTPParsing.h"
#include "Baserik/JSON/SRJsonExporter.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SRHTTPRequest, Object);

namespace {

constexpr const char* CameraPicturePath = "/ISAPI/Streaming/channels/101/picture";
constexpr int CameraPort = 80;

Ref<Data> utf8Data(const String& text) { return text.dataUsingEncoding(StringEncoding::UTF8); }

bool isEmpty(const String* text) { return !text || text->length() == 0; }

Ref<Data> answerWithHead(const char* status, const String& contentType, const String& connection, const Data* content)
{
    size_t length = content ? content->length() : 0;
    auto answer = MutableData::data();
    // The length is the content's byte count, and the empty line at the end closes the head, so
    // the content can follow directly.
    answer->appendData(*utf8Data(*String::format("HTTP/1.1 %s\r\nContent-Length: %lu\r\nContent-Type: %@\r\nConnection: %@\r\n\r\n", status,
        static_cast<unsigned long>(length), &contentType, &connection)));
    if (length)
        answer->appendData(*content);
    return answer;
}

// "Authorization: ...\r\n" for the value, nothing without one.
Ref<String> authorizationLine(const String* value, const char* scheme)
{
    // The result is put into the middle of a head. It must therefore be either a whole line with
    // its CR LF or nothing at all, since a bare line break there would end the head early.
    if (isEmpty(value))
        return String::string();
    return String::format("Authorization: %s%@\r\n", scheme, value);
}

Ref<String> getAuthorization(const String* authorization)
{
    // A value that already names its scheme goes out unchanged; a bare "abc" becomes "Basic abc".
    // An empty value takes this path too and yields no line.
    if (isEmpty(authorization) || authorization->hasPrefix(*"Digest "_s) || authorization->hasPrefix(*"Basic "_s))
        return authorizationLine(authorization, "");
    return authorizationLine(authorization, "Basic ");
}

// Writes each part as delimiter, header lines, empty line and content. The boundary line brings
// its own CR LF, so the delimiter needs none added. Elements that are not dictionaries are
// skipped.
Ref<Data> multipartBody(const Array& parts, const String& boundaryLine)
{
    auto body = MutableData::data();
    Ref<Data> delimiter = utf8Data(*String::format("--%@", &boundaryLine));
    for (const Ref<Object>& element : parts) {
        auto* part = as<Dictionary>(element.get());
        if (!part)
            continue;
        body->appendData(*delimiter);
        Ref<Data> content;
        for (const auto& [key, value] : *part) {
            // The content is held back until all headers are written, because the dictionary may
            // hand it out before them.
            if (auto* name = as<String>(key.get()); name && name->isEqualToASCII("content")) {
                content = as<Data>(value);
                continue;
            }
            // The key brings its colon, so "Content-Type:" and "text/plain" become the line
            // "Content-Type: text/plain".
            body->appendData(*utf8Data(*String::format("%@ %@\r\n", key, value)));
        }
        body->appendData(*utf8Data(*"\r\n"_s));
        if (content)
            body->appendData(*content);
    }
    body->appendData(*delimiter);
    return body;
}

Ref<String> replyStatus(const Dictionary* reply)
{
    // The parser files the status line under its first word, so "HTTP/1.1 401 Unauthorized" is
    // found here as "401 Unauthorized".
    return reply ? as<String>(reply->objectForKey(*"HTTP/1.1"_s)) : nullptr;
}

bool isUnauthorized(const Dictionary* reply)
{
    Ref<String> status = replyStatus(reply);
    return status && status->isEqualToASCII("401 Unauthorized");
}

Ref<Data> replyBody(const Dictionary* reply) { return reply ? as<Data>(reply->objectForKey(*"contents"_s)) : nullptr; }

} // namespace

Ref<Data> SRHTTPRequest::HTTPResponseWithContentType(const String& contentType, const String& connection, const Data* content)
{
    return answerWithHead("200 OK", contentType, connection, content);
}

Ref<Data> SRHTTPRequest::HTTPErrorWithContentType(const String& contentType, const String& connection, const String& message)
{
    auto failure = Dictionary::withEntries({{"success"_s, "false"_s}, {"message"_s, Ref<Object>(as<String>(message.copy()))}});
    return answerWithHead("200 OK", contentType, connection, utf8Data(*jasonString(failure.get())).get());
}

Ref<Data> SRHTTPRequest::sendGETRequest(const String* body, const String& address, int port, const String& file, const String* authorization)
{
    // "Connection: close" asks the server to end the connection after its reply, which is what the
    // reading up to the end of file waits for. The head stops after a header line, because the
    // length and the empty line are added with the body.
    Ref<String> head = String::format(
        "GET %@ HTTP/1.1\r\nHost: %@\r\n%@Connection: close\r\nAccept: */*\r\nContent-Type: application/x-www-form-urlencoded\r\n", &file,
        &address, getAuthorization(authorization));
    Ref<Data> bodyData = body ? utf8Data(*body) : nullptr;
    return exchangeOverNewConnection(&address, port, *httpRequestWithBody(*head, bodyData.get()), HTTPAnswerEnd::EndOfFile);
}

Ref<Data> SRHTTPRequest::sendPOSTRequest(const String* body, const String& address, int port, const String& file, const String* credential)
{
    Ref<String> head = String::format(
        "POST %@ HTTP/1.1\r\nHost: %@\r\n%@Connection: close\r\nAccept: */*\r\nContent-Type: application/x-www-form-urlencoded\r\n", &file,
        &address, authorizationLine(credential, "Basic "));
    Ref<Data> bodyData = body ? utf8Data(*body) : nullptr;
    Ref<Data> reply = exchangeOverNewConnection(&address, port, *httpRequestWithBody(*head, bodyData.get()), HTTPAnswerEnd::EndOfFile);
    SRLog("readDataToEndOfFile delivered data %d", reply ? static_cast<int>(reply->length()) : 0);
    return reply;
}

Ref<Data> SRHTTPRequest::sendMultiFormData(const Array& parts, const String& address, int port, const String& file, const String* credential)
{
    SRLog("sendMultiFormData %@", &parts);
    // The CR LF at its end serves twice: it closes the Content-Type line of the head and each
    // delimiter line in the body. The head names the boundary with four leading dashes, and the
    // delimiters show six because "--" is put in front. The unique string makes it unlikely that a
    // part's bytes contain the boundary.
    Ref<String> boundaryLine = String::format("----BaserikFormBoundary%@\r\n", ProcessInfo::processInfo().globallyUniqueString());
    Ref<String> head = String::format("POST %@ HTTP/1.1\r\nHost: %@\r\n%@Content-Type: multipart/form-data; boundary=%@", &file, &address,
        authorizationLine(credential, "Basic "), boundaryLine);
    return exchangeOverNewConnection(&address, port, *httpRequestWithBody(*head, multipartBody(parts, *boundaryLine).get()),
        HTTPAnswerEnd::EndOfFile);
}

Ref<Data> SRHTTPRequest::imageFromHIKVisionCameraWithIPAddress(const String& address, const String& username, const String& password)
{
    return digestAuthenticatedBody(address, CameraPort, *String::withUTF8(CameraPicturePath), username, password);
}

Ref<Data> SRHTTPRequest::digestAuthenticatedBody(const String& address, int port, const String& path, const String& username,
    const String& password)
{
    Ref<Data> first = sendGETRequest(nullptr, address, port, path);
    if (!first)
        return nullptr;
    Ref<Dictionary> reply = httpDictionary(*first);
    // A reply that could not be parsed is nil and counts as not refused, so its body is answered
    // as nil. Past this line the reply is a dictionary.
    if (!isUnauthorized(reply.get()))
        return replyBody(reply.get());
    auto* header = as<String>(reply->objectForKey(*"WWW-Authenticate:"_s));
    HTTPDigestChallenge challenge = digestChallengeFromHeader(header ? *header : *String::string());
    // The method and path hashed here must be those of the request sent next, or the server's own
    // hash will differ.
    Ref<String> authorization = digestAuthorization(challenge, *"GET"_s, path, username, password, *newDigestClientNonce());
    // The value begins with "Digest ", so the GET sends it without adding a Basic scheme.
    Ref<Data> second = sendGETRequest(nullptr, address, port, path, authorization.get());
    if (!second)
        return nullptr;
    reply = httpDictionary(*second);
    // A second refusal ends the attempt, so there are at most two requests. A reply with another
    // status, such as "404 Not Found", still has its body answered.
    if (isUnauthorized(reply.get())) {
        SRLog("httpDic %@", reply);
        return nullptr;
    }
    return replyBody(reply.get());
}
