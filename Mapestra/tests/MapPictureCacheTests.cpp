/*
 * Checks a picture cache that maps a relative path without suffix to a .png file under its root
 * folder and answers written, kept or refused. Pictures go in through storePicture, and the tests
 * then look at the disk itself, so a wrong answer and a wrong file both show.
 */
#include "Mapestra/MapServer/VIZPictureCache.h"

#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Values/Data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Eight signature bytes plus the body; pngBytes("") is thus a signature with nothing after it,
// which the cache refuses.
std::string pngBytes(const std::string& body) { return std::string("\x89PNG\r\n\x1a\n", 8) + body; }

std::string fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

size_t entriesBelow(const std::string& folder)
{
    // The recursive iterator does not follow directory links by default, so a link counts as one
    // entry and its target is not entered.
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        ++count;
    return count;
}

TEST(MapPictureCache, WritesAPictureOnceAndKeepsIt)
{
    ScratchFolder folder;
    VIZPictureCache cache(folder.path);
    EXPECT_EQ(cache.storePicture(*Data::withString(pngBytes("first")), *"a/b/c"_s), VIZPictureCache::Outcome::written);
    EXPECT_EQ(fileBytes((folder / "a/b/c.png")->utf8()), pngBytes("first"));
    EXPECT_EQ(cache.storePicture(*Data::withString(pngBytes("second")), *"a/b/c"_s), VIZPictureCache::Outcome::kept);
    EXPECT_EQ(fileBytes((folder / "a/b/c.png")->utf8()), pngBytes("first"));
    // Dots, underscores and hyphens within a component are allowed; only the components "." and
    // ".." are refused below.
    EXPECT_EQ(cache.storePicture(*Data::withString(pngBytes("tile")), *"S_0.1/8.5_50.1-x"_s), VIZPictureCache::Outcome::written);
}

TEST(MapPictureCache, RefusesPathsAndDataThatAreNoPictureInTheFolder)
{
    ScratchFolder scratch;
    const std::string folder = (scratch / "html")->utf8();
    const std::string outside = (scratch / "outside")->utf8();
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(outside);
    std::filesystem::create_directory_symlink(outside, folder + "/out");
    VIZPictureCache cache(String::withUTF8(folder));
    const auto picture = Data::withString(pngBytes("picture"));
    // Climbing, absolute, empty, blank, non-ASCII and backslash paths, and last a well-formed one
    // that leaves the folder through the link.
    for (const char* path : {"../x", "/etc/x", "a//b", "a/../../x", "", "a/", ".", "..", "a b", "t\xc3\xa4l", "a\\b", "out/x"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(cache.storePicture(*picture, *String::withUTF8(path)), VIZPictureCache::Outcome::refused);
    }
    EXPECT_EQ(entriesBelow(outside), 0U) << "nothing written through the link";
    EXPECT_EQ(entriesBelow(folder), 1U) << "only the link itself";

    // The signature counts towards the limit: this is pictureByteLimit + 8 bytes, while the last
    // picture below is exactly pictureByteLimit and is written.
    std::string tooLarge = pngBytes(std::string(VIZPictureCache::pictureByteLimit, 'x'));
    for (const std::string& data : {std::string("GIF89a not a picture"), pngBytes(""), tooLarge}) {
        EXPECT_EQ(cache.storePicture(*Data::withString(data), *"tiles/x"_s), VIZPictureCache::Outcome::refused);
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/tiles"));
    EXPECT_EQ(cache.storePicture(*Data::withString(pngBytes(std::string(VIZPictureCache::pictureByteLimit - 8, 'x'))), *"tiles/x"_s),
        VIZPictureCache::Outcome::written);
}

} // namespace
