/*
 * Keeps bytes either in a vector or in an adopted buffer, and reads both through the same
 * accessors, so comparing, hashing, describing and writing need not know which one is in use. The
 * mutable variant is only built on the vector and edits it in place. Bytes passed in for an edit
 * may lie in the very vector being edited, so they are copied out first where needed. A bad range
 * throws, while file failures come back as a null reference or false.
 */
#include "Platform/Core/Values/Data.h"

#include "Platform/Core/Files/PosixFiles.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void checkRange(Range range, size_t length)
{
    // Subtracting instead of adding location and length avoids overflow, and the first test keeps
    // the subtraction from going below zero. With length 10, {10, 0} passes as an empty range at
    // the end and {8, 3} throws because 3 > 2.
    if (range.location > length || range.length > length - range.location) {
        throw RangeException("range {" + std::to_string(range.location) + ", " + std::to_string(range.length)
            + "} lies beyond data of length " + std::to_string(length));
    }
}

bool writeFile(const std::string& path, std::span<const uint8_t> bytes)
{
    // O_TRUNC empties the file before anything is written, so a failure later on leaves it
    // partial.
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    bool written = writeAllBytes(descriptor, bytes.data(), bytes.size());
    // close comes first in the condition so that it runs even after a failed write; its own result
    // counts because some write errors only show there.
    return ::close(descriptor) == 0 && written;
}

// Writes a new file beside the target and renames it over the target, so that readers see either
// the old or the complete new contents. The new file keeps the mode of the one it replaces (a
// file of passwords stays private).
bool writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes)
{
    static std::atomic<unsigned> counter {0};
    struct stat existing {};
    const bool replacing = ::stat(path.c_str(), &existing) == 0;
    constexpr int Attempts = 100;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        // The process id separates processes and the atomic counter separates threads, so
        // concurrent writers of one path use different temporary files.
        std::string temporary = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter++);
        // O_EXCL refuses a file that already exists; a leftover of that name is left alone and the
        // next counter value is tried.
        int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno == EEXIST)
            continue;
        if (descriptor < 0)
            return false;
        // The mode is set before the first byte goes in, so the contents are not exposed under a
        // wider mode. fsync comes before the rename so that the new name does not point at data
        // that has yet to reach the disk.
        bool written = (!replacing || ::fchmod(descriptor, existing.st_mode & 07777) == 0)
            && writeAllBytes(descriptor, bytes.data(), bytes.size()) && ::fsync(descriptor) == 0;
        written = ::close(descriptor) == 0 && written;
        if (written && ::rename(temporary.c_str(), path.c_str()) == 0)
            return true;
        ::unlink(temporary.c_str());
        return false;
    }
    return false;
}

// The bytes in a vector of their own, taken before a buffer they may lie in changes.
std::vector<uint8_t> bytesCopy(const void* bytes, size_t length)
{
    // A length of zero never touches the pointer, which may then be null.
    auto* start = static_cast<const uint8_t*>(bytes);
    return length == 0 ? std::vector<uint8_t>() : std::vector<uint8_t>(start, start + length);
}

} // namespace

DEFINE_CLASS(Data, Object, c.keyAccessor("length", &Data::length););
DEFINE_CLASS(MutableData, Data);

Ref<Data> Data::data() { return make<Data>(); }

Ref<Data> Data::withBytes(const void* bytes, size_t length) { return make<Data>(bytesCopy(bytes, length)); }

Ref<Data> Data::withBytes(std::vector<uint8_t> bytes) { return make<Data>(std::move(bytes)); }

// A null buffer gives empty data whatever the length says, and release is not called for it.
Ref<Data> Data::withBytesNoCopy(void* buffer, size_t length, Release release)
{
    return make<Data>(static_cast<uint8_t*>(buffer), length, release);
}

Data::~Data()
{
    // Only an adopted buffer is released; with a null release function it stays with whoever owns
    // it.
    if (buffer_ && release_)
        release_(buffer_);
}

Ref<Data> Data::withString(std::string_view bytes) { return withBytes(bytes.data(), bytes.size()); }

