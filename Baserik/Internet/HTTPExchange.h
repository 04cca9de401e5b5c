#pragma once

// The plumbing shared by the system's small HTTP clients: a request of a head and a body, sent
// over a fresh TCP connection, and the answer read back as the client's service sends it.

#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

// How far an answer is read.
enum class HTTPAnswerEnd {
    // Until the server closes the connection.
    EndOfFile,
    // The head and the body of the length its Content-Length announces.
    ContentLength,
    // The decoded body of a chunked answer (the head is dropped).
    Chunked,
};

// The head (request line and header lines, each ending in CR LF), then "Content-Length: " with
// the number of the body's bytes, an empty line and the body (none when nil).
Ref<Data> httpRequestWithBody(const String& head, const Data* body);

// Connects to the host (nil: "localhost") and port, writes the request and reads the answer up to
// its end; nil when no connection comes about (logged), empty data when nothing came back. The
// connection is closed before the answer is returned. Socket errors raise the socket exceptions.
// Also the exchange of services that are not HTTP but answer until they close the connection.
Ref<Data> exchangeOverNewConnection(const String* host, int port, const Data& request, HTTPAnswerEnd end);

// The text after the first empty line (CR LF CR LF) of an answer decoded in the encoding; nil when
// there is none.
Ref<String> httpAnswerBody(const Data& answer, StringEncoding encoding);
