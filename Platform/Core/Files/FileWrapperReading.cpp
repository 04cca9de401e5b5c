// Reading a wrapper from disk, telling whether the disk changed since, and the wrapper as one
// piece of data.

#include "Platform/Core/Files/FileWrapper.h"

#include "Platform/Core/Collections/Array.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view serializedMagic = "fwrp";
constexpr uint8_t serializedVersion = 1;
constexpr uint8_t fileKind = 0;
constexpr uint8_t folderKind = 1;

bool isPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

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
    std::sort(names.begin(), names.end());
    return names;
}

// The children of a folder wrapper in name order.
std::vector<std::pair<std::string, FileWrapper*>> sortedChildren(const Dictionary& children)
{
    std::vector<std::pair<std::string, FileWrapper*>> sorted;
    for (const auto& [name, child] : children)
        sorted.emplace_back(static_cast<const String&>(*name).utf8(), static_cast<FileWrapper*>(child.get()));
    std::sort(sorted.begin(), sorted.end(), [](const auto& left, const auto& right) { return left.first < right.first; });
    return sorted;
}

void appendWord(std::vector<uint8_t>& out, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(word >> shift));
}

void appendTree(std::vector<uint8_t>& out, const FileWrapper& wrapper)
{
    if (const Data* contents = wrapper.regularFileContents()) {
        out.push_back(fileKind);
        appendWord(out, static_cast<uint32_t>(contents->length()));
        out.insert(out.end(), contents->bytes(), contents->bytes() + contents->length());
        return;
    }
    out.push_back(folderKind);
    const auto children = sortedChildren(*wrapper.fileWrappers());
    appendWord(out, static_cast<uint32_t>(children.size()));
    for (const auto& [name, child] : children) {
        appendWord(out, static_cast<uint32_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        appendTree(out, *child);
    }
}

// Reads the tree of a serialized wrapper; every read checks the bounds and fails instead of
// reading past the data.
class SerializedTreeReader {
public:
    explicit SerializedTreeReader(const Data& data) : bytes_(data.bytes()), length_(data.length()) {}

    Ref<FileWrapper> read()
    {
        if (length_ < serializedMagic.size() + 1 || std::memcmp(bytes_, serializedMagic.data(), serializedMagic.size()) != 0)
            return nullptr;
        offset_ = serializedMagic.size();
        if (bytes_[offset_++] != serializedVersion)
            return nullptr;
        Ref<FileWrapper> tree = readTree(0);
        return offset_ == length_ ? tree : nullptr;
    }

private:
    bool readWord(uint32_t& word)
    {
        if (length_ - offset_ < 4)
            return false;
        word = 0;
        for (int index = 0; index < 4; ++index)
            word |= static_cast<uint32_t>(bytes_[offset_ + index]) << (8 * index);
        offset_ += 4;
        return true;
    }

    bool readBytes(uint32_t count, const uint8_t*& start)
    {
        if (length_ - offset_ < count)
            return false;
        start = bytes_ + offset_;
        offset_ += count;
        return true;
    }

    Ref<FileWrapper> readTree(unsigned depth)
    {
        if (depth > FileWrapper::MaxSerializedDepth || offset_ >= length_)
            return nullptr;
        const uint8_t kind = bytes_[offset_++];
        uint32_t count = 0;
        const uint8_t* start = nullptr;
        if (kind == fileKind)
            return readWord(count) && readBytes(count, start) ? FileWrapper::regularFileWithContents(*Data::withBytes(start, count)) : nullptr;
        if (kind != folderKind || !readWord(count))
            return nullptr;
        std::vector<Dictionary::Entry> children;
        for (uint32_t index = 0; index < count; ++index) {
            uint32_t nameLength = 0;
            if (++entries_ > FileWrapper::MaxSerializedEntries || !readWord(nameLength) || !readBytes(nameLength, start))
                return nullptr;
            std::string_view name(reinterpret_cast<const char*>(start), nameLength);
            Ref<String> nameText = isPlainName(name) ? String::withUTF8(name) : nullptr;
            Ref<FileWrapper> child = nameText ? readTree(depth + 1) : nullptr;
            if (!child)
                return nullptr;
            children.emplace_back(std::move(nameText), std::move(child));
        }
        return FileWrapper::directoryWithFileWrappers(*Dictionary::withEntries(children));
    }

    const uint8_t* bytes_;
    size_t length_;
    size_t offset_ = 0;
    unsigned entries_ = 0;
};

} // namespace

Ref<FileWrapper> FileWrapper::fileWrapperWithPath(const String& path)
{
    return readTree(path.utf8(), 0);
}

Ref<FileWrapper> FileWrapper::readTree(const std::string& path, unsigned depth)
{
    struct stat status {};
    if (depth > MaxSerializedDepth || lstat(path.c_str(), &status) != 0)
        return nullptr;
    Ref<FileWrapper> wrapper;
    if (S_ISREG(status.st_mode)) {
        Ref<Data> contents = Data::withContentsOfFile(*String::withUTF8(path));
        if (!contents)
            return nullptr;
        wrapper = regularFileWithContents(*contents);
    } else if (S_ISDIR(status.st_mode)) {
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

void FileWrapper::stampTree(const std::string& path)
{
    struct stat status {};
    stamped_ = lstat(path.c_str(), &status) == 0;
    if (!stamped_)
        return;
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
    for (size_t index = 0; index < children.size(); ++index)
        if ((*names)[index] != children[index].first || children[index].second->treeNeedsUpdate(path + "/" + children[index].first))
            return true;
    return false;
}

Ref<Data> FileWrapper::serializedRepresentation() const
{
    std::vector<uint8_t> out(serializedMagic.begin(), serializedMagic.end());
    out.push_back(serializedVersion);
    appendTree(out, *this);
    return Data::withBytes(std::move(out));
}

Ref<FileWrapper> FileWrapper::fileWrapperWithSerializedRepresentation(const Data& data)
{
    return SerializedTreeReader(data).read();
}
