// Fuzz target of the e-mail header lookup: the first line of the input is the header name, the rest
// the mail. Besides the sanitizers' checks: a value found lies inside the mail, is not empty, holds
// no line break and does not start with a space, tab or line feed.

#include "Quarivo/Files/EMLHeaderLookup.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void requireOf(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    const std::string_view tag = split == std::string_view::npos ? input : input.substr(0, split);
    const std::string_view mail = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    auto value = emlHeaderValue(mail, tag);
    if (!value)
        return 0;
    requireOf(value->data() >= mail.data() && value->data() + value->size() <= mail.data() + mail.size(), "the value lies outside the mail");
    requireOf(!value->empty(), "an empty value was answered");
    requireOf(value->find_first_of("\r\n") == std::string_view::npos, "the value holds a line break");
    requireOf(value->front() != ' ' && value->front() != '\t', "the value starts with a blank");
    return 0;
}
