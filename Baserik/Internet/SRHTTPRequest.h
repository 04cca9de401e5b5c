#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

class Array;

// The simplest HTTP work of the system, without an HTTP library: heads of answers for a small
// server, GET, POST and multipart POST requests over a fresh TCP connection each, and a still
// picture from an IP camera behind HTTP Digest authentication (RFC 2617).
//
// The request operations block until the server closes the connection and answer the complete
// reply (status line and headers included), or nil when no connection comes about. Every head
// counts its body in bytes.
class SRHTTPRequest : public Object {
    OBJECT_CLASS(SRHTTPRequest)
public:
    // "HTTP/1.1 200 OK" with Content-Length, Content-Type and Connection, then the content.
    static Ref<Data> HTTPResponseWithContentType(const String& contentType, const String& connection, const Data* content);
    // The same "200 OK" head, then the JSON text of {"success": "false", "message": message}: the
    // failure is told in the body, which is what the pages reading these answers look at.
    static Ref<Data> HTTPErrorWithContentType(const String& contentType, const String& connection, const String& message);

    // A form-encoded GET with the body (none when nil). An authorization that starts with neither
    // "Digest " nor "Basic " is a Basic credential and gets "Basic " in front; nil or empty sends
    // none.
    static Ref<Data> sendGETRequest(const String* body, const String& address, int port, const String& file,
        const String* authorization = nullptr);
    // A form-encoded POST with the body (none when nil) and a Basic credential (nil or empty: none).
    static Ref<Data> sendPOSTRequest(const String* body, const String& address, int port, const String& file,
        const String* credential = nullptr);
    // A multipart/form-data POST. Each part is a dictionary: every key but "content" is a header
    // name with its colon ("Content-Disposition:") and its value the header's value; "content"
    // holds the part's bytes, which bring their own line break before the next delimiter.
    static Ref<Data> sendMultiFormData(const Array& parts, const String& address, int port, const String& file,
        const String* credential = nullptr);

    // The picture of an IP camera on port 80; nil when there is no connection or the camera refuses
    // the credentials.
    static Ref<Data> imageFromHIKVisionCameraWithIPAddress(const String& address, const String& username, const String& password);
    // GET of the path without authorization; when the server answers "401 Unauthorized", once
    // more with the Digest authorization its challenge asks for (a new client nonce every time).
    // Answers the body of the last reply; nil when there is no connection or the server still
    // refuses.
    static Ref<Data> digestAuthenticatedBody(const String& address, int port, const String& path, const String& username,
        const String& password);
};
