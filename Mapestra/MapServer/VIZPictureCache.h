#pragma once

// The folder of tile pictures that the web front end serves, filled by clients of the map server.
// A client names a picture by a relative path; nothing it sends can write outside the folder, and
// only PNG pictures go in.

#include "Platform/Core/Values/String.h"

class Data;

class VIZPictureCache {
public:
    enum class Outcome { written, kept, refused, failed };

    // The folder of setting "VIZPictureFolder", by default "/var/www/html" under the root prefix.
    static Ref<String> configuredFolder();
    // Pictures larger than this are refused.
    static constexpr size_t pictureByteLimit = size_t(16) << 20;

    explicit VIZPictureCache(Ref<String> folder) : folder_(std::move(folder)) {}

    // Writes the picture to "<folder>/<path>.png", creating the folders of the path. An existing
    // picture is kept. Refused (logged): a path that is not relative or has a part other than
    // letters, digits, ".", "_" and "-" (or only dots), a folder of the path that leads out of the
    // cache (a link), and data that is not a PNG picture up to the limit.
    Outcome storePicture(const Data& data, const String& path) const;

    // Whether the path is one `storePicture` takes.
    static bool isPicturePath(const String& path);

private:
    Ref<String> folder_;
};
