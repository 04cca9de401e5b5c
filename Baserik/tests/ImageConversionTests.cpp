/*
 * Recognises images by their bytes, checks width and height texts, and runs the installed image
 * converter on real files. The first tests work on bytes and texts in memory. The conversion tests
 * share a fixture that finds the converter, makes a private folder with a red PNG in it, and
 * removes the folder afterwards. Results are judged from the bytes of the files, by imageType and
 * pngSize, not from their names. A LogCapture stands before the call whose messages a test
 * compares.
 */
#include "Baserik/Images/ImageConversion.h"
#include "LogCapture.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/Task.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

// All bytes of the literal, embedded zeros included.
template <size_t Size>
std::string literalBytes(const char (&literal)[Size])
{
    // Size counts the terminating zero of the literal, hence the minus one. The explicit length
    // matters: a string made from the pointer alone would end at the first zero, so the big-endian
    // TIFF header would shrink to "MM".
    return std::string(literal, Size - 1);
}

TEST(ImageType, RecognisesImagesByTheirLeadingBytes)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
    };
    // The PDF and PNG literals hold no zero byte and need no literalBytes. The seven-byte case
    // carries the whole GIF signature and is still answered with null, because the data is too
    // short.
    const std::vector<Case> cases = {
        {"GIF 89a", literalBytes("GIF89a\x01\x00\x01\x00"), "gif"},
        {"GIF 87a", literalBytes("GIF87a\x01\x00\x01\x00"), "gif"},
        {"PDF header", "%PDF-1.4\n", "pdf"},
        {"PNG signature", "\x89PNG\r\n\x1a\n", "png"},
        {"big-endian TIFF", literalBytes("MM\x00\x2a\x00\x00\x00\x08"), "tiff"},
        {"little-endian TIFF", literalBytes("II\x2a\x00\x08\x00\x00\x00"), "tiff"},
        {"JPEG", literalBytes("\xFF\xD8\xFF\xE0\x00\x10JFIF"), "jpg"},
        {"seven bytes of a GIF", "GIF89a\x01", nullptr},
        {"empty", "", nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LogCapture log;
        Ref<String> type = imageType(*Data::withString(test.bytes));
        // Null stands for "no type" on both sides and is turned into "nil" first, as a std::string
        // must not be compared with a null character pointer.
        EXPECT_EQ(type ? type->utf8() : "nil", test.type ? test.type : "nil");
        // This holds for the two null cases as well: data that is too short is answered silently,
        // while longer unknown data is logged, as the next test shows.
        EXPECT_TRUE(log.lines.empty());
    }
}

TEST(ImageType, UnknownDataIsLoggedWithItsFirstBytes)
{
    LogCapture log;
    // Eight bytes, one more than the seven that are passed over in silence. The log shows the
    // first five in hexadecimal, zeros included: "B" is 42, "M" is 4D, then 36, 00 and 0C.
    EXPECT_FALSE(imageType(*Data::withString(literalBytes("BM\x36\x00\x0c\x00\x00\x00"))));
    EXPECT_EQ(log.lines, std::vector<std::string> {"No idea what this is: 424D36000C"});
}

TEST(ImageConversion, ResolutionsMustBeDigitsXDigits)
{
    struct Case {
        const char* resolution;
        bool valid;
    };
    // A side may have five digits but not six, so 99999x99999 passes and 100000x1 fails. The whole
    // text has to match: a good beginning such as 640x480 does not help when "!", "x2" or other
    // text follows. The separator is the small x alone, without spaces.
    const std::vector<Case> cases = {
        {"640x480", true},
        {"1x1", true},
        {"99999x99999", true},
        {"640x480;rm -rf", false},
        {"-640x480", false},
        {"640 x 480", false},
        {"640x", false},
        {"x480", false},
        {"640X480", false},
        {"640x480x2", false},
        {"640x480!", false},
        {"100000x1", false},
        {"", false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(isValidImageResolution(*String::withUTF8(test.resolution)), test.valid) << test.resolution;
}

// Width and height from a PNG's header chunk.
std::pair<uint32_t, uint32_t> pngSize(const Data& png)
{
    // The bytes are widened to uint32_t before the shift; left as int, a first byte of 0x80 or
    // more would be shifted into the sign bit. The bytes 00 00 00 64 give 100.
    auto bigEndian = [&](size_t offset) {
        const uint8_t* bytes = png.bytes() + offset;
        return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    };
    // The height ends at byte 23, so 24 bytes are the least that can be read. Shorter data gives 0
    // × 0, which matches no expected size, and the test fails instead of reading past the end.
    if (png.length() < 24)
        return {0, 0};
    // Eight bytes of signature, four of chunk length and four of chunk type come before the width.
    // The signature is not checked here, so the caller has to know that the data is a PNG.
    return {bigEndian(16), bigEndian(20)};
}

// A private folder holding a red 100 × 50 PNG made by the converter itself.
class ImageConversionWithConverter : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps GoogleTest from running the test body, so the tests can
        // use the three fields without checking them. A missing converter counts as a failure, not
        // as a skipped test.
        launchPath = convertLaunchPath();
        ASSERT_TRUE(launchPath) << "the image converter (package imagemagick) is not installed";
        std::string error;
        folder = FileManager::defaultManager().createPrivateTemporaryDirectory(&error);
        ASSERT_TRUE(folder) << error;
        redPNG = pathFor("red.png");
        // "xc:red" is ImageMagick's plain canvas of one colour, and the size has to be given
        // before it. The extension of the last argument selects PNG.
        auto arguments = Array::withObjects({"-size"_s, "100x50"_s, "xc:red"_s, redPNG});
        ASSERT_EQ(Task::run(*launchPath, arguments.get(), nullptr, nullptr, nullptr), 0);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp stopped early, and then there may be no folder
        // to remove.
        if (folder)
            FileManager::defaultManager().removeItemAtPath(*folder);
    }

    // Builds the path and creates nothing, so a test can also name a file that must be missing.
    // The folder has to exist already, which holds once SetUp has succeeded.
    Ref<String> pathFor(const char* name) const { return folder->stringByAppendingPathComponent(*String::withUTF8(name)); }

    Ref<String> launchPath;
    Ref<String> folder;
    Ref<String> redPNG;
};

