/*
 * Turns a wrapper tree into one block of bytes and back. Writing is a depth-first walk by
 * appendEntry over a growing buffer. Reading goes through StoredWrapperReader, whose cursor only
 * moves forward, so fields must be read in the order they were written: skipMagic once, then
 * entry, which reaches nested entries through folder. A null or nullopt from a step is passed up
 * and fails the whole read. An unnamed file holding one byte takes 8 + 1 + 4 + 8 + 1 = 22 bytes.
 */
#include "Platform/Core/Files/FileWrapper.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

// Layout: the 8 bytes "TSWRAP01", then one entry. An entry is a kind byte ('F' a file, 'D' a
// folder), its file name (a length of 4 bytes, 0 for none, and the UTF-8 bytes), then for a file
// the contents' length (8 bytes) and the contents, for a folder the number of children (4 bytes)
// and for each its name in the folder followed by its entry. Lengths are little-endian.

namespace {

constexpr std::string_view wrapperMagic = "TSWRAP01";
// Deeper folders are taken for damage rather than risk the reader's stack.

void appendUnsigned(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    // Lowest byte first, whatever the machine's own byte order: 258 in 4 bytes becomes 2, 1, 0, 0.
    for (int index = 0; index < bytes; ++index)
        out.push_back(static_cast<uint8_t>(value >> (8 * index)));
}

void appendName(std::vector<uint8_t>& out, const String* name)
{
    const std::string text = name ? name->utf8() : std::string();
    appendUnsigned(out, text.size(), 4);
    out.insert(out.end(), text.begin(), text.end());
}

void appendEntry(std::vector<uint8_t>& out, const FileWrapper& wrapper)
{
    out.push_back(wrapper.isDirectory() ? 'D' : 'F');
    appendName(out, wrapper.filename());
    if (Data* contents = wrapper.regularFileContents()) {
        appendUnsigned(out, contents->length(), 8);
        out.insert(out.end(), contents->bytes(), contents->bytes() + contents->length());
        return;
    }
    Dictionary& children = *wrapper.fileWrappers();
    appendUnsigned(out, children.count(), 4);
    for (const auto& [name, child] : children) {
        // The key is written beside the child's own filename because the two can differ: a wrapper
        // that was never given a filename still has a name in its folder.
        appendName(out, static_cast<const String*>(name.get()));
        appendEntry(out, static_cast<const FileWrapper&>(*child));
    }
}

// Reads entries back, every length checked against what is left.
class StoredWrapperReader {
public:
    explicit StoredWrapperReader(const Data& data) : at_(data.bytes()), end_(data.bytes() + data.length()) {}

    bool skipMagic()
    {
        if (left() < wrapperMagic.size() || std::memcmp(at_, wrapperMagic.data(), wrapperMagic.size()) != 0)
            return false;
        at_ += wrapperMagic.size();
        return true;
    }

    Ref<FileWrapper> entry(int depth)
    {
        // The depth check bounds the recursion between entry and folder, so deeply nested data
        // ends in nil instead of using up the stack.
        if (depth > static_cast<int>(FileWrapper::MaxFolderDepth) || left() < 1)
            return nullptr;
        const uint8_t kind = *at_++;
        std::optional<std::string> name = text();
        if (!name)
            return nullptr;
        Ref<FileWrapper> wrapper;
        if (kind == 'F')
            wrapper = file();
        else if (kind == 'D')
            wrapper = folder(depth);
        // An empty name stands for none, so the filename stays nil, matching what appendName
        // writes for nil.
        if (wrapper && !name->empty())
            wrapper->setFilename(String::withUTF8(*name).get());
        return wrapper;
    }

    bool atEnd() const { return at_ == end_; }

private:
    size_t left() const { return static_cast<size_t>(end_ - at_); }

    std::optional<uint64_t> number(int bytes)
    {
        if (left() < static_cast<size_t>(bytes))
            return std::nullopt;
        uint64_t value = 0;
        for (int index = 0; index < bytes; ++index)
            value |= static_cast<uint64_t>(at_[index]) << (8 * index);
        at_ += bytes;
        return value;
    }

    std::optional<std::string> text()
    {
        std::optional<uint64_t> length = number(4);
        // Comparing with what is left, rather than adding the length to at_, keeps a huge length
        // from forming a pointer beyond the data.
        if (!length || *length > left())
            return std::nullopt;
        std::string value(reinterpret_cast<const char*>(at_), static_cast<size_t>(*length));
        at_ += *length;
        return value;
    }

    Ref<FileWrapper> file()
    {
        std::optional<uint64_t> length = number(8);
        if (!length || *length > left())
            return nullptr;
        auto contents = Data::withBytes(at_, static_cast<size_t>(*length));
        at_ += *length;
        return FileWrapper::regularFileWithContents(*contents);
    }

    Ref<FileWrapper> folder(int depth)
    {
        std::optional<uint64_t> count = number(4);
        if (!count)
            return nullptr;
        auto children = MutableDictionary::dictionary();
        // Nothing is reserved for the count, so a count larger than the data holds just fails at
        // the first missing name.
        for (uint64_t index = 0; index < *count; ++index) {
            std::optional<std::string> name = text();
            if (!name || !isPlainName(*name))
                return nullptr;
            Ref<FileWrapper> child = entry(depth + 1);
            if (!child)
                return nullptr;
            children->setObjectForKey(child.get(), *String::withUTF8(*name));
        }
        return FileWrapper::directoryWithFileWrappers(*children);
    }

    static bool isPlainName(std::string_view name)
    {
        return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
            && name.find('\0') == std::string_view::npos;
    }

    // at_ never passes end_: each step checks left() before it advances, and left() relies on that
    // for its unsigned result. The bytes belong to the Data given to the constructor, which must
    // outlive the reader.
    const uint8_t* at_;
    const uint8_t* end_;
};

} // namespace

Ref<Data> FileWrapper::serializedRepresentation() const
{
    std::vector<uint8_t> out(wrapperMagic.begin(), wrapperMagic.end());
    appendEntry(out, *this);
    return Data::withBytes(std::move(out));
}

Ref<FileWrapper> FileWrapper::withSerializedRepresentation(const Data& data)
{
    StoredWrapperReader reader(data);
    if (!reader.skipMagic())
        return nullptr;
    Ref<FileWrapper> wrapper = reader.entry(0);
    // Bytes left over after the outermost entry count as damage.
    return wrapper && reader.atEnd() ? wrapper : nullptr;
}
