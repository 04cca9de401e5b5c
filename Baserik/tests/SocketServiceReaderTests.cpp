/*
 * Checks the SRFileHandle readers for HTTP answers, chunked bodies, SOAP envelopes and
 * length-prefixed messages, and the lookup of a host alias in etc/hosts. The socket tests run on
 * one thread: the wire bytes go into one end of a connected pair first, then a reader is called on
 * the other end. Nothing drains the pair meanwhile, so the bytes of a case have to fit in what the
 * sockets buffer. Table-driven cases take a fresh pair each, so that bytes left by one case cannot
 * be read by the next.
 */
#include "Baserik/Sockets/SRFileHandle.h"
#include "Baserik/Sockets/SRHostsFile.h"
#include "LogCapture.h"
#include "ResourceTestTree.h"
#include "SocketTestSupport.h"

#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/socket.h>

namespace {

// Two connected ends: the handle under test reads what the test writes to the other end.
class ServiceReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open()); }
    void TearDown() override { close(); }

    void open()
    {
        int ends[2];
        // A stream socket keeps no boundaries between writes, so a reader has to find the end of a
        // message from its content or from the peer's closing.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        reader = SRFileHandle::initWithSocket(ends[0]);
        writer = SRFileHandle::initWithSocket(ends[1]);
    }
    // Also runs on ends that a test or a refusing reader has closed already, so it relies on
    // closeFile accepting a second call.
    void close()
    {
        reader->closeFile();
        writer->closeFile();
    }
    void reopen()
    {
        close();
        // A fatal assertion returns only from the function it stands in; the wrapper makes a
        // failed open end this function too.
        ASSERT_NO_FATAL_FAILURE(open());
    }

    // Takes a string_view so that text with zero bytes, such as a binary length prefix, is written
    // whole.
    void write(std::string_view text) { writer->writeData(*Data::withString(text)); }

    LogCapture log;
    Ref<SRFileHandle> reader;
    Ref<SRFileHandle> writer;
};

TEST_F(ServiceReaderTest, ChunkedBodyIsDecoded)
{
    struct Case {
        const char* name;
        std::string wire;
        std::string body;
    };
    const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // A chunk counts only once it is complete: in the last case 5 bytes are announced and 2
    // arrive, so "de" is dropped and "abc" remains. The length is hexadecimal, so "a" announces
    // the ten digits that follow it.
    for (const auto& [name, wire, body] : std::vector<Case> {
             {"complete", head + "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", "abcde"},
             {"line feeds only", "HTTP/1.1 200 OK\n\n3\nabc\r\n2\nde\r\n0\n\n", "abcde"},
             {"hexadecimal length", head + "a\r\n0123456789\r\n0\r\n\r\n", "0123456789"},
             {"ends inside the second chunk", head + "3\r\nabc\r\n5\r\nde", "abc"},
         }) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(reopen());
        write(wire);
        // Without the zero-length chunk the reading ends when the peer has closed.
        if (std::string(name) == "ends inside the second chunk")
            writer->closeFile();
        auto decoded = reader->readChunkedDataToEndOfSoap();
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->view(), body);
    }
}

TEST_F(ServiceReaderTest, ChunkLengthLineIsTakenFromTheBuffer)
{
    struct Case {
        std::string buffer;
        long long length;
        std::string left;
    };
    // The length line is removed from the buffer along with its line feed: "1f" gives 1 * 16 + 15
    // = 31 and leaves "rest". Without a line feed the answer is -1 and the buffer stays as it was,
    // so the line can still be completed by later bytes.
    for (const auto& [buffer, length, left] : std::vector<Case> {
             {"1f\r\nrest", 31, "rest"},
             {"A;extension\nrest", 10, "rest"},
             {"\r\n", 0, ""},
             {"12", -1, "12"},
         }) {
        auto data = MutableData::withData(*Data::withString(buffer));
        EXPECT_EQ(SRFileHandle::expectedChunkLengthFromData(*data), length) << buffer;
        EXPECT_EQ(data->view(), left) << buffer;
    }
}

