/*
 * Packs rich text and its attached files into one block of bytes, and takes such a block apart
 * again. On reading, RTFDReader splits the block into entries, the RTF reader turns the text entry
 * into a string, and the attachment characters it reports are matched by name with the remaining
 * entries. On writing, the RTF writer asks back for a name at attachment characters; the answer
 * also puts the file into a map, which is serialised once the text is finished.
 * RTFDReader::textEntry has to run before file or error, since it fills what they answer from.
 */
#include "Platform/Graphics/Text/RTFD.h"

#include "Platform/Core/Values/AttributedString.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Graphics/Text/RTF.h"
#include "Platform/Graphics/Text/TextAttachment.h"

#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view rtfdMagic = "rtfd";
constexpr std::string_view rtfdTextEntry = "TXT.rtf";

void appendWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    // Lowest byte first, whatever the machine's own order: 300 (0x12C) becomes 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(word >> shift));
}

void appendEntry(std::vector<uint8_t>& bytes, std::string_view name, const Data& contents)
{
    appendWord(bytes, static_cast<uint32_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    appendWord(bytes, static_cast<uint32_t>(contents.length()));
    bytes.insert(bytes.end(), contents.bytes(), contents.bytes() + contents.length());
}

// Reads the serialised folder front to back, never past its end.
class RTFDReader {
public:
    explicit RTFDReader(const Data& data) : bytes_(data.bytes()), length_(data.length()) {}

    // The contents of "TXT.rtf", or nil with the reason in error_; the other entries are kept by
    // name.
    Ref<Data> textEntry()
    {
        // The length is tested first, so that the comparison never looks past the end of shorter
        // data.
        if (length_ < rtfdMagic.size() || std::string_view(reinterpret_cast<const char*>(bytes_), rtfdMagic.size()) != rtfdMagic)
            return fail("the data does not begin with \"rtfd\"");
        position_ = rtfdMagic.size();
        uint32_t count = 0;
        if (!readWord(count))
            return fail("the data ends before the entry count");
        if (count > MaxRTFDEntries)
            return fail("the folder claims " + std::to_string(count) + " entries, more than " + std::to_string(MaxRTFDEntries));
        Ref<Data> text;
        for (uint32_t entry = 0; entry < count; ++entry) {
            std::string_view name;
            std::string_view contents;
            // Both calls move position_, so they have to stand in the order of the layout: name,
            // then contents.
            if (!readPiece(name) || !readPiece(contents))
                return fail("entry " + std::to_string(entry + 1) + " reaches beyond the data");
            if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
                return fail("entry " + std::to_string(entry + 1) + " has no plain file name");
            // The text is copied, while the other entries stay views into the caller's data, which
            // must therefore outlive the calls of file. Of two entries with one name the later
            // wins.
            if (name == rtfdTextEntry)
                text = Data::withBytes(contents.data(), contents.size());
            else
                files_[std::string(name)] = contents;
        }
        if (!text)
            return fail("the folder holds no TXT.rtf");
        return text;
    }

    const std::string& error() const { return error_; }
    // The entry of that name other than the text, or nil; one copy however often the text names it.
    Ref<Data> file(const std::string& name)
    {
        auto found = files_.find(name);
        if (found == files_.end())
            return nullptr;
        // operator[] puts an empty reference in for a new name, which is filled below; later calls
        // answer the same object.
        Ref<Data>& copy = copies_[name];
        if (!copy)
            copy = Data::withBytes(found->second.data(), found->second.size());
        return copy;
    }

private:
    Ref<Data> fail(std::string reason)
    {
        error_ = std::move(reason);
        return nullptr;
    }

    bool readWord(uint32_t& word)
    {
        // position_ never passes length_, so the difference cannot wrap below zero.
        if (length_ - position_ < 4)
            return false;
        word = 0;
        for (int index = 3; index >= 0; --index)
            word = (word << 8) | bytes_[position_ + static_cast<size_t>(index)];
        position_ += 4;
        return true;
    }

    bool readPiece(std::string_view& piece)
    {
        uint32_t size = 0;
        // The claimed size is held against what is left rather than added to position_, so a size
        // near 2^32 cannot overflow. After a failure position_ may already stand behind the size
        // word; textEntry gives up then.
        if (!readWord(size) || length_ - position_ < size)
            return false;
        piece = std::string_view(reinterpret_cast<const char*>(bytes_ + position_), size);
        position_ += size;
        return true;
    }

    const uint8_t* bytes_;
    size_t length_;
    size_t position_ = 0;
    std::string error_;
    std::map<std::string, std::string_view> files_;
    std::map<std::string, Ref<Data>> copies_;
};

// A plain entry name for the attachment's file: its name with other characters than letters,
// digits, ".", "_" and "-" as "_", "Attachment" for none, numbered in front when taken.
std::string entryNameFor(const FileWrapper& file, const std::map<std::string, Ref<Data>>& taken)
{
    std::string name = file.filename() ? file.filename()->utf8() : std::string();
    for (char& c : name) {
        // This works on UTF-8 bytes, so in the C locale "é.png" becomes "__.png", one "_" for each
        // of the two bytes. The result passes the name test of the RTF writer, which would
        // otherwise leave the attachment's group out.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            c = '_';
    }
    if (name.empty() || name == "." || name == "..")
        name = "Attachment";
    std::string unique = name;
    // A second "a.png" becomes "2_a.png", a third "3_a.png". The name of the text entry counts as
    // taken from the start, though it enters the map last.
    for (int number = 2; unique == rtfdTextEntry || taken.count(unique); ++number)
        unique = std::to_string(number) + "_" + name;
    return unique;
}

} // namespace

