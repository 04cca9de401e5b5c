/*
 * Works on raw bytes, finding the end of a head and cutting out the bytes between neighbouring
 * boundary delimiters.
 */
#include "Baserik/Internet/SRMessageParts.h"

#include "Baserik/Data/SRDataExtension.h"
#include "Platform/Core/Values/String.h"

Range rangeOfHeadEnd(const Data& data, std::initializer_list<std::string_view> blankLines)
{
    for (std::string_view blankLine : blankLines) {
        Range found = rangeOfCString(data, blankLine, 0, {0, data.length()});
        if (found.found())
            return found;
    }
    return notFoundRange();
}

std::vector<Ref<Data>> multipartBodies(const Data& data, size_t start, const String& boundary)
{
    std::vector<Ref<Data>> bodies;
    // A start past the end would make the unsigned length below wrap around.
    if (boundary.length() == 0 || start > data.length())
        return bodies;
    std::string delimiter = "--" + boundary.utf8();
    Range current = rangeOfCString(data, delimiter, 0, {start, data.length() - start});
    while (current.found()) {
        Range next = rangeOfCString(data, delimiter, 0, {current.end(), data.length() - current.end()});
        if (!next.found())
            break;
        size_t bodyStart = current.end();
        size_t bodyEnd = next.location;
        // Takes off one line break at most, line feed first because it is last: "\r\nabc\r\n"
        // between two delimiters gives "\r\nabc". The comparisons with bodyStart keep an empty
        // body from shrinking into the delimiter before it.
        if (bodyEnd > bodyStart && data.bytes()[bodyEnd - 1] == '\n')
            --bodyEnd;
        if (bodyEnd > bodyStart && data.bytes()[bodyEnd - 1] == '\r')
            --bodyEnd;
        bodies.push_back(data.subdataWithRange({bodyStart, bodyEnd - bodyStart}));
        current = next;
    }
    return bodies;
}
