/*
 * Turns the bytes of a binary property list into objects. The trailer at the end of the data gives
 * the integer sizes, the object count, the top object and the place of the offset table; once
 * readTrailer() has checked them, reading starts at the top object and follows references
 * recursively. object() resolves an index through the offset table and keeps the result in cache_,
 * while readObject() picks the decoder from the marker byte. Lengths go through require() before
 * the content is touched, and malformed input ends in failBinary().
 */
#include "Platform/Core/PropertyLists/BinaryPropertyListReader.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyListParsing.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

using property_list_detail::MaximumNestingDepth;

namespace {

constexpr std::string_view Signature = "bplist00";
constexpr size_t TrailerSize = 32;

[[noreturn]] void failBinary(std::string_view problem)
{
    throw ParseErrorException(fmt::format("binary property list: {}", problem));
}

class BinaryReader {
public:
    explicit BinaryReader(std::span<const uint8_t> bytes) : bytes_(bytes) { readTrailer(); }

    Ref<Object> readTopObject() { return object(topObject_, 0); }

private:
    // Reading marks an object whose content is still being decoded further up the call stack;
    // meeting it again means a reference cycle.
    enum class State : uint8_t { Unread, Reading, Read };

    // Big-endian unsigned integer of 1 to 8 bytes; the caller has checked the bounds.
    uint64_t unsignedAt(size_t offset, size_t size) const
    {
        // Each step shifts the earlier bytes up by eight bits: 0x01 0x2C gives 1 * 256 + 44 = 300.
        uint64_t value = 0;
        for (size_t index = 0; index < size; ++index)
            value = value << 8 | bytes_[offset + index];
        return value;
    }

    void readTrailer()
    {
        // The smallest input has the 8-byte signature, one object byte and the 32-byte trailer, 41
        // bytes in all. Without this check the subtraction below could wrap around.
        if (bytes_.size() < Signature.size() + TrailerSize + 1)
            failBinary(fmt::format("{} bytes are too short for a property list", bytes_.size()));
        const size_t trailer = bytes_.size() - TrailerSize;
        offsetSize_ = bytes_[trailer + 6];
        referenceSize_ = bytes_[trailer + 7];
        const uint64_t objectCount = unsignedAt(trailer + 8, 8);
        const uint64_t topObject = unsignedAt(trailer + 16, 8);
        const uint64_t offsetTable = unsignedAt(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8)
            failBinary(fmt::format("offset size {} and reference size {} must be 1 to 8", offsetSize_, referenceSize_));
        // The table starts where the objects end, so at least one byte must lie between it and the
        // signature, which makes 9 the lowest start.
        if (offsetTable <= Signature.size() || offsetTable > trailer)
            failBinary(fmt::format("offset table at {} lies outside the object area (9 .. {})", offsetTable, trailer));
        // Dividing the room instead of multiplying the count avoids an overflow with a huge count.
        // It also bounds the two vectors sized below by the length of the data.
        if (objectCount == 0 || objectCount > (trailer - offsetTable) / offsetSize_)
            failBinary(fmt::format("{} objects do not fit the offset table of {} bytes at {}", objectCount,
                trailer - offsetTable, offsetTable));
        if (topObject >= objectCount)
            failBinary(fmt::format("top object {} is not among the {} objects", topObject, objectCount));
        objectAreaEnd_ = static_cast<size_t>(offsetTable);
        topObject_ = static_cast<size_t>(topObject);
        cache_.resize(static_cast<size_t>(objectCount));
        states_.resize(static_cast<size_t>(objectCount), State::Unread);
    }

    // Fails unless length bytes from offset lie inside the object area.
    void require(size_t offset, uint64_t length, std::string_view what) const
    {
        // The first test keeps the subtraction from wrapping, and comparing with the remaining
        // room avoids offset + length, which could overflow.
        if (offset > objectAreaEnd_ || length > objectAreaEnd_ - offset)
            failBinary(fmt::format("{} of {} bytes at {} runs past the object area ending at {}", what, length, offset,
                objectAreaEnd_));
    }

    size_t offsetOfObject(size_t index) const
    {
        // Entries are offsetSize_ bytes wide and lie back to back: with a size of 2, object 3 has
        // its entry 6 bytes into the table. The index must be below the object count, which
        // object() checks.
        const uint64_t offset = unsignedAt(objectAreaEnd_ + index * offsetSize_, offsetSize_);
        if (offset < Signature.size() || offset >= objectAreaEnd_)
            failBinary(fmt::format("object {} at offset {} lies outside the object area ({} .. {})", index, offset,
                Signature.size(), objectAreaEnd_ - 1));
        return static_cast<size_t>(offset);
    }

