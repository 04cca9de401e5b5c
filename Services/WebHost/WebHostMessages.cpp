/*
 * Parses the text of cookie headers and builds download headers, working on bytes without
 * interpreting their encoding. The attachment header is built from the name that the
 * path-stripping function returns, so folders don't reach the browser.
 */
#include "Services/WebHost/WebHostMessages.h"

#include <cstdio>

std::map<std::string, std::string> parsedCookies(const std::string& header)
{
    std::map<std::string, std::string> cookies;
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find(';', start);
        if (end == std::string::npos)
            end = header.size();
        std::string part = header.substr(start, end - start);
        size_t first = part.find_first_not_of(' ');
        // Splits at the first '=', so "a=1; b=x=y" gives b the value "x=y". A part without '=' or
        // without a name is skipped, and a repeated name keeps its last value.
        size_t equals = part.find('=');
        if (first != std::string::npos && equals != std::string::npos && equals > first)
            cookies[part.substr(first, equals - first)] = part.substr(equals + 1);
        start = end + 1;
    }
    return cookies;
}

std::string lastPathPart(const std::string& filename)
{
    size_t slash = filename.find_last_of("/\\");
    return slash == std::string::npos ? filename : filename.substr(slash + 1);
}

std::string attachmentDisposition(const std::string& filename)
{
    const std::string name = lastPathPart(filename);
    std::string plain;
    std::string encoded;
    for (unsigned char character : name) {
        // The bytes C3 A9 3B 31 ("é;1") leave "1" in the plain name and "%C3%A9%3B1" in the
        // encoded one.
        if (character >= 0x20 && character < 0x7f && character != '"' && character != '\\' && character != ';')
            plain.push_back(static_cast<char>(character));
        const bool unreserved = (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') || (character >= '0' && character <= '9')
            || character == '-' || character == '.' || character == '_' || character == '~';
        if (unreserved) {
            encoded.push_back(static_cast<char>(character));
        } else {
            // Room for '%', two hex digits and the closing zero.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", character);
            encoded += escape;
        }
    }
    if (plain.empty())
        plain = "download";
    return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + encoded;
}