TEST_F(ImageConversionWithConverter, ConvertsBetweenFormatsNamedByTheExtension)
{
    struct Case {
        const char* target;
        const char* type;
    };
    for (const auto& test : std::vector<Case> {{"red.gif", "gif"}, {"red.jpg", "jpg"}, {"red.tiff", "tiff"}}) {
        SCOPED_TRACE(test.target);
        Ref<String> target = pathFor(test.target);
        ASSERT_TRUE(convertImageFrom(*redPNG, *target));
        Ref<Data> converted = Data::withContentsOfFile(*target);
        ASSERT_TRUE(converted);
        // The type is read from the converted bytes, so a PNG merely stored under the name red.gif
        // would fail here.
        EXPECT_EQ(imageType(*converted)->utf8(), test.type);
    }
}

TEST_F(ImageConversionWithConverter, ResizesToFitTheResolution)
{
    Ref<String> byOptions = pathFor("options.png");
    // The options contain a doubled and a trailing space, and the conversion must succeed all the
    // same. The proportions are kept: 100 × 50 fitted into 10x10 is scaled by 10/100, the smaller
    // factor, which gives 10 × 5.
    ASSERT_TRUE(convertImageFrom(*redPNG, *byOptions, "-resize  10x10 "_s.get()));
    EXPECT_EQ(pngSize(*Data::withContentsOfFile(*byOptions)), (std::pair<uint32_t, uint32_t> {10, 5}));

    Ref<String> byResolution = pathFor("resolution.png");
    ASSERT_TRUE(convertImageFromToResolution(*redPNG, *byResolution, *"40x40"_s));
    EXPECT_EQ(pngSize(*Data::withContentsOfFile(*byResolution)), (std::pair<uint32_t, uint32_t> {40, 20}));

    Ref<Data> resized = resizeImageToResolution(*Data::withContentsOfFile(*redPNG), *"20x20"_s);
    // Resizing data keeps the format: a PNG comes back as a PNG, here scaled by 0.2 to 20 × 10.
    EXPECT_EQ(imageType(*resized)->utf8(), "png");
    EXPECT_EQ(pngSize(*resized), (std::pair<uint32_t, uint32_t> {20, 10}));
}

// Files that another user of a shared temporary folder could have planted under the names the
// resizing once used must neither be read nor overwritten, and the resizing leaves nothing behind.
TEST_F(ImageConversionWithConverter, ResizingWorksInAPrivateFolderAndCleansUp)
{
    Ref<String> shared = pathFor("shared");
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*shared, false));
    Ref<Data> planted = Data::withString("planted by someone else");
    for (const char* name : {"TempFile.png", "TempFile_.png"})
        ASSERT_TRUE(FileManager::defaultManager().createFileAtPath(*shared->stringByAppendingPathComponent(*String::withUTF8(name)), planted.get()));

    const char* previous = getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    // Afterwards the pointer only tells whether the variable was set at all.
    std::string saved = previous ? previous : "";
    setenv("TMPDIR", shared->utf8().c_str(), 1);
    Ref<Data> resized = resizeImageToResolution(*Data::withContentsOfFile(*redPNG), *"20x20"_s);
    // Restored before the checks, so that no later test inherits the folder. A variable that was
    // not set is removed again, since an empty value would not be the same.
    previous ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR");

    EXPECT_EQ(pngSize(*resized), (std::pair<uint32_t, uint32_t> {20, 10}));
    Ref<Array> left = FileManager::defaultManager().contentsOfDirectoryAtPath(*shared);
    // The listing must equal the two planted names, so a leftover file or folder of the resizing
    // would show up here.
    EXPECT_TRUE(left->isEqual(Array::withObjects({"TempFile.png"_s, "TempFile_.png"_s}).get())) << left->description()->utf8();
    for (const auto& name : *left)
        EXPECT_TRUE(Data::withContentsOfFile(*shared->stringByAppendingPathComponent(static_cast<const String&>(*name)))->isEqual(planted.get()));
}