    // The cache is asked before the depth, so an object that was read already can be shared at any
    // level. The state must be Reading before readObject() runs, because the recursion comes back
    // here for the children. A failure leaves the state as it is, which does no harm since the
    // exception ends the whole read.
    Ref<Object> object(uint64_t index, size_t depth)
    {
        if (index >= cache_.size())
            failBinary(fmt::format("reference to object {} of {}", index, cache_.size()));
        if (states_[index] == State::Read)
            return cache_[index];
        if (states_[index] == State::Reading)
            failBinary(fmt::format("object {} contains itself", index));
        if (depth >= MaximumNestingDepth)
            failBinary(fmt::format("objects nested deeper than {} levels", MaximumNestingDepth));
        states_[index] = State::Reading;
        Ref<Object> result = readObject(offsetOfObject(index), depth);
        cache_[index] = result;
        states_[index] = State::Read;
        return result;
    }

    // The element count of a marker with a count nibble, and the offset of the content after it.
    std::pair<uint64_t, size_t> countAndContent(size_t offset)
    {
        const uint8_t marker = bytes_[offset];
        // A low nibble of 0 to 14 is the count itself, so 0x53 is a string of 3 characters with
        // its content one byte on. 15 means that an integer object with the count follows: 0x5F
        // 0x11 0x01 0x2C gives size 2, count 300 and content at offset + 4.
        if ((marker & 0x0f) != 0x0f)
            return {marker & 0x0fu, offset + 1};
        require(offset + 1, 1, "count");
        const uint8_t countMarker = bytes_[offset + 1];
        const size_t size = size_t {1} << (countMarker & 0x0f);
        if ((countMarker & 0xf0) != 0x10 || size > 8)
            failBinary(fmt::format("count of the object at {} is not an integer of up to 8 bytes", offset));
        require(offset + 2, size, "count");
        return {unsignedAt(offset + 2, size), offset + 2 + size};
    }

