/*
 * Takes a file in for import and cuts its text into lines and fields. Reading checks the size,
 * loads the bytes and tests them as UTF-8, and the first step that fails sets the refusal and
 * leaves the text empty. The cutting works on views into the text given, so that text must outlive
 * the lines and fields.
 */
#include "TessarineBundle/Contacts/Logic/ContactsImportFile.h"

#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"

#include <filesystem>

ContactsImportFile ContactsImportFile::read(const String& path)
{
    ContactsImportFile file;
    std::error_code error;
    auto size = std::filesystem::file_size(std::filesystem::path(path.utf8()), error);
    if (!error && size > static_cast<std::uintmax_t>(largestFile)) {
        file.refusal = contactsMessage("Contacts_65", {&path});
        return file;
    }
    auto contents = error ? nullptr : Data::withContentsOfFile(path);
    if (!contents) {
        file.refusal = contactsMessage("Contacts_63", {&path, "the file cannot be read"_s.get()});
        return file;
    }
    // This is only a view into the loaded data, so the bytes are copied into `text` below before
    // the data is released.
    std::string_view bytes = contents->view();
    if (!takeUTF8Text(bytes)) {
        file.refusal = contactsMessage("Contacts_63", {&path, "the file is no UTF-8 text"_s.get()});
        return file;
    }
    file.text.assign(bytes);
    return file;
}

bool ContactsImportFile::takeUTF8Text(std::string_view& bytes)
{
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    // The caller's view is moved past the mark even when the answer turns out to be NO.
    if (bytes.substr(0, byteOrderMark.size()) == byteOrderMark)
        bytes.remove_prefix(byteOrderMark.size());
    // The string is built only to learn whether the bytes can be decoded; the text itself stays in
    // bytes.
    return String::withBytes(bytes.data(), bytes.size(), StringEncoding::UTF8) != nullptr;
}

namespace {

std::vector<std::string_view> splitAt(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    // There is one part more than there are separators, and empty parts are kept so that columns
    // hold their places: "a\t\tb" gives "a", "" and "b". An empty text gives one empty part, and a
    // separator at the end gives a last empty one.
    for (size_t start = 0;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

std::vector<std::string_view> ContactsImportFile::lines(std::string_view text)
{
    auto lines = splitAt(text, '\n');
    // One carriage return at most is dropped from each line, so "a\r\nb" gives "a" and "b"; a
    // carriage return inside a line stays in it.
    for (auto& line : lines)
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
    return lines;
}

std::vector<std::string_view> ContactsImportFile::tabFields(std::string_view line) { return splitAt(line, '\t'); }
