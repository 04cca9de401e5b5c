// The blob-service client against the blob service program.

#include "Baserik/tests/ServiceProcess.h"

#include "Baserik/tests/SocketTestSupport.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/ChangePropagation/SRBlobServiceNumberSource.h"
#include "Entavo/MetaObjects/TXObjectCounting.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>

namespace {

// The length comes from strlen, so the terminating zero is not stored and a text with a zero
// inside would be cut there.
Ref<Data> bytesOfText(const char* text) { return Data::withBytes(text, std::strlen(text)); }

// Nil becomes "(nil)", so a missing answer fails the comparison with a readable message instead of
// crashing the test.
std::string textOfBytes(const Ref<Data>& data)
{
    return data ? std::string(reinterpret_cast<const char*>(data->bytes()), data->length()) : "(nil)";
}

std::string pathText(const Ref<String>& path) { return path ? path->utf8() : "(nil)"; }

Ref<Number> fileNumber(long long id) { return Number::numberWithLongLong(id); }

// The blob service on a free port, the client's settings pointing at it, its folder as the main
// store.
class BlobServiceTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, so service_ already runs when its port
    // and folder are read here. The root is the service's own store folder, so the paths it
    // answers lie below the client's root and come back whole.
    BlobServiceTest()
        : host_("BlobService_IPADDRESS", "127.0.0.1"_s), port_("BlobService_PORT", Number::numberWithInt(service_.port())),
          root_("BlobService_ROOT", String::withUTF8((service_.folder() / "service").string()))
    {
    }

    SRBlobServiceClient& client() { return *client_; }
    std::string storePath(const std::string& relative) const { return (service_.folder() / "service" / relative).string(); }

    // Has to stay the first member: the settings and client_ read its port or folder while they
    // are built. Destruction runs in reverse, so they go before the service process does.
    ServiceProcess service_ {BLOB_SERVICE_PROGRAM};
    ScopedUserDefault host_;
    ScopedUserDefault port_;
    ScopedUserDefault root_;
    Ref<SRBlobServiceClient> client_ = SRBlobServiceClient::initWithHost(*"127.0.0.1"_s, service_.port());
};

} // namespace

