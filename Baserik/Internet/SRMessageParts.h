#pragma once

#include "Platform/Core/Values/Data.h"

#include <initializer_list>
#include <string_view>
#include <vector>

class String;

// Splitting a mail or an HTTP message into head, body and parts.

// The range of the blank line that ends a head: the first occurrence of the first of the given
// forms ("\r\n\r\n", "\n\n") that occurs at all; not found when none does.
Range rangeOfHeadEnd(const Data& data, std::initializer_list<std::string_view> blankLines);

// The bodies of a multipart message between consecutive delimiters "--" + boundary, searched from
// the start offset on. A body begins right after its delimiter (so it starts with the rest of that
// line) and ends before the line break that precedes the next delimiter, which belongs to the
// delimiter. Whatever follows the last delimiter found is not a body.
std::vector<Ref<Data>> multipartBodies(const Data& data, size_t start, const String& boundary);
