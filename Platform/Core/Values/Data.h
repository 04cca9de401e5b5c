#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Range.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class String;

// Immutable bytes.
class Data : public Object {
    OBJECT_CLASS(Data)
public:
    Data() = default;
    explicit Data(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    static Ref<Data> data();
    static Ref<Data> withBytes(const void* bytes, size_t length);
    static Ref<Data> withBytes(std::vector<uint8_t> bytes);
    static Ref<Data> withString(std::string_view bytes);
    // nil when the file cannot be read.
    static Ref<Data> withContentsOfFile(const String& path);

    size_t length() const noexcept { return bytes_.size(); }
    const uint8_t* bytes() const noexcept { return bytes_.data(); }
    std::span<const uint8_t> span() const noexcept { return bytes_; }
    const std::vector<uint8_t>& vector() const noexcept { return bytes_; }
    std::string_view view() const noexcept { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

    Ref<Data> subdataWithRange(Range range) const;
    bool isEqualToData(const Data& other) const { return bytes_ == other.bytes_; }
    bool isEqual(const Object* other) const override;
    size_t hash() const override;
    Ref<String> description() const override;
    Ref<Object> copy() const override;
    Ref<Object> mutableCopy() const override;

    // Writes through a temporary file and a rename when atomically is set.
    bool writeToFile(const String& path, bool atomically) const;

protected:
    std::vector<uint8_t> bytes_;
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
