/*
 * Manages the folders on disk that hold opened items. makeOpenedItemFolder checks or makes the
 * user's folder, makes a new one inside it and records its path in a set that lives as long as the
 * process. removeOpenedItemFolder deletes a folder and its record, and what is still recorded at a
 * normal exit is deleted then. The name and read-only helpers keep no state: one turns a stored
 * name into a single path component, the other switches the owner's write bit.
 */
#include "Quarivo/FormViews/OpenedItemFolders.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The folders made and not yet removed; removed when the process ends normally.
class MadeFolders {
public:
    // Runs with the destruction of static objects, so a process that is killed or aborts leaves
    // its folders behind.
    ~MadeFolders()
    {
        for (const std::string& folder : folders_)
            removeTree(folder);
    }
    void add(const std::string& folder) { folders_.insert(folder); }
    // The tree is deleted even when the path was never added, so the caller must pass only a path
    // that makeOpenedItemFolder returned.
    void remove(const std::string& folder)
    {
        removeTree(folder);
        folders_.erase(folder);
    }

    static void removeTree(const std::string& folder)
    {
        // The walk enters a folder only when the iterator advances, so the owner's rights are
        // added to each subfolder before its contents are read. Links are passed over, and
        // remove_all deletes a link itself, not its target.
        std::error_code ignored;
        // Read-only copies inside would stop nothing (the folders stay writable), but a folder a
        // program made read-only would.
        for (auto entry = fs::recursive_directory_iterator(folder, ignored); !ignored && entry != fs::recursive_directory_iterator();
             entry.increment(ignored))
            if (entry->is_directory(ignored) && !entry->is_symlink(ignored))
                fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder, ignored);
    }

private:
    std::set<std::string> folders_;
};

// The set is made on first use and destroyed at exit, which is what triggers the final removal.
MadeFolders& madeFolders()
{
    static MadeFolders folders;
    return folders;
}

// The user's folder, made when missing; empty when it cannot be made or is not the user's own.
std::string userFolder()
{
    const std::string folder = FileManager::defaultManager().temporaryDirectory()->utf8() + "/Tessarine-" + std::to_string(getuid());
    // A folder left from an earlier run gives EEXIST, which is accepted here because the checks
    // below decide whether it can be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        SRLog("cannot make the folder of opened items %@: %@", String::withUTF8(folder).get(), String::withUTF8(std::strerror(errno)).get());
        return {};
    }
    struct stat status {};
    // lstat looks at the name itself, so a link to a folder fails S_ISDIR even when its target
    // belongs to this user.
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid()) {
        SRLog("the folder of opened items %@ is no folder of this user", String::withUTF8(folder).get());
        return {};
    }
    // The mask leaves only the nine permission bits to compare: an existing folder with 0755 is
    // set to 0700, and if that fails it is not used.
    if ((status.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0)
        return {};
    return folder;
}

} // namespace

Ref<String> makeOpenedItemFolder()
{
    const std::string parent = userFolder();
    if (parent.empty())
        return nullptr;
    const std::string folder = parent + "/" + ProcessInfo::processInfo().globallyUniqueString()->utf8();
    // Unlike for the user's folder, EEXIST is a failure here, so a returned folder is always newly
    // made and empty.
    if (mkdir(folder.c_str(), 0700) != 0)
        return nullptr;
    // Recorded only after mkdir succeeded, so the removal at exit never touches a folder that this
    // call did not make.
    madeFolders().add(folder);
    return String::withUTF8(folder);
}

void removeOpenedItemFolder(const String& folder)
{
    madeFolders().remove(folder.utf8());
}

Ref<String> safeOpenedItemFileName(const String* storedName)
{
    if (!storedName)
        return nullptr;
    std::string name = storedName->utf8();
    // Trailing slashes go first, or the last component would be empty: "docs/report.pdf/" becomes
    // "docs/report.pdf" and then "report.pdf". A name of slashes alone ends up empty and gives
    // nil.
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    name = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
    if (name.empty() || name == "." || name == "..")
        return nullptr;
    // Taken as unsigned, the bytes of non-ASCII UTF-8 characters are 128 or more and pass; as
    // signed values they would fall below 32.
    if (std::any_of(name.begin(), name.end(), [](unsigned char character) { return character < 32 || character == 127; }))
        return nullptr;
    return String::withUTF8(name);
}

void setOpenedItemReadOnly(const String& path, bool readOnly)
{
    // Only the owner's write bit changes: 0644 becomes 0444 and back. Folders keep their bits, so
    // entries can still be added and deleted.
    const fs::perm_options option = readOnly ? fs::perm_options::remove : fs::perm_options::add;
    std::error_code ignored;
    const fs::path root(path.utf8());
    if (fs::is_regular_file(fs::symlink_status(root, ignored))) {
        fs::permissions(root, fs::perms::owner_write, option, ignored);
        return;
    }
    for (auto entry = fs::recursive_directory_iterator(root, ignored); !ignored && entry != fs::recursive_directory_iterator(); entry.increment(ignored))
        if (entry->is_regular_file(ignored) && !entry->is_symlink(ignored))
            fs::permissions(entry->path(), fs::perms::owner_write, option, ignored);
}
