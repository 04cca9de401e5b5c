// Readers of the HTTP and SOAP answers of outside services.

#include "Baserik/Sockets/SRFileHandle.h"

#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Sockets/SRSocketSettings.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t PieceLength = 16384;
constexpr double ServiceReadTimeout = 15;
// A chunk-length line is logged up to this many bytes; it is a few hexadecimal digits when sound.
constexpr size_t LoggedChunkLineLength = 40;

Range wholeRange(const Data& data) { return Range {0, data.length()}; }

// Removes the HTTP head up to and including its blank line; NO while the head is incomplete.
bool dropHead(MutableData& buffer)
{
    Range blankLine = rangeOfCString(buffer, "\r\n\r\n", 0, wholeRange(buffer));
    if (!blankLine.found())
        blankLine = rangeOfCString(buffer, "\n\n", 0, wholeRange(buffer));
    if (!blankLine.found())
        return false;
    buffer.replaceBytesInRange(Range {0, blankLine.location + blankLine.length}, nullptr, 0);
    return true;
}

// The first line of the head: other lines may carry cookies and tokens, which stay out of the log.
Ref<String> statusLine(const Data& answer, size_t headLength)
{
    Range lineEnd = rangeOfCString(answer, "\r\n", 0, Range {0, headLength});
    return String::withData(*answer.subdataWithRange(Range {0, lineEnd.found() ? lineEnd.location : headLength}), StringEncoding::ISOLatin1);
}

// The total length of an answer whose head is complete and announces its body length: the head
// with its blank line plus the announced length.
bool expectedAnswerLength(const Data& answer, size_t& expected)
{
    Range blankLine = rangeOfCString(answer, "\r\n\r\n", 0, wholeRange(answer));
    if (!blankLine.found())
        return false;
    size_t headLength = blankLine.location + blankLine.length;
    static constexpr std::string_view field = "Content-Length: ";
    Range found = rangeOfCString(answer, field, CaseInsensitiveSearch, Range {0, headLength});
    if (!found.found())
        return false;
    size_t digitsStart = found.location + found.length;
    Range lineEnd = rangeOfCString(answer, "\r\n", 0, Range {digitsStart, headLength - digitsStart});
    if (!lineEnd.found())
        return false;
    std::string digits(answer.view().substr(digitsStart, lineEnd.location - digitsStart));
    SRLog("firstChunkXML: %@", statusLine(answer, headLength));
    SRLog("lengthString: %s", digits);
    unsigned long long bodyLength = std::strtoull(digits.c_str(), nullptr, 10);
    expected = bodyLength > SIZE_MAX - headLength ? SIZE_MAX : headLength + static_cast<size_t>(bodyLength);
    return true;
}

Ref<String> answerTooLong(size_t maximum)
{
    return String::format("An answer of more than %lu bytes, the maximum message length, was refused; the connection is closed", maximum);
}

} // namespace

Ref<Data> SRFileHandle::readSoapDataOfLength(size_t length)
{
    try {
        return readDataOfLength(length, ServiceReadTimeout);
    } catch (const SRFileHandleTimeoutException&) {
        SRLog("went into timeout, returning nil ...");
        return nullptr;
    }
}

Ref<Data> SRFileHandle::readDataToEndOfSoap()
{
    const size_t maximum = SRSocketSettings::maximumMessageLength();
    auto collected = MutableData::data();
    size_t expected = 0;
    bool lengthKnown = false;
    while (!lengthKnown || collected->length() < expected) {
        auto piece = readSoapDataOfLength(PieceLength);
        if (!piece)
            break;
        collected->appendData(*piece);
        if (!lengthKnown)
            lengthKnown = expectedAnswerLength(*collected, expected);
        if (collected->length() > maximum || (lengthKnown && expected > maximum))
            refuseInput(answerTooLong(maximum));
    }
    if (lengthKnown && collected->length() >= expected)
        SRLog("We received the full %lu bytes", expected);
    if (collected->length() == 0)
        return nullptr;
    return collected;
}

long long SRFileHandle::expectedChunkLengthFromData(MutableData& buffer)
{
    Range lineFeed = rangeOfChar(buffer, '\n');
    if (!lineFeed.found())
        return -1;
    std::string hexString(buffer.view().substr(0, lineFeed.location));
    if (!hexString.empty() && hexString.back() == '\r')
        hexString.pop_back();
    SRLog("hexString %s", hexString.substr(0, LoggedChunkLineLength));
    buffer.replaceBytesInRange(Range {0, lineFeed.location + 1}, nullptr, 0);
    unsigned long long length = std::strtoull(hexString.c_str(), nullptr, 16);
    return length > LLONG_MAX ? LLONG_MAX : static_cast<long long>(length);
}

Ref<Data> SRFileHandle::readChunkedDataToEndOfSoap()
{
    const size_t maximum = SRSocketSettings::maximumMessageLength();
    auto buffer = MutableData::data();
    auto body = MutableData::data();
    bool headDropped = false;
    long long chunkLength = -1;
    while (true) {
        if (!headDropped)
            headDropped = dropHead(*buffer);
        while (headDropped) {
            if (chunkLength < 0) {
                chunkLength = expectedChunkLengthFromData(*buffer);
                if (chunkLength < 0)
                    break;
                SRLog("currentChunkLength %lld", chunkLength);
                if (static_cast<unsigned long long>(chunkLength) > maximum - body->length())
                    refuseInput(answerTooLong(maximum));
            }
            if (chunkLength == 0)
                return body;
            // The chunk and the line break behind it must be there.
            if (buffer->length() < 2 || buffer->length() - 2 < static_cast<unsigned long long>(chunkLength))
                break;
            SRLog("Adding chunk ...");
            body->appendBytes(buffer->bytes(), static_cast<size_t>(chunkLength));
            buffer->replaceBytesInRange(Range {0, static_cast<size_t>(chunkLength) + 2}, nullptr, 0);
            chunkLength = -1;
        }
        auto piece = readSoapDataOfLength(PieceLength);
        if (!piece)
            return body;
        buffer->appendData(*piece);
        // Beside the rest of the body the buffer holds at most the line breaks and the piece that
        // goes beyond the current chunk.
        if (buffer->length() > maximum - body->length() + PieceLength)
            refuseInput(answerTooLong(maximum));
    }
}

Ref<Data> SRFileHandle::readDataToEndOfEnvelope()
{
    static const Ref<Data> envelopeEnd = Data::withString("</S:Envelope>");
    const size_t maximum = SRSocketSettings::maximumMessageLength();
    auto collected = MutableData::data();
    while (auto piece = readSoapDataOfLength(PieceLength)) {
        collected->appendData(*piece);
        if (collected->length() > maximum)
            refuseInput(answerTooLong(maximum));
        SRLog("retData now has %lu bytes", collected->length());
        if (rangeOfData(*collected, *envelopeEnd).found())
            break;
    }
    if (collected->length() == 0)
        return nullptr;
    return collected;
}
