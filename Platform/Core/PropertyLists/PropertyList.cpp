/*
 * Chooses the reader for a property list by looking at how the input begins, and passes writing on
 * to the OpenStep writer. Data is tested for the binary signature first and otherwise decoded to
 * text, after which it takes the same path as a string: drop a byte-order mark, then decide
 * between XML and OpenStep.
 */
#include "Platform/Core/PropertyLists/PropertyList.h"

#include "Platform/Core/PropertyLists/BinaryPropertyListReader.h"
#include "Platform/Core/PropertyLists/OpenStepPropertyListReader.h"
#include "Platform/Core/PropertyLists/OpenStepPropertyListWriter.h"
#include "Platform/Core/PropertyLists/XMLPropertyListReader.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <initializer_list>
#include <span>

namespace {

constexpr char16_t ByteOrderMark = 0xfeff;

// An opening angle bracket alone does not decide, since OpenStep data such as <0fbd7778> begins
// with one too. Blank text is not XML and so goes to the OpenStep reader.
bool isXMLDocument(std::u16string_view text)
{
    const size_t start = text.find_first_not_of(u" \t\r\n");
    if (start == std::u16string_view::npos)
        return false;
    text.remove_prefix(start);
    return text.starts_with(u"<?xml") || text.starts_with(u"<!DOCTYPE") || text.starts_with(u"<plist");
}

Ref<Object> propertyListFromText(std::u16string_view text)
{
    if (!text.empty() && text.front() == ByteOrderMark)
        text.remove_prefix(1);
    if (isXMLDocument(text))
        return XMLPropertyListReader::read(text);
    return OpenStepPropertyListReader::read(text);
}

bool startsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

} // namespace

Ref<Object> PropertyList::propertyListFromString(const String& text)
{
    return propertyListFromText(text.characters());
}

Ref<Object> PropertyList::propertyListFromData(const Data& data)
{
    std::span<const uint8_t> bytes = data.span();
    if (BinaryPropertyListReader::hasSignature(bytes))
        return BinaryPropertyListReader::read(bytes);
    // A UTF-16 mark stays in the bytes because the encoding passed below does not say which byte
    // order applies. The UTF-8 mark carries no such information and is cut off.
    const bool utf16 = startsWith(bytes, {0xfe, 0xff}) || startsWith(bytes, {0xff, 0xfe});
    if (startsWith(bytes, {0xef, 0xbb, 0xbf}))
        bytes = bytes.subspan(3);
    Ref<String> text = String::withBytes(bytes.data(), bytes.size(), utf16 ? StringEncoding::UTF16 : StringEncoding::UTF8);
    if (!text)
        throw ParseErrorException(utf16 ? "property list text is not valid UTF-16" : "property list text is not valid UTF-8");
    return propertyListFromText(text->characters());
}

Ref<String> PropertyList::openStepText(const Object* object)
{
    if (!object)
        throw InvalidArgumentException("nil has no property-list text");
    return OpenStepPropertyListWriter::text(*object);
}
