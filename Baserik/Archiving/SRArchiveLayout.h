#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class Object;

// The bytes of an archive: the lengths of the ident text, the header block and the data stream
// (unsigned 32-bit, big endian), then those three. The header block written is the versioned one:
// the magic "SRArchive_v01:", the lengths of the class-index text and the content text, then the
// two texts. Older archives have no magic; their whole header block is the content text.
namespace archive_layout {

struct Sections {
    std::span<const uint8_t> identText;
    // The two version characters; empty for the versionless form.
    std::string version;
    // Empty for the versionless form.
    std::span<const uint8_t> classIndexText;
    std::span<const uint8_t> contentText;
    std::span<const uint8_t> dataStream;
};

// nullopt when the data is shorter than the lengths at its start say (no archive, or not all of it
// yet). Raises SRArchiveException when the header block's own lengths go beyond the block.
std::optional<Sections> cut(std::span<const uint8_t> archive);

// A text given in pieces, one after the other.
using TextPieces = std::initializer_list<std::string_view>;

// The ident and content texts and the data stream are their pieces one after the other. Raises
// SRArchiveException when a part reaches 2^31 bytes, which the format cannot express.
std::vector<uint8_t> assemble(TextPieces identText, std::string_view classIndexText, TextPieces contentText,
    std::span<const std::span<const uint8_t>> dataPieces);

// The object's OpenStep property-list text in the archive's compact form: the platform's text with
// every space, tab and line feed removed, in UTF-8.
std::string compactText(const Object& object);

// The property list of an archive text; raises SRArchiveException naming the part (`what`) when
// the text is not UTF-8 or not a property list.
Ref<Object> parseText(std::span<const uint8_t> text, std::string_view what);

} // namespace archive_layout