TEST_F(ServiceReaderTest, AnswerWithContentLengthEndsWithItsBodyWithoutWaiting)
{
    // Content-Length is not the last head line; the body still counts from the blank line.
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nContent-Type: text/xml\r\n\r\n<a>body</a>";
    // The writer stays open, so the end must come from the announced length: "<a>body</a>" is 3 +
    // 4 + 4 = 11 bytes. Unlike the chunked reader, this one returns the head together with the
    // body.
    write(answer);
    auto started = std::chrono::steady_clock::now();
    auto received = reader->readDataToEndOfSoap();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->view(), answer);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "waited for more than the announced body";
}

// Heads carry cookies and tokens: only the status line reaches the log.
TEST_F(ServiceReaderTest, AnswerHeadIsLoggedByItsStatusLineOnly)
{
    std::string answer = "HTTP/1.1 200 OK\r\nSet-Cookie: session=secret-cookie\r\nAuthorization: Bearer secret-token\r\nContent-Length: 2\r\n\r\nok";
    write(answer);
    auto received = reader->readDataToEndOfSoap();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->view(), answer);
    EXPECT_TRUE(log.containsText("HTTP/1.1 200 OK"));
    // Both the cookie and the token contain this word, so one search covers the two header lines.
    EXPECT_FALSE(log.containsText("secret"));
}

TEST_F(ServiceReaderTest, AnswersLongerThanTheMaximumMessageLengthAreRefused)
{
    ScopedUserDefault limit("SRMaximumMessageLength", Number::numberWithInt(1024));
    // Beyond the limit also by more than the piece that a reader takes at once.
    const std::string beyond(40000, 'a');
    const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        std::string wire;
        Ref<Data> (SRFileHandle::*read)();
    };
    // Each case passes the limit at a different place. In "chunks adding up" a chunk of 0x300 =
    // 768 bytes is within 1024, but two make 1536, so the running total has to be checked as well
    // as each length. In "chunk length line without end" the filler consists of hexadecimal digits
    // and no line feed ever comes.
    for (const auto& [name, wire, read] : std::vector<Case> {
             {"announced length", "HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\nabc", &SRFileHandle::readDataToEndOfSoap},
             {"head without end", "HTTP/1.1 200 OK\r\nX-Filler: " + beyond, &SRFileHandle::readDataToEndOfSoap},
             {"body until the end", "HTTP/1.1 200 OK\r\n\r\n" + beyond, &SRFileHandle::readDataToEndOfSoap},
             {"chunk length", chunkedHead + "40000000\r\n" + beyond, &SRFileHandle::readChunkedDataToEndOfSoap},
             {"chunk length line without end", chunkedHead + beyond, &SRFileHandle::readChunkedDataToEndOfSoap},
             {"chunks adding up", chunkedHead + "300\r\n" + std::string(0x300, 'b') + "\r\n300\r\n" + std::string(0x300, 'c') + "\r\n0\r\n\r\n", &SRFileHandle::readChunkedDataToEndOfSoap},
             {"envelope without end", "<S:Envelope>" + beyond, &SRFileHandle::readDataToEndOfEnvelope},
         }) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(reopen());
        write(wire);
        // With the peer closed, a reader that misses the limit reaches the end of the stream and
        // fails the test instead of waiting for more.
        writer->closeFile();
        EXPECT_THROW(((*reader).*read)(), SRFileHandleReadException);
        EXPECT_EQ(reader->sock(), -1) << "the rest of the answer would be read as the next one";
    }

    // A body of exactly the limit is taken whole.
    ASSERT_NO_FATAL_FAILURE(reopen());
    // Two chunks of 0x200 = 512 bytes make exactly 1024. The wire is longer than that, so the head
    // and the length lines must not be added to the body's size.
    write(chunkedHead + "200\r\n" + std::string(0x200, 'd') + "\r\n200\r\n" + std::string(0x200, 'e') + "\r\n0\r\n\r\n");
    auto decoded = reader->readChunkedDataToEndOfSoap();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->length(), 1024u);
}

