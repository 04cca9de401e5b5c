// Reading a wrapper from disk and telling whether the disk changed since.

#include "Platform/Core/Files/FileWrapper.h"

#include "Platform/Core/Collections/Array.h"

#include <algorithm>
#include <dirent.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// The kind usually comes with the entry, which saves a call; DT_UNKNOWN means the file system did
// not tell, and only then is lstat asked. An entry whose lstat fails counts as neither file nor
// folder.
bool isFileOrFolder(const std::string& folderPath, const dirent& entry)
{
    if (entry.d_type == DT_REG || entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_UNKNOWN)
        return false;
    struct stat status {};
    return lstat((folderPath + "/" + entry.d_name).c_str(), &status) == 0 && (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode));
}

// The files and folders in a folder (no links, no special files), in name order; nullopt when it
// cannot be listed.
std::optional<std::vector<std::string>> folderEntries(const std::string& path)
{
    DIR* folder = opendir(path.c_str());
    if (!folder)
        return std::nullopt;
    std::vector<std::string> names;
    while (dirent* entry = readdir(folder)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != ".." && isFileOrFolder(path, *entry))
            names.emplace_back(name);
    }
    closedir(folder);
    // The order must match that of sortedChildren, as treeNeedsUpdate compares both lists position
    // by position; readdir itself promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

// The children of a folder wrapper in name order.
std::vector<std::pair<std::string, FileWrapper*>> sortedChildren(const Dictionary& children)
{
    std::vector<std::pair<std::string, FileWrapper*>> sorted;
    // The casts rest on the check in directoryWithFileWrappers. The wrapper pointers are borrowed
    // and hold only as long as the dictionary keeps its children.
    for (const auto& [name, child] : children)
        sorted.emplace_back(static_cast<const String&>(*name).utf8(), static_cast<FileWrapper*>(child.get()));
    std::sort(sorted.begin(), sorted.end(), [](const auto& left, const auto& right) { return left.first < right.first; });
    return sorted;
}

} // namespace

Ref<FileWrapper> FileWrapper::fileWrapperWithPath(const String& path)
{
    return readTree(path.utf8(), 0);
}

// A folder reads its children first and is then made from them, and each level stamps and names
// itself. The depth starts at 0 for the path asked for, so a folder at depth 64 is still read and
// anything at 65 gives nil.
Ref<FileWrapper> FileWrapper::readTree(const std::string& path, unsigned depth)
{
    struct stat status {};
    if (depth > MaxFolderDepth || lstat(path.c_str(), &status) != 0)
        return nullptr;
    Ref<FileWrapper> wrapper;
    if (S_ISREG(status.st_mode)) {
        Ref<Data> contents = Data::withContentsOfFile(*String::withUTF8(path));
        if (!contents)
            return nullptr;
        wrapper = regularFileWithContents(*contents);
    } else if (S_ISDIR(status.st_mode)) {
        // An empty folder gives an empty list and so a wrapper without children; nullopt alone
        // means failure.
        auto names = folderEntries(path);
        if (!names)
            return nullptr;
        std::vector<Dictionary::Entry> children;
        for (const std::string& name : *names)
            if (Ref<FileWrapper> child = readTree(path + "/" + name, depth + 1))
                children.emplace_back(String::withUTF8(name), std::move(child));
        wrapper = directoryWithFileWrappers(*Dictionary::withEntries(children));
    } else {
        return nullptr;
    }
    wrapper->stampTree(path);
    wrapper->filename_ = String::withUTF8(path)->lastPathComponent();
    return wrapper;
}

// Notes the state of this one file or folder; children are stamped by their own readTree call.
// Without a stamp, treeNeedsUpdate answers true.
void FileWrapper::stampTree(const std::string& path)
{
    struct stat status {};
    stamped_ = lstat(path.c_str(), &status) == 0;
    if (!stamped_)
        return;
    // Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2000000005.
    // treeNeedsUpdate builds its stamp the same way, and the two must stay alike to compare equal.
    stamp_ = Stamp {S_ISDIR(status.st_mode), static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
        static_cast<uint64_t>(status.st_size), static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

bool FileWrapper::needsToBeUpdatedFromPath(const String& path) const
{
    return treeNeedsUpdate(path.utf8());
}

bool FileWrapper::treeNeedsUpdate(const std::string& path) const
{
    struct stat status {};
    if (!stamped_ || lstat(path.c_str(), &status) != 0)
        return true;
    const Stamp now {S_ISDIR(status.st_mode), static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
        static_cast<uint64_t>(status.st_size), static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
    if (!(now == stamp_))
        return true;
    if (!children_)
        return false;
    // A folder's time changes when entries come or go, but not when a file inside is rewritten.
    auto names = folderEntries(path);
    const auto children = sortedChildren(*children_);
    if (!names || names->size() != children.size())
        return true;
    // With equal counts, one differing name is enough: "a", "b" held against "a", "c" on disk
    // stops at index 1. Where names agree, the child compares its own stamp, which catches a file
    // rewritten in place.
    for (size_t index = 0; index < children.size(); ++index)
        if ((*names)[index] != children[index].first || children[index].second->treeNeedsUpdate(path + "/" + children[index].first))
            return true;
    return false;
}
