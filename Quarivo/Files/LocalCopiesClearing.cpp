// Clearing the local copies of stored files, without a shell: only the folder's own entries go.

#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/String.h"

#include <filesystem>
#include <system_error>

size_t clearLocalCopies()
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(FileManager::defaultManager().homeDirectory()->utf8()) / "Library" / "Orvanta";
    std::error_code error;
    // A folder that is a link would lead the deletion elsewhere.
    if (fs::symlink_status(folder, error).type() != fs::file_type::directory)
        return 0;
    size_t removed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.symlink_status(error).type() == fs::file_type::directory)
            continue;
        if (isWatchedCopy(*String::withUTF8(entry.path().string())))
            continue;
        if (fs::remove(entry.path(), error))
            ++removed;
        else
            SRLog("The local copy %@ could not be deleted: %s", String::withUTF8(entry.path().string()).get(), error.message().c_str());
    }
    return removed;
}
