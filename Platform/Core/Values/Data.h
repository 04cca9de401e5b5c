#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Range.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class String;

// Immutable bytes: in a vector of their own, or in a buffer taken over from a library that
// allocated it (withBytesNoCopy), released with the data.
class Data : public Object {
    OBJECT_CLASS(Data)
public:
    using Release = void (*)(void*);

    Data() = default;
    explicit Data(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    Data(uint8_t* buffer, size_t length, Release release) : buffer_(buffer), bufferLength_(length), release_(release) {}
    ~Data() override;
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    static Ref<Data> data();
    static Ref<Data> withBytes(const void* bytes, size_t length);
    static Ref<Data> withBytes(std::vector<uint8_t> bytes);
    // Takes over the buffer, which release(buffer) frees when the data goes; a large image read
    // from a library is kept without a second copy.
    static Ref<Data> withBytesNoCopy(void* buffer, size_t length, Release release);
    static Ref<Data> withString(std::string_view bytes);
    // nil when the file cannot be read.
    static Ref<Data> withContentsOfFile(const String& path);

    size_t length() const noexcept { return buffer_ ? bufferLength_ : bytes_.size(); }
    const uint8_t* bytes() const noexcept { return buffer_ ? buffer_ : bytes_.data(); }
    std::span<const uint8_t> span() const noexcept { return {bytes(), length()}; }
    // A copy of the bytes.
    std::vector<uint8_t> vector() const { return {span().begin(), span().end()}; }
    std::string_view view() const noexcept { return {reinterpret_cast<const char*>(bytes()), length()}; }

    Ref<Data> subdataWithRange(Range range) const;
    bool isEqualToData(const Data& other) const { return view() == other.view(); }
    bool isEqual(const Object* other) const override;
    size_t hash() const override;
    Ref<String> description() const override;
    Ref<Object> copy() const override;
    Ref<Object> mutableCopy() const override;

    // Writes through a temporary file and a rename when atomically is set.
    bool writeToFile(const String& path, bool atomically) const;

protected:
    std::vector<uint8_t> bytes_;

private:
    uint8_t* buffer_ = nullptr;
    size_t bufferLength_ = 0;
    Release release_ = nullptr;
};

class MutableData : public Data {
    OBJECT_CLASS(MutableData)
public:
    MutableData() = default;
    explicit MutableData(std::vector<uint8_t> bytes) : Data(std::move(bytes)) {}
    static Ref<MutableData> data();
    static Ref<MutableData> withData(const Data& data);

    Ref<Object> copy() const override;

    void appendBytes(const void* bytes, size_t length);
    void appendData(const Data& data);
    void replaceBytesInRange(Range range, const void* bytes, size_t length);
    void setLength(size_t length);
    uint8_t* mutableBytes() noexcept { return bytes_.data(); }
    std::vector<uint8_t>& mutableVector() noexcept { return bytes_; }
};
