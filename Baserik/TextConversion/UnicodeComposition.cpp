/*
 * Cuts the text at each character that keep accepts, normalizes the stretches between them with
 * ICU, and joins both in their original order. A stretch that ICU cannot normalize is appended
 * unchanged.
 */
#include "Baserik/TextConversion/UnicodeComposition.h"

#include <unicode/unorm2.h>

#include <algorithm>

namespace {

bool isASCII(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t character) { return character < 0x80; });
}

void appendComposed(std::u16string& result, std::u16string_view stretch)
{
    UErrorCode status = U_ZERO_ERROR;
    static const UNormalizer2* normalizer = unorm2_getNFKCInstance(&status);
    // ASCII is already in form KC, so such a stretch, or an empty one, skips the ICU call.
    if (!normalizer || isASCII(stretch)) {
        result.append(stretch);
        return;
    }
    size_t start = result.size();
    size_t capacity = stretch.size() * 2 + 16;
    for (int attempt = 0; attempt < 2; ++attempt) {
        result.resize(start + capacity);
        status = U_ZERO_ERROR;
        int32_t length = unorm2_normalize(normalizer, stretch.data(), static_cast<int32_t>(stretch.size()),
            result.data() + start, static_cast<int32_t>(capacity), &status);
        // On overflow ICU reports the full length needed, so the second attempt fits exactly. The
        // missing room for a terminator is only a warning, which U_SUCCESS accepts.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            capacity = static_cast<size_t>(length);
            continue;
        }
        result.resize(U_SUCCESS(status) ? start + static_cast<size_t>(length) : start);
        if (U_SUCCESS(status))
            return;
        break;
    }
    // Drops whatever the failed attempts left behind before the original stretch goes in.
    result.resize(start);
    result.append(stretch);
}

} // namespace

std::u16string compatibilityComposed(std::u16string_view text, const std::function<bool(char16_t)>& keep)
{
    std::u16string result;
    result.reserve(text.size());
    size_t stretchStart = 0;
    for (size_t position = 0; position < text.size(); ++position) {
        if (!keep(text[position]))
            continue;
        appendComposed(result, text.substr(stretchStart, position - stretchStart));
        result.push_back(text[position]);
        stretchStart = position + 1;
    }
    appendComposed(result, text.substr(stretchStart));
    return result;
}
