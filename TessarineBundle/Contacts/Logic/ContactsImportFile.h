#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <string>
#include <string_view>
#include <vector>

class String;

// A file the contacts module imports: outside input, read whole only up to 16 MiB and only as
// UTF-8 text (a byte-order mark is dropped).
struct ContactsImportFile {
    static constexpr long long largestFile = 16LL * 1024 * 1024;

    // The text's bytes when the file was taken; otherwise refusal says why ("Contacts_61",
    // "Contacts_63").
    std::string text;
    Ref<String> refusal;

    static ContactsImportFile read(const String& path);
    // Drops a UTF-8 byte-order mark; NO when the rest is no UTF-8 text.
    static bool takeUTF8Text(std::string_view& bytes);

    // The text's lines, split at line feeds; a carriage return ending a line is dropped.
    static std::vector<std::string_view> lines(std::string_view text);
    // The line's fields, split at tabs (one field for a line without tab).
    static std::vector<std::string_view> tabFields(std::string_view line);
};