Ref<Data> Data::withContentsOfFile(const String& path)
{
    int descriptor = ::open(path.utf8().c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat status;
    // Opening a directory for reading succeeds, so it has to be turned away here.
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    // The size only saves reallocations. The loop reads to the end of the file, so a file that
    // grows meanwhile or reports size 0 is still read in full.
    bytes.reserve(static_cast<size_t>(status.st_size));
    uint8_t buffer[65536];
    for (;;) {
        ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            ::close(descriptor);
            return nullptr;
        }
        if (count == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    ::close(descriptor);
    return make<Data>(std::move(bytes));
}

Ref<Data> Data::subdataWithRange(Range range) const
{
    checkRange(range, length());
    return withBytes(bytes() + range.location, range.length);
}

bool Data::isEqual(const Object* other) const
{
    // A null operand or another class fails the cast and compares unequal. Data and MutableData
    // with the same bytes are equal, and hash() works on the same view, so equal objects have
    // equal hashes.
    auto* data = dynamic_cast<const Data*>(other);
    return data && isEqualToData(*data);
}

size_t Data::hash() const { return std::hash<std::string_view>()(view()); }

// "<48656c6c 6f>": lowercase hexadecimal, a blank after every four bytes.
Ref<String> Data::description() const
{
    static constexpr char HexDigits[] = "0123456789abcdef";
    std::string text = "<";
    const std::span<const uint8_t> all = span();
    for (size_t index = 0; index < all.size(); ++index) {
        if (index > 0 && index % 4 == 0)
            text += ' ';
        text += HexDigits[all[index] >> 4];
        text += HexDigits[all[index] & 0xf];
    }
    text += '>';
    return String::withUTF8(text);
}

// Immutable bytes can be shared, so the copy is this object itself; MutableData overrides this
// with a real copy.
Ref<Object> Data::copy() const { return Ref<Object>(const_cast<Data*>(this)); }

Ref<Object> Data::mutableCopy() const { return make<MutableData>(vector()); }

bool Data::writeToFile(const String& path, bool atomically) const
{
    return atomically ? writeFileAtomically(path.utf8(), span()) : writeFile(path.utf8(), span());
}

Ref<MutableData> MutableData::data() { return make<MutableData>(); }

Ref<MutableData> MutableData::withData(const Data& data) { return make<MutableData>(data.vector()); }

Ref<Object> MutableData::copy() const { return make<Data>(bytes_); }

void MutableData::appendBytes(const void* bytes, size_t length)
{
    if (length == 0)
        return;
    auto* start = static_cast<const uint8_t*>(bytes);
    // The built-in <= has no specified result for pointers into different arrays, whereas
    // std::less_equal orders all pointers.
    const std::less_equal<const uint8_t*> notAfter;
    // The emptiness test must come first, as back() needs at least one byte. Appending a
    // MutableData to itself ends up in this case.
    const bool fromOwnBuffer = !bytes_.empty() && notAfter(bytes_.data(), start) && notAfter(start, &bytes_.back());
    if (fromOwnBuffer) {
        // Growing the buffer would move the bytes before they are read.
        std::vector<uint8_t> appended = bytesCopy(bytes, length);
        bytes_.insert(bytes_.end(), appended.begin(), appended.end());
        return;
    }
    bytes_.insert(bytes_.end(), start, start + length);
}

void MutableData::appendData(const Data& data) { appendBytes(data.bytes(), data.length()); }

void MutableData::replaceBytesInRange(Range range, const void* bytes, size_t length)
{
    checkRange(range, bytes_.size());
    // Taken before the erase, which would move or overwrite the bytes if they come from this
    // object.
    std::vector<uint8_t> replacement = bytesCopy(bytes, length);
    auto start = bytes_.begin() + static_cast<ptrdiff_t>(range.location);
    bytes_.erase(start, start + static_cast<ptrdiff_t>(range.length));
    // The position is computed anew because erase invalidates the earlier iterator. Replacing {1,
    // 2} of "abcd" with "X" gives "aXd"; a length of 0 just deletes the range.
    bytes_.insert(bytes_.begin() + static_cast<ptrdiff_t>(range.location), replacement.begin(), replacement.end());
}

// Growing fills the new bytes with zeros, shrinking drops the tail.
void MutableData::setLength(size_t length) { bytes_.resize(length, 0); }