TEST_F(ServiceReaderTest, EnvelopeReaderStopsAtTheEnvelopeEnd)
{
    // The end tag comes with the second write and the writer stays open, so the tag itself has to
    // end the read.
    write("<S:Envelope><S:Body>4</S:Body>");
    write("</S:Envelope>");
    auto received = reader->readDataToEndOfEnvelope();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->view(), "<S:Envelope><S:Body>4</S:Body></S:Envelope>");
}

TEST_F(ServiceReaderTest, LengthPrefixedMessageWithAndWithoutPayload)
{
    struct Case {
        std::string message;
        const char* payload;
    };
    for (const auto& [message, payload] : {Case {"request", "payload bytes"}, Case {"alone", nullptr}, Case {"", ""}}) {
        ASSERT_NO_FATAL_FAILURE(reopen());
        // A null payload and an empty one stay distinct here: the first passes no payload at all,
        // the second an empty Data.
        auto payloadData = payload ? Data::withString(payload) : nullptr;
        writer->sendLengthPrefixedMessage(*Data::withString(message), payloadData.get());
        Ref<Data> receivedMessage;
        Ref<Data> receivedPayload;
        ASSERT_TRUE(reader->receiveLengthPrefixedResponse(receivedMessage, receivedPayload));
        EXPECT_EQ(receivedMessage->view(), message);
        EXPECT_TRUE(isEqual(receivedPayload, payloadData)) << message;
    }

    // A length larger than what came gives what came, not bytes from beyond.
    write(std::string_view("\0\0\0\x50" "short", 9));
    // The prefix 0x50 announces 80 bytes and only five follow. The pair is still the one from the
    // last case, so this relies on that message having been read completely.
    Ref<Data> receivedMessage;
    Ref<Data> receivedPayload;
    ASSERT_TRUE(reader->receiveLengthPrefixedResponse(receivedMessage, receivedPayload));
    EXPECT_EQ(receivedMessage->view(), "short");
    EXPECT_FALSE(receivedPayload);

    // Two bytes cannot hold the four-byte length, so there is no message to return.
    write("ab");
    EXPECT_FALSE(reader->receiveLengthPrefixedResponse(receivedMessage, receivedPayload));
    EXPECT_TRUE(log.contains("Warning: Invalid data ignored!"));
}

class HostsFileTest : public ResourceTestTree {};

TEST_F(HostsFileTest, AliasAddressIsTheTextBeforeTheTab)
{
    struct Case {
        const char* file;
        const char* address;
    };
    // The first usable line wins over a later duplicate, a line with nothing before its tab is
    // passed over, and the alias may follow another name. An address separated by a space instead
    // of a tab is not found.
    for (const auto& [file, address] : std::vector<Case> {
             {"127.0.0.1\tlocalhost\n10.1.2.3\tdatabaseserver\n10.9.9.9\tdatabaseserver\n", "10.1.2.3"},
             {"\tdatabaseserver\n10.1.2.4\tdb databaseserver\n", "10.1.2.4"},
             {"10.1.2.5 databaseserver\n", nullptr},
             {"127.0.0.1\tlocalhost\n", nullptr},
         }) {
        write("etc/hosts", file);
        auto found = addressForHostAlias(*String::withUTF8(SRDatabaseServerAlias));
        if (address)
            EXPECT_EQ(found ? found->utf8() : "nil", address) << file;
        else
            EXPECT_FALSE(found) << file;
    }
    // A missing hosts file gives the same answer as a file that does not list the alias.
    files.removeItemAtPath(*String::withUTF8(root->utf8() + "/etc/hosts"));
    EXPECT_FALSE(addressForHostAlias(*String::withUTF8(SRDatabaseServerAlias)));
}

} // namespace