Ref<AttributedString> attributedStringFromRTFD(const Data& rtfd, Ref<String>* error)
{
    RTFDReader reader(rtfd);
    Ref<Data> text = reader.textEntry();
    if (!text) {
        if (error)
            *error = String::withUTF8(reader.error());
        return nullptr;
    }
    RTFAttachmentNames names;
    // A fault in the RTF does not end the work: the text before it comes back with *error set and
    // still gets its attachments.
    Ref<AttributedString> read = attributedStringFromRTF(*text, error, names);
    if (names.empty())
        return read;
    auto withAttachments = as<MutableAttributedString>(read->mutableCopy());
    const Ref<String> attachmentKey = String::withUTF8(AttachmentAttributeName);
    for (const auto& [index, name] : names) {
        Ref<Data> contents = reader.file(name);
        // A name without an entry leaves its character in the text, without an attachment.
        if (!contents || index >= withAttachments->length())
            continue;
        auto file = FileWrapper::regularFileWithContents(*contents);
        file->setFilename(String::withUTF8(name).get());
        withAttachments->addAttribute(*attachmentKey, make<TextAttachment>(file).get(), Range {index, 1});
    }
    return withAttachments;
}

Ref<Data> rtfdFromAttributedString(const AttributedString& text)
{
    // Each attachment holding a file (its own, or one it makes of its picture) is an entry.
    std::map<std::string, Ref<Data>> files;
    const Ref<String> attachmentKey = String::withUTF8(AttachmentAttributeName);
    // Runs inside the RTF writer, in text order. The + 1 in the test below keeps a place for
    // TXT.rtf: at most 4095 attachments are stored, so the count stays within what textEntry
    // accepts.
    auto attachmentName = [&](size_t index) -> std::string {
        auto* attachment = as<TextAttachment>(text.attributeAtIndex(*attachmentKey, index, nullptr));
        Ref<FileWrapper> file = attachment ? attachment->fileWrapper() : nullptr;
        // Attachments beyond what a reader takes stay plain characters.
        if (!file || !file->isRegularFile() || !file->regularFileContents() || files.size() + 1 >= MaxRTFDEntries)
            return {};
        std::string name = entryNameFor(*file, files);
        files[name] = Ref<Data>(file->regularFileContents());
        return name;
    };
    Ref<Data> rtf = rtfFromAttributedString(text, attachmentName);
    // Has to follow the writer's run, which fills the map through the callback. entryNameFor never
    // gives this name, so no attachment is replaced.
    files[std::string(rtfdTextEntry)] = rtf;
    std::vector<uint8_t> bytes(rtfdMagic.begin(), rtfdMagic.end());
    appendWord(bytes, static_cast<uint32_t>(files.size()));
    for (const auto& [name, contents] : files)
        appendEntry(bytes, name, *contents);
    return Data::withBytes(std::move(bytes));
}
