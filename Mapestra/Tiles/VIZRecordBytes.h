#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class String;

// The binary records of map tile files, the map server's vector replies and shapefiles:
// little-endian integers, IEEE floats and UTF-8 texts without terminator, packed without padding.
class VIZRecordWriter {
public:
    explicit VIZRecordWriter(std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    void u8(uint8_t value) { bytes_.push_back(value); }
    void u16(uint16_t value) { little(value); }
    void u32(uint32_t value) { little(value); }
    void i64(int64_t value) { little(static_cast<uint64_t>(value)); }
    void f32(float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        little(bits);
    }
    void text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }

private:
    template <class T>
    void little(T value)
    {
        for (size_t index = 0; index < sizeof(T); ++index)
            bytes_.push_back(static_cast<uint8_t>(value >> (8 * index)));
    }

    std::vector<uint8_t>& bytes_;
};

// Reads records out of bytes it does not own. Every read checks the bytes left first: a read
// that does not fit answers false and moves nothing, so nothing is read past the data.
class VIZRecordReader {
public:
    VIZRecordReader(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {}

    size_t offset() const noexcept { return offset_; }
    size_t left() const noexcept { return length_ - offset_; }
    bool atEnd() const noexcept { return offset_ >= length_; }
    bool fits(size_t count) const noexcept { return count <= left(); }

    bool u8(uint8_t& value) { return little(value); }
    bool u16(uint16_t& value) { return little(value); }
    bool u32(uint32_t& value) { return little(value); }
    bool i64(int64_t& value)
    {
        uint64_t bits = 0;
        if (!little(bits))
            return false;
        value = static_cast<int64_t>(bits);
        return true;
    }
    bool f32(float& value)
    {
        uint32_t bits = 0;
        if (!little(bits))
            return false;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    bool f64(double& value)
    {
        uint64_t bits = 0;
        if (!little(bits))
            return false;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    bool text(size_t length, std::string_view& value)
    {
        if (!fits(length))
            return false;
        value = std::string_view(reinterpret_cast<const char*>(bytes_ + offset_), length);
        offset_ += length;
        return true;
    }
    bool skip(size_t count)
    {
        if (!fits(count))
            return false;
        offset_ += count;
        return true;
    }

private:
    template <class T>
    bool little(T& value)
    {
        if (!fits(sizeof(T)))
            return false;
        T result = 0;
        for (size_t index = 0; index < sizeof(T); ++index)
            result |= static_cast<T>(static_cast<T>(bytes_[offset_ + index]) << (8 * index));
        value = result;
        offset_ += sizeof(T);
        return true;
    }

    const uint8_t* bytes_;
    size_t length_;
    size_t offset_ = 0;
};

// Writes the bytes of a tile file atomically ("write tile (N bytes) to path P"); empty bytes write
// nothing ("ATTENTION: data is empty") and answer YES. A file that cannot be written is logged with
// the failure format (one "%@", the path) and answers NO.
bool writeTileFile(std::vector<uint8_t> bytes, const String& path, const char* failureFormat);

// The length of the longest prefix of UTF-8 bytes that holds at most maxBytes bytes and ends at a
// character boundary.
inline size_t utf8PrefixLength(std::string_view bytes, size_t maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes.size();
    size_t end = maxBytes;
    // Continuation bytes (10xxxxxx) belong to the character before them.
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

// The UTF-8 of a text cut to at most maxBytes bytes at a character boundary, so that it fits a
// one-byte length field; a cut is logged with what was cut. Empty for nil.
std::string utf8WithinBytes(const String* text, size_t maxBytes, std::string_view what);
