/*
 * Turns places and addresses into lines of tab-separated fields and takes such text apart again.
 * Writing goes through zipCityLine or tileLine, which clean each text with fieldText, and then
 * joinedLines; reading goes through lines, fields and floatOfField. Nothing here opens a file.
 */
#include "Mapestra/Locating/VIZLocateFiles.h"

#include "Mapestra/Entities/VIZNodeList.h"

#include <fmt/format.h>

#include <algorithm>

namespace VIZLocateFiles {

// Five is a minimum width: 1067 gives "01067", while 123456 keeps six digits and is then refused
// by isZipText.
std::string zipText(int zip) { return fmt::format("{:05d}", zip); }

bool isZipText(std::string_view text)
{
    // The size test also refuses the empty text, for which all_of alone would be true.
    return text.size() == 5 && std::all_of(text.begin(), text.end(), [](char character) { return character >= '0' && character <= '9'; });
}

std::string tileFileName(std::string_view zip) { return std::string(zip) + ".tile"; }

std::string fieldText(std::string_view text)
{
    std::string field;
    field.reserve(text.size());
    for (size_t index = 0; index < text.size(); ++index) {
        // Plain char may be signed, and then a comparison with 0xC2 or 0xE2 would never match.
        const unsigned char byte = static_cast<unsigned char>(text[index]);
        if (byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f') {
            field += ' ';
            continue;
        }
        // U+0085 (C2 85), U+2028 and U+2029 (E2 80 A8, E2 80 A9) in UTF-8.
        if (byte == 0xC2 && index + 1 < text.size() && static_cast<unsigned char>(text[index + 1]) == 0x85) {
            field += ' ';
            // Skips the second byte, so the two-byte character becomes one blank and no stray byte
            // is left.
            ++index;
            continue;
        }
        if (byte == 0xE2 && index + 2 < text.size() && static_cast<unsigned char>(text[index + 1]) == 0x80
            && (static_cast<unsigned char>(text[index + 2]) == 0xA8 || static_cast<unsigned char>(text[index + 2]) == 0xA9)) {
            field += ' ';
            index += 2;
            continue;
        }
        field += static_cast<char>(byte);
    }
    return field;
}

std::string zipCityLine(std::string_view zip, std::string_view city, double x, double y)
{
    // The format writes six decimals, so 13.4 becomes "13.400000".
    return fmt::format("{}\t{}\t{:f}\t{:f}", fieldText(zip), fieldText(city), x, y);
}

std::string tileLine(std::string_view city, std::string_view street, std::string_view houseNumber, double x, double y)
{
    return fmt::format("{}\t{}\t{}\t{:f}\t{:f}", fieldText(city), fieldText(street), fieldText(houseNumber), x, y);
}

std::vector<std::string_view> lines(std::string_view text) { return VIZNodeList::split(text, '\n'); }

std::vector<std::string_view> fields(std::string_view line) { return VIZNodeList::split(line, '\t'); }

std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t index = 0; index < lines.size(); ++index) {
        if (index > 0)
            text += '\n';
        text += lines[index];
    }
    return text;
}

float floatOfField(std::string_view field) { return static_cast<float>(VIZNodeList::leadingNumber(field).value_or(0)); }

} // namespace VIZLocateFiles
