/*
 * Loads the compression bundle once for the whole suite, then round-trips data through zippedData
 * and unzippedData and checks what they refuse. Each test depends on the bundle having been
 * loaded, since the zip functions are reached through it. Refusal shows as nil, both for damaged
 * input and for output beyond the configured maximum length.
 */
#include "Baserik/Sockets/SRCompression.h"
#include "LogCapture.h"
#include "SocketTestSupport.h"

#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CompressionBundleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestRootPrefix root;
        loaded = loadCompressionBundle();
    }
    void SetUp() override { ASSERT_TRUE(loaded) << "SRZlibBundle.bundle is built into " TEST_BINARY_DIR "/testroot/Library/Bundles"; }

    // Static because gtest makes a new fixture object for each test, while the suite setup that
    // fills it runs once.
    static inline bool loaded = false;
};

TEST_F(CompressionBundleTest, DataAnswersZippedAndUnzippedDataOnceLoaded)
{
    EXPECT_TRUE(dataCanCompress());
    std::string large(200000, 'z');
    // The explicit length 3 keeps the leading zero byte, which would otherwise end the text at
    // once.
    for (const auto& original : {Data::data(), Data::withString("a"), Data::withString(large), Data::withString(std::string("\0\xff\x01", 3))}) {
        auto zipped = zippedData(*original);
        ASSERT_TRUE(zipped);
        auto unzipped = unzippedData(*zipped);
        ASSERT_TRUE(unzipped);
        EXPECT_TRUE(unzipped->isEqual(original.get())) << original->length();
    }
    EXPECT_LT(zippedData(*Data::withString(large))->length(), 1000u);
    // Reachable by name as well, as other libraries call it.
    EXPECT_TRUE(Data::withString("x")->perform(Selector("zippedData")));
}

TEST_F(CompressionBundleTest, DamagedInputUnzipsToNil)
{
    auto zipped = zippedData(*Data::withString("a message that is long enough to be cut somewhere"));
    auto truncated = zipped->subdataWithRange(Range {0, zipped->length() - 3});
    // Both changed versions are built on mutable data made from the zipped bytes, so each carries
    // one kind of damage.
    auto trailing = MutableData::withData(*zipped);
    trailing->appendBytes("x", 1);
    auto flipped = MutableData::withData(*zipped);
    // Flips four bits of a middle byte, so the length stays right and the content alone is wrong.
    flipped->mutableBytes()[zipped->length() / 2] ^= 0x55;
    for (const auto& damaged : std::vector<Ref<Data>> {Data::data(), Data::withString("not compressed at all"), truncated, trailing, flipped})
        EXPECT_FALSE(unzippedData(*damaged)) << damaged->length();
}

TEST_F(CompressionBundleTest, InflatingStopsAtTheMaximumMessageLength)
{
    auto bomb = zippedData(*Data::withString(std::string(1024 * 1024, '\0')));
    ASSERT_LT(bomb->length(), 2048u);
    {
        // The limit is inclusive: 1048576 bytes are refused at 1048575 and accepted at exactly
        // 1048576 below.
        ScopedUserDefault limit("SRMaximumMessageLength", Number::numberWithInt(1024 * 1024 - 1));
        LogCapture log;
        EXPECT_FALSE(unzippedData(*bomb));
        EXPECT_TRUE(log.contains("unzippedData: the data inflates to more than 1048575 bytes"));
    }
    ScopedUserDefault limit("SRMaximumMessageLength", Number::numberWithInt(1024 * 1024));
    EXPECT_EQ(unzippedData(*bomb)->length(), 1024u * 1024u);
}

} // namespace
