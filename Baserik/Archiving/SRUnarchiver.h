#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Range.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class Data;
class Number;
class String;
namespace archive_layout {
struct Sections;
}

// Reads an archive written by SRArchiver, or by older writers (versionless archives, older class
// names). The decoders must be called in the order in which the writer called the encoders; an
// identifier read again answers the same object, so shared objects stay shared.
//
// Archives come from other processes and from storage, so nothing in them is trusted: every length
// is checked against the data, only the platform's value classes and classes registered as
// archivable are created, nesting is bounded, and scalars are only ever read into their own types.
// A damaged archive raises SRArchiveException; an element of an array or dictionary that reads
// back as missing raises InvalidArgumentException. An object whose class this process does not
// have (or may not create) reads as nil with "Class %@ not available!" in the log; since its content
// stays unread, every later decode raises SRArchiveException instead of reading that content as
// the following values. One thread at a time.
class SRUnarchiver : public Object {
    OBJECT_CLASS(SRUnarchiver)
public:
    // Objects nested deeper than this raise SRArchiveException, on writing and on reading.
    static constexpr size_t MaximumNestingDepth = 1000;

    // nil when the data is not an archive: shorter than 12 bytes or than its lengths say (also when
    // not all of it has arrived yet). Raises SRArchiveException when its texts are damaged.
    static Ref<SRUnarchiver> unarchiverWithSerializedRepresentation(const Data& data);

    Ref<Object> decodeObject();
    // decodeObject, answering nil for an object of another class.
    Ref<Data> decodeData();
    Ref<String> decodeString();
    Ref<Number> decodeNumber();

    char decodeChar();
    unsigned char decodeUnsignedChar();
    bool decodeBOOL();
    Range decodeRange();
    short decodeShort();
    unsigned short decodeUnsignedShort();
    int decodeInt();
    unsigned decodeUnsignedInt();
    long decodeLong();
    unsigned long decodeUnsignedLong();
    long long decodeLongLong();
    unsigned long long decodeUnsignedLongLong();
    float decodeFloat();
    double decodeDouble();
    // Reads the scalar that encodeValueOfObjCType wrote for the type code into the address, touching
    // no more bytes than the type has. Raises InvalidArgumentException for objects, selectors and void.
    void decodeValueOfObjCType(TypeCode type, void* address);

    // The two version characters; empty for a versionless archive.
    const std::string& version() const noexcept { return version_; }

private:
    struct ContentEntry {
        std::string className;
        uint64_t length = 0;
    };

    SRUnarchiver() = default;
    void open(const archive_layout::Sections& sections);
    Ref<Object> decodeNewObject(const std::u16string& identifier, const ContentEntry& entry);
    Ref<Object> decodeArchivableObject(const std::u16string& identifier, const std::string& className);
    Ref<Object> unavailableClass(const std::string& className, const char* message);
    Ref<Object> decodeNumberFromBytes(const ContentEntry& entry);
    std::string_view takeBytes(const ContentEntry& entry);
    // The text of the next scalar; nullopt when it is missing.
    std::optional<std::string> decodeScalarText();
    int decodeIntText();

    Ref<Data> archive_;
    // objectDic: decoded objects by identifier.
    std::unordered_map<std::u16string, Ref<Object>> objects_;
    // typeDic: content entries by identifier.
    std::unordered_map<std::u16string, ContentEntry> entries_;
    std::vector<std::u16string> identStream_;
    std::span<const uint8_t> dataStream_;
    std::string version_;
    size_t decodingIdentIndex_ = 0;
    size_t decodingStreamLocation_ = 0;
    size_t depth_ = 0;
    // The class of an object whose content could not be read; set, it stops further decoding.
    std::optional<std::string> unreadClassName_;
};
