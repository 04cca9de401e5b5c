#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <optional>
#include <string>
#include <vector>

class Data;
class MutableArray;
class MutableDictionary;
class OVEditingContext;
class String;

// Reading BibTeX files into bibliography entries (`SDM_Bibliography`), as the bibliography list's
// import does. A file is outside input: at most 16 MiB, decoded as UTF-8, else UTF-16 (with its
// byte-order mark), else Mac Roman. Entry types are searched one after another in the table's
// order ("@article{" ignoring case, ...), so the entries come grouped by type; only fields
// written `name = {value}` (blanks around "=") are read, the citation key is not kept, a value
// loses "\url", its LaTeX notation and every brace and backslash. A malformed entry is logged and
// skipped or cut short. No widgets, no saving.
class SDMBibTeXImport {
public:
    struct Entry {
        int inputType;
        Ref<MutableDictionary> fields; // field name in lower case → plain text
    };
    static constexpr size_t LargestFile = 16u << 20;

    // The index of the brace that closes the one opened before `from` (depth 1 at `from`); none
    // when there is none or `from` is at or beyond the end.
    static std::optional<size_t> closingBrace(const std::u16string& text, size_t from);
    // The text of the file's data; nil (logged) for data above the limit.
    static Ref<String> textOfFile(const Data& contents);
    static std::vector<Entry> entriesInText(const String& text);
    // Inserts an entry of the entity for each one whose author, year and title (missing ones as
    // empty) no entry of the context and no entry inserted before has; answers how many it
    // inserted, and adds them to `inserted` when given. The context's entries are fetched once.
    static size_t importEntries(const std::vector<Entry>& entries, OVEditingContext& context, const String& entityName,
        MutableArray* inserted = nullptr);

    SDMBibTeXImport() = delete;
};
