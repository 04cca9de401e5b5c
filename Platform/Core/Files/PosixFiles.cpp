/*
 * Asks the file system about a path and writes a buffer out in full.
 */
#include "Platform/Core/Files/PosixFiles.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool isDirectoryAtPath(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool writeAllBytes(int descriptor, const uint8_t* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(descriptor, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as failure too, since repeating it might never end.
        if (written <= 0)
            return false;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}
