/*
 * Packs the parts of an archive into one byte vector and cuts such a vector into its parts again.
 * Writing measures and checks every part before the first byte is appended, since the lengths
 * precede what they measure. Reading goes the other way: the outer lengths yield three blocks,
 * then the start of the header block decides whether it is split further or taken whole as
 * content. The text helpers convert between property-list objects and the UTF-8 texts in those
 * blocks, and turn decoding and parse failures into archive exceptions.
 */
#include "Baserik/Archiving/SRArchiveLayout.h"

#include "Baserik/Archiving/SRArchiveException.h"
#include "Platform/Core/PropertyLists/OpenStepPropertyListReader.h"
#include "Platform/Core/PropertyLists/OpenStepPropertyListWriter.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

#include <algorithm>

namespace archive_layout {

namespace {

    constexpr std::string_view Magic = "SRArchive_v01:";
    // The part of the magic a reader checks; the two characters after it are the version.
    constexpr std::string_view MagicStem = "SRArchive_v";
    constexpr size_t LengthSize = 4;
    constexpr size_t ArchiveLengthsSize = 3 * LengthSize;
    // The magic takes 14 bytes, so the two lengths lie at offsets 14 and 18 and the class index
    // starts at 22.
    constexpr size_t VersionedHeaderSize = 14 + 2 * LengthSize;
    constexpr uint64_t LargestPart = 0x7fffffff;

    // The caller must make sure that four bytes exist at the offset. Each byte is widened before
    // its shift, so a high byte of 0x80 or more does not shift into a sign bit.
    uint32_t readLength(std::span<const uint8_t> bytes, size_t offset)
    {
        return uint32_t(bytes[offset]) << 24 | uint32_t(bytes[offset + 1]) << 16 | uint32_t(bytes[offset + 2]) << 8
            | uint32_t(bytes[offset + 3]);
    }

    void checkLength(size_t length, std::string_view part)
    {
        if (length > LargestPart)
            throw SRArchiveException(fmt::format("the {} of {} bytes is too long for an archive", part, length));
    }

    // Writes the high byte first: 300 becomes 00 00 01 2C. Bits above the 32nd are dropped
    // silently, so lengths must pass checkLength beforehand.
    void appendLength(std::vector<uint8_t>& bytes, size_t length)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(length >> shift));
    }

    void appendText(std::vector<uint8_t>& bytes, std::string_view text)
    {
        const auto* start = reinterpret_cast<const uint8_t*>(text.data());
        bytes.insert(bytes.end(), start, start + text.size());
    }

    size_t lengthOf(TextPieces pieces)
    {
        size_t length = 0;
        for (std::string_view piece : pieces)
            length += piece.size();
        return length;
    }

    // The size test comes first, keeping the comparison and the later reads at offsets 14 and 18
    // within the block. A block of exactly 22 bytes does not count as versioned.
    bool startsWithMagic(std::span<const uint8_t> header)
    {
        return header.size() > VersionedHeaderSize && std::equal(MagicStem.begin(), MagicStem.end(), header.begin());
    }

} // namespace

std::optional<Sections> cut(std::span<const uint8_t> archive)
{
    if (archive.size() < ArchiveLengthsSize)
        return std::nullopt;
    // Held in 64 bits so that the sum of three 32-bit lengths cannot wrap around and pass the size
    // test.
    const uint64_t identLength = readLength(archive, 0);
    const uint64_t headerLength = readLength(archive, 4);
    const uint64_t dataLength = readLength(archive, 8);
    if (ArchiveLengthsSize + identLength + headerLength + dataLength > archive.size())
        return std::nullopt;

    // The spans are views into the archive, whose bytes must outlive them. With lengths 3, 40 and
    // 5, the ident text starts at 12, the header block at 15 and the data at 55; bytes from 60 on
    // are ignored.
    Sections sections;
    sections.identText = archive.subspan(ArchiveLengthsSize, identLength);
    const auto header = archive.subspan(ArchiveLengthsSize + identLength, headerLength);
    sections.dataStream = archive.subspan(ArchiveLengthsSize + identLength + headerLength, dataLength);
    if (!startsWithMagic(header)) {
        sections.contentText = header;
        return sections;
    }
    sections.version.assign(header.begin() + MagicStem.size(), header.begin() + MagicStem.size() + 2);
    const uint64_t classIndexLength = readLength(header, 14);
    const uint64_t contentLength = readLength(header, 18);
    if (VersionedHeaderSize + classIndexLength + contentLength > header.size()) {
        throw SRArchiveException(fmt::format("the header block of {} bytes is shorter than its class index ({} bytes) "
                                             "and content ({} bytes) need",
            header.size(), classIndexLength, contentLength));
    }
    sections.classIndexText = header.subspan(VersionedHeaderSize, classIndexLength);
    sections.contentText = header.subspan(VersionedHeaderSize + classIndexLength, contentLength);
    return sections;
}

std::vector<uint8_t> assemble(TextPieces identText, std::string_view classIndexText, TextPieces contentText,
    std::span<const std::span<const uint8_t>> dataPieces)
{
    size_t dataLength = 0;
    for (std::span<const uint8_t> piece : dataPieces)
        dataLength += piece.size();
    const size_t identLength = lengthOf(identText);
    const size_t contentLength = lengthOf(contentText);
    checkLength(classIndexText.size(), "class index");
    checkLength(contentLength, "content text");
    const size_t headerLength = VersionedHeaderSize + classIndexText.size() + contentLength;
    checkLength(identLength, "ident text");
    // Two texts that each fit can still be too long together, so their sum with the fixed part is
    // checked as well.
    checkLength(headerLength, "header block");
    checkLength(dataLength, "data stream");
    std::vector<uint8_t> archive;
    archive.reserve(ArchiveLengthsSize + identLength + headerLength + dataLength);
    appendLength(archive, identLength);
    appendLength(archive, headerLength);
    appendLength(archive, dataLength);
    for (std::string_view piece : identText)
        appendText(archive, piece);
    appendText(archive, Magic);
    appendLength(archive, classIndexText.size());
    appendLength(archive, contentLength);
    appendText(archive, classIndexText);
    for (std::string_view piece : contentText)
        appendText(archive, piece);
    for (std::span<const uint8_t> piece : dataPieces)
        archive.insert(archive.end(), piece.begin(), piece.end());
    return archive;
}

std::string compactText(const Object& object)
{
    std::u16string text = OpenStepPropertyListWriter::text(object)->characters();
    std::erase_if(
        text, [](char16_t character) { return character == u' ' || character == u'\t' || character == u'\n'; });
    return String(std::move(text)).utf8();
}

Ref<Object> parseText(std::span<const uint8_t> text, std::string_view what)
{
    Ref<String> string = String::withBytes(text.data(), text.size(), StringEncoding::UTF8);
    if (!string)
        throw SRArchiveException(fmt::format("the {} of the archive is not UTF-8", what));
    // Only parse errors are translated, keeping their reason; other exceptions pass through
    // unchanged.
    try {
        return OpenStepPropertyListReader::read(string->characters());
    } catch (const ParseErrorException& error) {
        throw SRArchiveException(fmt::format("the {} of the archive is no property list: {}", what, error.reason().utf8()));
    }
}

} // namespace archive_layout
