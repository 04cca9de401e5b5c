/*
 * Builds a request and carries it over a TCP connection that is used once. The caller chooses how
 * the answer's end is recognised, and that choice also decides whether the head is still in the
 * data: the chunked reading drops it. An answer read with its head can then be given to the body
 * function.
 */
#include "Baserik/Internet/HTTPExchange.h"

#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Sockets/SRFileHandle.h"

Ref<Data> httpRequestWithBody(const String& head, const Data* body)
{
    size_t bodyLength = body ? body->length() : 0;
    auto request = MutableData::data();
    request->appendData(*head.dataUsingEncoding(StringEncoding::UTF8));
    // The first CR LF ends this header line and the second is the empty line that closes the head,
    // so the given head must itself end in CR LF.
    request->appendData(*String::format("Content-Length: %lu\r\n\r\n", static_cast<unsigned long>(bodyLength))->dataUsingEncoding(StringEncoding::UTF8));
    if (body)
        request->appendData(*body);
    return request;
}

Ref<Data> exchangeOverNewConnection(const String* host, int port, const Data& request, HTTPAnswerEnd end)
{
    Ref<SRFileHandle> handle = SRFileHandle::initAsClientAtAddress(host, port);
    if (!handle) {
        SRLog("No connection to %@ port %d", host, port);
        return nullptr;
    }
    // Releasing the handle closes it also when a socket error raises.
    handle->writeData(request);
    Ref<Data> answer;
    switch (end) {
    case HTTPAnswerEnd::EndOfFile:
        answer = handle->readDataToEndOfFile();
        break;
    case HTTPAnswerEnd::ContentLength:
        answer = handle->readDataToEndOfSoap();
        break;
    case HTTPAnswerEnd::Chunked:
        answer = handle->readChunkedDataToEndOfSoap();
        break;
    }
    handle->closeFile();
    // Nil is kept for a failed connection; an answer without bytes becomes empty data.
    return answer ? answer : Data::data();
}

Ref<String> httpAnswerBody(const Data& answer, StringEncoding encoding)
{
    // For "A", CR LF CR LF, "B" the range starts at 1 and ends at 5, where the body begins.
    Range emptyLine = rangeOfCString(answer, "\r\n\r\n", 0, Range {0, answer.length()});
    if (!emptyLine.found())
        return nullptr;
    Ref<Data> body = subdataFromIndex(answer, emptyLine.end());
    return body ? String::withData(*body, encoding) : String::string();
}