TEST_F(ImageConversionWithConverter, FailedConversionsAnswerNoAndLeaveNoStaleTarget)
{
    Ref<String> target = pathFor("out.png");
    // The target exists before the conversion fails. It has to be gone afterwards, or a caller
    // could take the old contents for the new image.
    ASSERT_TRUE(FileManager::defaultManager().createFileAtPath(*target, Data::withString("old contents").get()));
    LogCapture log;
    EXPECT_FALSE(convertImageFrom(*pathFor("missing.png"), *target));
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*target));
    // ASSERT, because the next line reads the first entry and must not run on an empty list.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].starts_with("Image converter failed with status 1 for fromPath ")) << log.lines[0];

    Ref<String> notConverted = pathFor("refused.png");
    // The text starts with a valid resolution but goes on with a further option. It is refused as
    // a whole, and no target appears.
    EXPECT_FALSE(convertImageFromToResolution(*redPNG, *notConverted, *"10x10 -write /tmp/x.png"_s));
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*notConverted));
}

TEST_F(ImageConversionWithConverter, AFolderGivenAsTargetIsLeftAlone)
{
    Ref<String> target = pathFor("album.png");
    Ref<String> inside = target->stringByAppendingPathComponent(*"photo.png"_s);
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*target, false));
    ASSERT_TRUE(FileManager::defaultManager().createFileAtPath(*inside, Data::withString("a photo").get()));
    LogCapture log;
    // A stale file at the target is removed, as the test above shows, but a folder must survive
    // together with its contents.
    EXPECT_FALSE(convertImageFrom(*redPNG, *target));
    EXPECT_EQ(Data::withContentsOfFile(*inside)->view(), "a photo");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Image conversion of " + redPNG->utf8() + " refused: the target " + target->utf8() + " is a folder");
}

TEST_F(ImageConversionWithConverter, ResizingAnswersTheDataUnchangedWhenItCannot)
{
    Ref<Data> png = Data::withContentsOfFile(*redPNG);
    struct Case {
        const char* name;
        Ref<Data> data;
        const char* resolution;
        std::string logLine;
    };
    // The first case pairs a good PNG with a bad resolution, the second a good resolution with
    // data that is no image, so each has one reason to fail. 706C61696E is "plain", the first five
    // bytes of the text.
    const std::vector<Case> cases = {
        {"refused resolution", png, "20x20;rm -rf /", "Image resolution \"20x20;rm -rf /\" refused: expected width \"x\" height in digits, such as 640x480"},
        {"no image", Data::withString("plain text, no picture"), "20x20", "No idea what this is: 706C61696E"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LogCapture log;
        Ref<Data> answer = resizeImageToResolution(*test.data, *String::withUTF8(test.resolution));
        // Compares the pointers: the answer is the very object passed in, not an equal copy.
        EXPECT_EQ(answer.get(), test.data.get());
        EXPECT_EQ(log.lines, std::vector<std::string> {test.logLine});
    }
}

} // namespace

// A converter that never ends (here it waits for a writer of a named pipe, as it would loop on a
// PostScript program) is ended at the time limit, and the conversion fails.
TEST_F(ImageConversionWithConverter, AConverterThatDoesNotEndIsStoppedAtTheTimeLimit)
{
    Ref<String> pipe = pathFor("endless.png");
    ASSERT_EQ(mkfifo(pipe->utf8().c_str(), 0600), 0);
    Ref<String> target = pathFor("never.gif");
    EXPECT_EQ(imageConverterTimeLimit(), 60);
    setImageConverterTimeLimit(0.5);
    LogCapture log;
    const bool converted = convertImageFrom(*pipe, *target);
    // The limit outlives this test, so it is put back before the checks that can leave the test
    // early.
    setImageConverterTimeLimit(60);
    EXPECT_FALSE(converted);
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*target));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Conversion stopped after 0.5 seconds converting " + pipe->utf8() + " to " + target->utf8());
    // Uses the same target again, which shows that the stopped conversion left nothing in the way.
    ASSERT_TRUE(convertImageFrom(*redPNG, *target)) << "the next conversion runs as before";
}
