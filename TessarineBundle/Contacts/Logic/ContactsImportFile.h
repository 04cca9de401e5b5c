#pragma once

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Values/String.h"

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

    // The import of the file's text (a Result with "refusal"), or a Result saying why the file was
    // not read.
    template <typename Result, typename ImportText>
    static Result importFile(const String& path, ImportText&& importText)
    {
        auto file = read(path);
        if (!file.refusal)
            return importText(std::string_view(file.text));
        Result result;
        result.refusal = file.refusal;
        return result;
    }
};