    Ref<Object> readObject(size_t offset, size_t depth)
    {
        const uint8_t marker = bytes_[offset];
        // The high nibble selects the type and the low one holds a size, a count or a fixed value.
        // Cases that break out, such as 0x0 with an unknown low nibble, end in the failure after
        // the switch.
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x00)
                return Ref<Object>(Null::null());
            if (marker == 0x08 || marker == 0x09)
                return Number::numberWithBool(marker == 0x09);
            break;
        case 0x1: return readInteger(offset);
        case 0x2: return readReal(offset);
        case 0x3:
            if (marker == 0x33) {
                require(offset + 1, 8, "date");
                return property_list_detail::dateWithReferenceInterval(
                    std::bit_cast<double>(unsignedAt(offset + 1, 8)));
            }
            break;
        case 0x4: {
            const auto [length, content] = countAndContent(offset);
            require(content, length, "data");
            return Data::withBytes(bytes_.data() + content, static_cast<size_t>(length));
        }
        case 0x5: {
            const auto [length, content] = countAndContent(offset);
            require(content, length, "ASCII string");
            // Each byte is widened to one UTF-16 unit without a check that it is below 0x80.
            return String::withCharacters(std::u16string(bytes_.begin() + content, bytes_.begin() + content + length));
        }
        case 0x6: {
            const auto [length, content] = countAndContent(offset);
            // The length is checked as bytes first, because doubling an unchecked 64-bit length
            // could wrap to a small number and pass the second test.
            require(content, length, "UTF-16 string characters");
            require(content, length * 2, "UTF-16 string");
            std::u16string characters(static_cast<size_t>(length), u'\0');
            for (size_t index = 0; index < characters.size(); ++index)
                characters[index] = static_cast<char16_t>(unsignedAt(content + 2 * index, 2));
            return String::withCharacters(std::move(characters));
        }
        case 0xA: return readArray(offset, depth);
        case 0xD: return readDictionary(offset, depth);
        default: break;
        }
        failBinary(fmt::format("unsupported object marker 0x{:02x} at {}", marker, offset));
    }

    Ref<Object> readInteger(size_t offset)
    {
        // The low nibble is the power of two of the size: 0x12 means 4 bytes. Sizes beyond 16 are
        // refused before anything is read.
        const size_t size = size_t {1} << (bytes_[offset] & 0x0f);
        if (size > 16)
            failBinary(fmt::format("integer of {} bytes at {}", size, offset));
        require(offset + 1, size, "integer");
        // Shorter integers have no sign, so the single byte 0xFF is 255; eight bytes are taken as
        // two's complement, so eight times 0xFF is -1.
        if (size < 8)
            return Number::numberWithLongLong(static_cast<long long>(unsignedAt(offset + 1, size)));
        if (size == 8)
            return Number::numberWithLongLong(static_cast<long long>(unsignedAt(offset + 1, 8)));
        const uint64_t high = unsignedAt(offset + 1, 8);
        const uint64_t low = unsignedAt(offset + 9, 8);
        // A zero upper half leaves an unsigned value that fits, even above the signed range. An
        // upper half of all ones is the sign extension of a negative number, but only if the top
        // bit of the lower half is set as well; otherwise the value lies below the signed 64-bit
        // range.
        if (high == 0)
            return Number::numberWithUnsignedLongLong(low);
        if (high == ~uint64_t {0} && (low >> 63) == 1)
            return Number::numberWithLongLong(static_cast<long long>(low));
        failBinary(fmt::format("128-bit integer at {} does not fit 64 bits", offset));
    }

    Ref<Object> readReal(size_t offset)
    {
        const size_t size = size_t {1} << (bytes_[offset] & 0x0f);
        if (size != 4 && size != 8)
            failBinary(fmt::format("real of {} bytes at {}", size, offset));
        require(offset + 1, size, "real");
        if (size == 4)
            return Number::numberWithFloat(std::bit_cast<float>(static_cast<uint32_t>(unsignedAt(offset + 1, 4))));
        return Number::numberWithDouble(std::bit_cast<double>(unsignedAt(offset + 1, 8)));
    }

    // Object references of count entries starting at offset, checked for their bytes.
    std::vector<uint64_t> references(size_t offset, uint64_t count, std::string_view what)
    {
        // Checking the bare count first bounds it by the data, so that the product in the next
        // check cannot overflow and the vector cannot be larger than the input allows.
        require(offset, count, what);
        require(offset, count * referenceSize_, what);
        std::vector<uint64_t> result(static_cast<size_t>(count));
        for (size_t index = 0; index < result.size(); ++index)
            result[index] = unsignedAt(offset + index * referenceSize_, referenceSize_);
        return result;
    }

    Ref<Object> readArray(size_t offset, size_t depth)
    {
        const auto [count, content] = countAndContent(offset);
        auto array = MutableArray::array();
        // The references are copied out before the elements are read; each element goes one level
        // deeper, which is what the depth limit counts.
        for (uint64_t reference : references(content, count, "array"))
            array->addObject(object(reference, depth + 1).get());
        return array;
    }

    Ref<Object> readDictionary(size_t offset, size_t depth)
    {
        const auto [count, content] = countAndContent(offset);
        // Bounds count before it is doubled for the keys and values.
        require(content, count, "dictionary");
        const std::vector<uint64_t> keyAndValueReferences = references(content, count * 2, "dictionary");
        auto dictionary = MutableDictionary::dictionary();
        for (size_t index = 0; index < count; ++index) {
            Ref<Object> key = object(keyAndValueReferences[index], depth + 1);
            if (!as<String>(key))
                failBinary(fmt::format("key {} of the dictionary at {} is a {}, not a string", index, offset, key->className()));
            // All key references come first, then all value references in the same order: with 2
            // entries the list is k0 k1 v0 v1, and the value of entry 1 is at 2 + 1 = 3.
            Ref<Object> value = object(keyAndValueReferences[count + index], depth + 1);
            dictionary->setObjectForKey(value.get(), *key);
        }
        return dictionary;
    }

    std::span<const uint8_t> bytes_;
    size_t offsetSize_ = 0;
    size_t referenceSize_ = 0;
    size_t objectAreaEnd_ = 0;
    size_t topObject_ = 0;
    std::vector<Ref<Object>> cache_;
    std::vector<State> states_;
};

} // namespace

bool BinaryPropertyListReader::hasSignature(std::span<const uint8_t> bytes)
{
    return bytes.size() >= Signature.size() && std::memcmp(bytes.data(), Signature.data(), Signature.size()) == 0;
}

Ref<Object> BinaryPropertyListReader::read(std::span<const uint8_t> bytes)
{
    // Must come before the BinaryReader is built, since its constructor checks the length and the
    // trailer but not the signature.
    if (!hasSignature(bytes))
        failBinary("the data does not start with \"bplist00\"");
    return BinaryReader(bytes).readTopObject();
}