// Follows one file through its holds: anna acquires it, bert is refused, anna changes and releases
// it, and bert takes over. The steps depend on each other, since each relies on who holds the file
// at that point.
TEST_F(BlobServiceTest, FilesAreHeldByOneUserAtATime)
{
    // Port 0 means the service program did not start; stopping here avoids a row of misleading
    // failures below.
    ASSERT_NE(service_.port(), 0);
    auto id = client().createFileWithData(*bytesOfText("first"), *"Offer 12.pdf"_s, *"anna"_s);
    ASSERT_TRUE(id);
    const std::string path = storePath("Files/" + id->stringValue()->utf8() + ".pdf");
    // Asking for the path takes no hold, so anna can still acquire the file after bert's call.
    EXPECT_EQ(pathText(client().getPathWithFileId(*id, *"bert"_s, *"bert"_s)), path);

    EXPECT_EQ(pathText(client().acquirePathWithFileId(*id, *"anna"_s, *"anna"_s)), path);
    // Both ways of acquiring must refuse alike. The lambdas have different types, so std::function
    // gives the list a single one.
    for (auto acquire : {std::function<void()>([&] { client().acquirePathWithFileId(*id, *"bert"_s, *"bert"_s); }),
             std::function<void()>([&] { client().acquireContentsWithFileId(*id, *"bert"_s); })}) {
        try {
            acquire();
            // Records the failure without leaving the test, so the second way is still tried.
            ADD_FAILURE() << "acquiring a file anna holds did not raise";
        } catch (const Exception& exception) {
            EXPECT_EQ(exception.name(), "SRBlobManagerFileIsBeingUsedException");
            // The reason has to name the holder, so bert can learn who has the file.
            EXPECT_NE(exception.reason().utf8().find("anna"), std::string::npos) << exception.reason().utf8();
        }
    }
    // Unlike acquiring, these calls refuse with a nil or false answer and raise nothing. The
    // "first" read afterwards shows that bert's update left the contents alone.
    EXPECT_FALSE(client().updateContents(*bytesOfText("bert's"), *id, *"bert"_s));
    EXPECT_FALSE(client().deleteFileWithFileId(*id, *"bert"_s));
    EXPECT_FALSE(client().changePathExtensionOfFileWithFileId(*id, *"txt"_s, *"bert"_s));
    EXPECT_FALSE(client().finalizeContentsWithFileId(*id, *"bert"_s));
    EXPECT_FALSE(client().releasePathWithFileId(*id, *"bert"_s));
    // Reading needs no hold.
    EXPECT_EQ(textOfBytes(client().getContentsWithFileId(*id, *"bert"_s)), "first");

    EXPECT_EQ(pathText(client().updateContents(*bytesOfText("second"), *id, *"anna"_s)), path);
    EXPECT_EQ(pathText(client().releasePathWithFileId(*id, *"anna"_s)), path);
    // Acquiring the contents takes the hold just as acquiring the path does: anna's finalize is
    // now refused, and bert's succeeds and frees the file for anna's next acquire.
    EXPECT_EQ(textOfBytes(client().acquireContentsWithFileId(*id, *"bert"_s)), "second");
    EXPECT_FALSE(client().finalizeContentsWithFileId(*id, *"anna"_s));
    EXPECT_TRUE(client().finalizeContentsWithFileId(*id, *"bert"_s));

    // Releasing without a user frees the file whoever holds it.
    ASSERT_TRUE(client().acquirePathWithFileId(*id, *"anna"_s, *"anna"_s));
    EXPECT_EQ(pathText(client().releasePathWithFileId(*id)), path);
    // Bert's hold sets up the next two calls: anna's delete fails because of it, her remove
    // succeeds in spite of it.
    EXPECT_TRUE(client().acquirePathWithFileId(*id, *"bert"_s, *"bert"_s));
    // Removing does not ask who holds the file; deleting does.
    EXPECT_FALSE(client().deleteFileWithFileId(*id, *"anna"_s));
    EXPECT_TRUE(client().removeFileWithFileId(*id, *"anna"_s));
    EXPECT_FALSE(client().getContentsWithFileId(*id, *"anna"_s));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(BlobServiceTest, ExtensionsTimestampsAndDeletion)
{
    ASSERT_NE(service_.port(), 0);
    // A name without an extension is stored under the bare id, with no dot at the end.
    auto id = client().createFileWithData(*bytesOfText("notes"), *"notes"_s, *"anna"_s);
    ASSERT_TRUE(id);
    const std::string plain = storePath("Files/" + id->stringValue()->utf8());
    EXPECT_EQ(pathText(client().getPathWithFileId(*id, *"anna"_s, *"anna"_s)), plain);
    // The file is renamed, not copied under a second name: the id stays valid, and its path and
    // contents are found under the new extension.
    EXPECT_EQ(pathText(client().changePathExtensionOfFileWithFileId(*id, *"txt"_s, *"anna"_s)), plain + ".txt");
    EXPECT_EQ(textOfBytes(client().getContentsWithFileId(*id, *"anna"_s)), "notes");
    // An extension that could leave the store is refused, and the file stays as it was.
    EXPECT_FALSE(client().changePathExtensionOfFileWithFileId(*id, *"x/../../y"_s, *"anna"_s));
    EXPECT_EQ(pathText(client().getPathWithFileId(*id, *"anna"_s, *"anna"_s)), plain + ".txt");

    auto created = client().modificationTimestampForFileWithFileId(*id);
    ASSERT_TRUE(created);
    ASSERT_TRUE(client().updateContents(*bytesOfText("more notes"), *id, *"anna"_s));
    auto modified = client().modificationTimestampForFileWithFileId(*id);
    ASSERT_TRUE(modified);
    // Not strictly greater, because both writes can fall into the same tick of the file system's
    // clock.
    EXPECT_GE(modified->timeIntervalSince1970(), created->timeIntervalSince1970());
    auto accessed = client().accessTimestampForFileWithFileId(*id);
    ASSERT_TRUE(accessed);
    EXPECT_GE(accessed->timeIntervalSince1970(), created->timeIntervalSince1970());

    EXPECT_TRUE(client().deleteFileWithFileId(*id, *"anna"_s));
    EXPECT_FALSE(client().getPathWithFileId(*id, *"anna"_s, *"anna"_s));
    EXPECT_FALSE(client().accessTimestampForFileWithFileId(*id));
    // An id that was never stored is answered with false, not with an exception.
    EXPECT_FALSE(client().deleteFileWithFileId(*fileNumber(999999), *"anna"_s));
}

TEST_F(BlobServiceTest, LooseFilesStayInTheirFolders)
{
    ASSERT_NE(service_.port(), 0);
    // Each kind of loose file has a folder of its own: External for written contents, Uploads for
    // uploads, NewItems for the paths of new items.
    EXPECT_EQ(pathText(client().writeContents(*bytesOfText("mail"), *"Mail 1.eml"_s)), storePath("External/Mail 1.eml"));
    EXPECT_TRUE(client().uploadFileNamed(*"logo.png"_s, *bytesOfText("png")));
    EXPECT_TRUE(std::filesystem::exists(storePath("Uploads/logo.png")));
    EXPECT_EQ(pathText(client().destPathForNewItem(*"Report.pdf"_s)), storePath("NewItems/Report.pdf"));
    // A name must be a single plain part. Even "a/b", which would stay below the folder, is
    // refused by all three calls.
    for (const char* name : {"../escape", "..", "", "a/b"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(client().writeContents(*bytesOfText("x"), *String::withUTF8(name)));
        EXPECT_FALSE(client().uploadFileNamed(*String::withUTF8(name), *bytesOfText("x")));
        EXPECT_FALSE(client().destPathForNewItem(*String::withUTF8(name)));
    }
    // The place where "../escape" would land if it were joined to the service's own folder.
    EXPECT_FALSE(std::filesystem::exists(service_.folder() / "escape"));
}

// An outside name of a stored file, "<id>.<extension>" or the depot's "F_<id>.<extension>", writes
// the contents of that file; any other name is a loose file.
TEST_F(BlobServiceTest, OutsideNamesOfStoredFilesWriteTheirContents)
{
    ASSERT_NE(service_.port(), 0);
    struct Case {
        const char* name;
        std::string path;
    };
    // Only digits after at most one "F_" count as an id: "F_78.txt" goes to Files/78.txt, while
    // "F_F_81.pdf" still has "F_81" after the first prefix and stays loose. None of these ids was
    // created before, so writing also makes the stored file.
    for (const Case& each : std::vector<Case> {{"77.pdf", "Files/77.pdf"}, {"F_78.txt", "Files/78.txt"}, {"F_79", "Files/79"},
             {"F_x.pdf", "External/F_x.pdf"}, {"F_.pdf", "External/F_.pdf"}, {"G_80.pdf", "External/G_80.pdf"},
             {"F_F_81.pdf", "External/F_F_81.pdf"}}) {
        SCOPED_TRACE(each.name);
        // Each file's contents are its own outside name, which lets the read of file 78 below show
        // which write reached it.
        EXPECT_EQ(pathText(client().writeContents(*bytesOfText(each.name), *String::withUTF8(each.name))), storePath(each.path));
    }
    EXPECT_EQ(textOfBytes(client().getContentsWithFileId(*fileNumber(78), *"anna"_s)), "F_78.txt");
}

TEST_F(BlobServiceTest, PathsOutsideTheLocalRootKeepOnlyTheirName)
{
    ASSERT_NE(service_.port(), 0);
    // Replaces the fixture's root for the client alone; the running service keeps its store
    // folder.
    ScopedUserDefault otherRoot("BlobService_ROOT", "/Volumes/Blobs"_s);
    auto id = client().createFileWithData(*bytesOfText("x"), *"a.txt"_s, *"anna"_s);
    ASSERT_TRUE(id);
    // The service's path lies outside /Volumes/Blobs, so the client drops the "Files" folder as
    // well: id 1 would give /Volumes/Blobs/1.txt.
    EXPECT_EQ(pathText(client().acquirePathWithFileId(*id, *"anna"_s, *"anna"_s)), "/Volumes/Blobs/" + id->stringValue()->utf8() + ".txt");
    // The get operations answer the service's own path.
    EXPECT_EQ(pathText(client().getPathWithFileId(*id, *"anna"_s, *"anna"_s)), storePath("Files/" + id->stringValue()->utf8() + ".txt"));
}

TEST_F(BlobServiceTest, CountersHandOutConsecutiveNumbersPerClassAndHint)
{
    ASSERT_NE(service_.port(), 0);
    // Nil becomes -1, a number no counter here hands out, so a failed draw shows up as a mismatch.
    auto draw = [&](const char* className, Ref<Object> hint) {
        auto number = client().nextIdentForTXClassNamed(*String::withUTF8(className), hint.get());
        return number ? number->intValue() : -1;
    };
    EXPECT_EQ(draw("CRM_OutgoingInvoice", nullptr), 1);
    EXPECT_EQ(draw("CRM_OutgoingInvoice", nullptr), 2);
    // The hint opens a counter of its own, starting at 1. The text "2026" then draws 2, so number
    // and text of the same value share one counter.
    EXPECT_EQ(draw("CRM_OutgoingInvoice", Number::numberWithInt(2026)), 1);
    EXPECT_EQ(draw("CRM_OutgoingInvoice", "2026"_s), 2);
    EXPECT_EQ(draw("CRM_OutgoingOffer", nullptr), 1);
    // Still 3: the draws with a hint and those of the other class have not moved this counter.
    EXPECT_EQ(draw("CRM_OutgoingInvoice", nullptr), 3);

    auto started = client().nextIdentForTXClassNamed(*"CRM_OutgoingCredit"_s, nullptr, 500);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->intValue(), 500);
    // The start value only starts a counter.
    EXPECT_EQ(client().nextIdentForTXClassNamed(*"CRM_OutgoingCredit"_s, nullptr, 1)->intValue(), 501);

    // A counter's hint is a number or a text.
    EXPECT_THROW(client().nextIdentForTXClassNamed(*"CRM_OutgoingInvoice"_s, Array::array().get()), Exception);
}

TEST_F(BlobServiceTest, NumbersGivenBackAreHandedOutAgainFirst)
{
    ASSERT_NE(service_.port(), 0);
    auto className = "CRM_OutgoingInvoice"_s;
    for (int expected = 1; expected <= 4; ++expected)
        ASSERT_EQ(client().nextIdentForTXClassNamed(*className, nullptr)->intValue(), expected);
    // Given back as 3 and then 2, so that the draws below can tell ascending order from the order
    // of return.
    EXPECT_TRUE(client().returnIdentForTXClassNamed(*className, nullptr, *Number::numberWithInt(3)));
    EXPECT_TRUE(client().returnIdentForTXClassNamed(*className, nullptr, *Number::numberWithInt(2)));
    // Numbers never handed out, or given back already, are refused.
    for (int ident : {0, 2, 5, 99})
        EXPECT_FALSE(client().returnIdentForTXClassNamed(*className, nullptr, *Number::numberWithInt(ident))) << ident;
    EXPECT_FALSE(client().returnIdentForTXClassNamed(*"CRM_Unknown"_s, nullptr, *Number::numberWithInt(1)));
    std::vector<int> drawn;
    for (int draw = 0; draw < 3; ++draw)
        drawn.push_back(client().nextIdentForTXClassNamed(*className, nullptr)->intValue());
    // The returned numbers come first, lowest first; then the counter goes on at 5, because 1 and
    // 4 are still in use.
    EXPECT_EQ(drawn, (std::vector<int> {2, 3, 5}));
}

TEST_F(BlobServiceTest, AFailedSaveGivesItsNumbersBackThroughTheNumberSource)
{
    ASSERT_NE(service_.port(), 0);
    // The source is shared by the whole process, so it is taken out again at the end; otherwise
    // later tests would draw from a service that has gone.
    TXObjectCounting::setNumberSource(std::make_shared<SRBlobServiceNumberSource>());
    auto className = "CRM_OutgoingInvoice"_s;
    {
        // Leaves its block without a commit, which gives 1 and 2 back.
        TXDocumentNumbers failedSave;
        EXPECT_EQ(failedSave.draw(*className, nullptr)->intValue(), 1);
        EXPECT_EQ(failedSave.draw(*className, nullptr)->intValue(), 2);
    }
    {
        TXDocumentNumbers save;
        EXPECT_EQ(save.draw(*className, nullptr)->intValue(), 1);
        // Keeps number 1 in use. Without it the next draw would answer 1 again instead of 2.
        save.commit();
    }
    // 2 is the number left over from the failed save, 3 the first fresh one.
    EXPECT_EQ(TXObjectCounting::nextIdentForTXClassNamed(*className, nullptr, nullptr)->intValue(), 2);
    EXPECT_EQ(TXObjectCounting::nextIdentForTXClassNamed(*className, nullptr, nullptr)->intValue(), 3);
    TXObjectCounting::setNumberSource(nullptr);
}

TEST_F(BlobServiceTest, TwoProcessesDrawingAtOnceNeverGetTheSameNumber)
{
    ASSERT_NE(service_.port(), 0);
    constexpr int PerProcess = 150;
    std::vector<Ref<Task>> drawers;
    // Both programs are started before either is waited for, so that their draws can overlap.
    for (int process = 0; process < 2; ++process) {
        auto task = make<Task>();
        task->setLaunchPath(String::withUTF8(DRAW_DOCUMENT_NUMBERS));
        task->setArguments(Array::withObjects({String::withUTF8(std::to_string(service_.port())), "CRM_OutgoingInvoice"_s,
            String::withUTF8(std::to_string(PerProcess))}));
        task->setCapturesStandardOutput(true);
        std::string error;
        ASSERT_TRUE(task->launch(&error)) << error;
        drawers.push_back(task);
    }
    std::vector<long long> numbers;
    // Each drawer prints one number per line, or "nil" for a draw that failed; its output counts
    // only if it ended with status 0.
    for (auto& task : drawers) {
        task->waitUntilExit();
        ASSERT_EQ(task->terminationStatus(), 0);
        std::istringstream lines(textOfBytes(task->standardOutputData()));
        for (std::string line; std::getline(lines, line);) {
            ASSERT_NE(line, "nil");
            numbers.push_back(std::stoll(line));
        }
    }
    ASSERT_EQ(numbers.size(), 2u * PerProcess);
    std::sort(numbers.begin(), numbers.end());
    // Once sorted, the numbers must run from 1 to 300 without a gap. A number drawn twice shows at
    // once: 1, 2, 2 has 2 where index 2 expects 3.
    for (size_t index = 0; index < numbers.size(); ++index)
        ASSERT_EQ(numbers[index], static_cast<long long>(index) + 1) << "numbers drawn by both processes must be 1 to " << numbers.size();
}

TEST(BlobServiceUnreachable, DrawsAnswerNilAndGiveBacksAreLogged)
{
    // A port nobody listens on takes the place of the service, so this test needs no fixture.
    const int port = unusedTCPPort();
    ASSERT_NE(port, 0);
    ScopedUserDefault host("BlobService_IPADDRESS", "127.0.0.1"_s);
    ScopedUserDefault servicePort("BlobService_PORT", Number::numberWithInt(port));
    SRBlobServiceNumberSource source;
    EXPECT_FALSE(source.nextIdentForTXClassNamed(*"CRM_OutgoingInvoice"_s, nullptr));
    // Numbers are also given back when an uncommitted TXDocumentNumbers is destroyed, and an
    // exception leaving a destructor would normally end the process.
    EXPECT_NO_THROW(source.returnIdentForTXClassNamed(*"CRM_OutgoingInvoice"_s, nullptr, *Number::numberWithInt(1)));
    // The client is made even though nothing listens; the failure appears only as the nil answer
    // to its call.
    auto client = SRBlobServiceClient::initWithHost(*"127.0.0.1"_s, port);
    EXPECT_FALSE(client->getPathWithFileId(*fileNumber(1), *"anna"_s, *"anna"_s));
}
