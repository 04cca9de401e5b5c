/*
 * Stores PNG pictures under a folder at relative paths chosen by the sender, and keeps what is
 * already there. A store first checks the path text and the data, then resolves the folder,
 * creates the path's subfolders one at a time and writes the file last. Text checks alone cannot
 * see links on the disk, so each subfolder is also resolved and compared with the folder before
 * the next is made.
 */
#include "Mapestra/MapServer/VIZPictureCache.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/Data.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr unsigned char pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Parts of dots alone are refused because "." and ".." lead to existing folders. An empty part
// comes from a leading, trailing or doubled slash.
bool isPictureCachePathPart(std::string_view part)
{
    if (part.empty() || part.find_first_not_of('.') == std::string_view::npos)
        return false;
    return std::all_of(part.begin(), part.end(), [](char character) {
        return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9')
            || character == '.' || character == '_' || character == '-';
    });
}

// The length is tested first, so the comparison does not read past the end of short data. Just the
// signature is checked; the picture is not decoded.
bool isPNGPicture(const Data& data)
{
    return data.length() > sizeof pngSignature && data.length() <= VIZPictureCache::pictureByteLimit
        && std::memcmp(data.bytes(), pngSignature, sizeof pngSignature) == 0;
}

// Whether the existing path, with every link followed, lies in the folder.
bool liesInPictureFolder(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    // Resolving needs an existing path, so a failure counts as lying outside.
    std::error_code error;
    auto resolved = std::filesystem::canonical(path, error);
    if (error)
        return false;
    // The comparison goes part by part, not by characters: "/a/bc" does not lie in "/a/b", though
    // its text begins the same way.
    auto [folderEnd, pathEnd] = std::mismatch(folder.begin(), folder.end(), resolved.begin(), resolved.end());
    return folderEnd == folder.end();
}

} // namespace

Ref<String> VIZPictureCache::configuredFolder()
{
    return settingString("VIZPictureFolder", ProcessInfo::pathUnderRoot(*"/var/www/html"_s)->utf8().c_str());
}

bool VIZPictureCache::isPicturePath(const String& path)
{
    std::string text = path.utf8();
    if (text.empty())
        return false;
    size_t start = 0;
    // Checks the text between slashes: "7/12" gives "7" and "12", while "7//12" gives an empty
    // part and is refused.
    while (true) {
        size_t slash = text.find('/', start);
        if (!isPictureCachePathPart(std::string_view(text).substr(start, slash == std::string::npos ? std::string::npos : slash - start)))
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

VIZPictureCache::Outcome VIZPictureCache::storePicture(const Data& data, const String& path) const
{
    if (!isPicturePath(path)) {
        SRLog("Refused to cache a picture at %@: not a relative path of plain names", &path);
        return Outcome::refused;
    }
    if (!isPNGPicture(data)) {
        SRLog("Refused to cache %@: not a PNG picture of at most 16 MB", &path);
        return Outcome::refused;
    }
    std::error_code error;
    // The folder must already exist. Its resolved form is needed for the comparison with the
    // resolved subfolders.
    std::filesystem::path folder = std::filesystem::canonical(folder_->utf8(), error);
    if (error) {
        SRLog("Could not create %@", folder_.get());
        return Outcome::failed;
    }
    std::filesystem::path target = folder / (path.utf8() + ".png");
    const std::filesystem::path relative = path.utf8();
    std::filesystem::path current = folder;
    // Stops before the last part, which names the file: "7/12/5" makes "7" and "7/12" for the
    // target "7/12/5.png".
    for (auto part = relative.begin(); std::next(part) != relative.end(); ++part) {
        current /= *part;
        std::filesystem::create_directory(current, error);
        if (error) {
            SRLog("Could not create %@", String::withUTF8(current.string()).get());
            SRLog("Leaving setTileData:forPath:");
            return Outcome::failed;
        }
        if (!liesInPictureFolder(current, folder)) {
            SRLog("Refused to cache %@: its folder leads out of the picture folder", &path);
            return Outcome::refused;
        }
    }
    // The status is that of the entry itself, so even a link to nowhere counts as an existing
    // picture and is not written through.
    if (std::filesystem::symlink_status(target, error).type() != std::filesystem::file_type::not_found) {
        SRLog("Keeping the cached picture %@", &path);
        return Outcome::kept;
    }
    auto targetText = String::withUTF8(target.string());
    if (!data.writeToFile(*targetText, true)) {
        SRLog("Could not write %@", targetText.get());
        return Outcome::failed;
    }
    SRLog("Successfully cached %@", targetText.get());
    return Outcome::written;
}
