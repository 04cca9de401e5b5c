// The blob-service client's answers from its settings alone.

#include "Baserik/tests/SocketTestSupport.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

// A setting for one case, removed again with it; nothing set when the value is nil.
class CaseSetting {
public:
    // With a nil value the optional stays empty, so the key keeps whatever the defaults already
    // hold instead of being overwritten.
    CaseSetting(const char* key, Ref<Object> value)
    {
        if (value)
            setting_.emplace(key, value);
    }

private:
    // Building a ScopedUserDefault is what sets the key, so the optional lets a nil case build
    // none at all.
    std::optional<ScopedUserDefault> setting_;
};

} // namespace

TEST(BlobClientSettings, PortFallsBackToTheServicePort)
{
    struct Case {
        Ref<Object> setting;
        int expected;
    };
    // Unset, zero and negative values fall back to 47002, whether given as number or text; the
    // text "47100" is read as the number 47100.
    const Case cases[] = {{nullptr, 47002}, {Number::numberWithInt(0), 47002}, {Number::numberWithInt(-5), 47002},
        {"-1"_s, 47002}, {"47100"_s, 47100}, {Number::numberWithInt(12000), 12000}};
    for (const auto& testCase : cases) {
        // Lives for one pass of the loop, so no case sees the port of the one before it.
        CaseSetting setting("BlobService_PORT", testCase.setting);
        EXPECT_EQ(SRBlobServiceClient::blobServicePort(), testCase.expected) << (testCase.setting ? descriptionOf(testCase.setting.get())->utf8() : "nil");
    }
}

TEST(BlobClientSettings, LocalPathKeepsDirectoriesOnlyBelowTheRoot)
{
    ScopedUserDefault root("BlobService_ROOT", "/Blobs"_s);
    struct Case {
        const char* path;
        const char* expected;
    };
    // A path below the root stays whole, any other keeps its last part only.
    // "/BlobsElsewhere/17.pdf" begins with the same letters as the root but lies in another
    // folder, so a plain text prefix check would wrongly keep it.
    const Case cases[] = {
        {"/Blobs/2026/17.pdf", "/Blobs/2026/17.pdf"},
        {"/srv/store/2026/17.pdf", "/Blobs/17.pdf"},
        {"/BlobsElsewhere/17.pdf", "/Blobs/17.pdf"},
        {"17.pdf", "/Blobs/17.pdf"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(localPath(*String::withUTF8(testCase.path))->utf8(), testCase.expected) << testCase.path;
}

TEST(BlobClientSettings, FixedPathQuotesBlanks)
{
    EXPECT_EQ(fixedPath(*"/Blobs/My Files/Offer 12.pdf"_s)->utf8(), "/Blobs/My\\ Files/Offer\\ 12.pdf");
    // The blank already has its backslash and must not get a second one, so quoting a quoted path
    // changes nothing.
    EXPECT_EQ(fixedPath(*"/Blobs/Already\\ quoted.pdf"_s)->utf8(), "/Blobs/Already\\ quoted.pdf");
}

TEST(BlobClientSettings, EntityNamesOfDroppedFiles)
{
    for (const char* extension : {"eml", "EML", "Eml"})
        EXPECT_EQ(SRBlobServiceClient::entityNameForExtension(*String::withUTF8(extension))->utf8(), "Contacts_EMail") << extension;
    // "emlx" guards against matching by prefix: the whole extension has to be "eml", in whatever
    // case.
    for (const char* extension : {"", "pdf", "emlx"})
        EXPECT_EQ(SRBlobServiceClient::entityNameForExtension(*String::withUTF8(extension))->utf8(), "Contacts_File") << extension;
    // Pins the size of the list, so adding or removing a read-only extension means changing this
    // number too.
    EXPECT_EQ(SRBlobServiceClient::readOnlyExtensions().count(), 9u);
}

TEST(BlobClientSettings, HowTheMainStoreIsReached)
{
    // The answers depend on whether the root folder exists; the temporary folder stands for one
    // that does.
    const auto existing = std::filesystem::temp_directory_path().string();
    struct Case {
        Ref<Object> root;
        Ref<Object> storage;
        bool nfsMapped;
        bool remote;
        bool cached;
    };
    // With an existing root, "NFS" gives a mapped store and "Cached" a remote one with local
    // copies. With the missing root both settings end as plain remote, so neither mapping nor
    // caching is reported for a folder that is not there.
    const Case cases[] = {
        {String::withUTF8(existing), "NFS"_s, true, false, false},
        {String::withUTF8(existing), "Cached"_s, false, true, true},
        {String::withUTF8(existing), nullptr, false, true, false},
        {"/no/such/blob/root"_s, "NFS"_s, false, true, false},
        {"/no/such/blob/root"_s, "Cached"_s, false, true, false},
        {""_s, "NFS"_s, false, true, false},
    };
    for (const auto& testCase : cases) {
        CaseSetting root("BlobService_ROOT", testCase.root);
        CaseSetting storage("BlobService_STORAGE", testCase.storage);
        SCOPED_TRACE(descriptionOf(testCase.root.get())->utf8() + " " + (testCase.storage ? descriptionOf(testCase.storage.get())->utf8() : "nil"));
        EXPECT_EQ(SRBlobServiceClient::mainStoreIsNFSMapped(), testCase.nfsMapped);
        EXPECT_EQ(SRBlobServiceClient::mainStoreIsRemote(), testCase.remote);
        EXPECT_EQ(SRBlobServiceClient::cachedCopiesInBlobsDir(), testCase.cached);
    }
}

TEST(BlobClientSettings, TheLocalManagerExistsOnlyBesideARemoteService)
{
    {
        // A service at the loopback address is already the local one, so there is no second
        // manager. The block ends this setting before the same key is set to a remote host below.
        ScopedUserDefault host("BlobService_IPADDRESS", "127.0.0.1"_s);
        EXPECT_EQ(SRBlobServiceClient::localManager(), nullptr);
    }
    ScopedUserDefault host("BlobService_IPADDRESS", "blobs.example.org"_s);
    auto* local = SRBlobServiceClient::localManager();
    // Fatal, because the next lines dereference the pointer.
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->host()->utf8(), "localhost");
    EXPECT_EQ(local->port(), 47002);
    // A second call answers the same object, not a new manager for each caller.
    EXPECT_EQ(SRBlobServiceClient::localManager(), local);
}
