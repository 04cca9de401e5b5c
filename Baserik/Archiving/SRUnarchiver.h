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
// archivable are created, nesting is bounded, an array or dictionary that contains itself is
// refused, and scalars are only ever read into their own types. A damaged archive raises
// SRArchiveException; an element of an array or dictionary that reads back as missing raises
// InvalidArgumentException. An object whose class this process does not have (or may not create)
// reads as nil with "Class %@ not available!" in the log; since its content stays unread, every
// later decode raises SRArchiveException instead of reading that content as the following values.
// One thread at a time.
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

    // Restricts what this unarchiver creates to strings, numbers, arrays, dictionaries and the
    // null value (and, with the flag, notifications): archives from peers that send nothing else.
    // An object of any other class reads as a class that is not available.
    void setPlainValuesOnly(bool alsoNotifications)
    {
        plainValuesOnly_ = true;
        plainNotifications_ = alsoNotifications;
    }
    // The same, and also objects of the named archivable classes (exactly those, not their
    // subclasses): a server that takes its requests and their plain values and nothing else.
    void setPlainValuesAndClassesOnly(std::vector<std::string> classNames)
    {
        plainValuesOnly_ = true;
        allowedClassNames_ = std::move(classNames);
    }

private:
    // An archived class: its name in the archive and the name it is read as.
    struct ArchivedClass {
        // Strings, numbers and data, whose bytes are in the data stream.
        enum class Bytes : uint8_t { None, String, Number, Data };
        std::string name;
        std::string aliasedName;
        Bytes bytes = Bytes::None;
    };
    struct ContentEntry {
        static constexpr uint64_t NotTaken = ~uint64_t(0);
        // Index into classes_; -1 when the identifier has no content entry.
        int32_t classIndex = -1;
        uint64_t length = 0;
        // Where in the data stream a string read as a scalar's text lies, which is made into an
        // object only should the archive refer to it again.
        uint64_t scalarBytesAt = NotTaken;
    };

    SRUnarchiver() = default;
    void open(const archive_layout::Sections& sections);
    // The archive as SRArchiver writes it, read without the property-list parser; false (and
    // nothing changed) when a text has another form.
    bool openCompact(const archive_layout::Sections& sections);
    void openGeneric(const archive_layout::Sections& sections);
    uint32_t classIndexFor(const std::string& className);
    static ArchivedClass archivedClass(std::string name);
    std::string identifierText(size_t slot) const;
    Ref<Object> decodeNewObject(size_t slot, const ContentEntry& entry);
    Ref<Object> decodeArchivableObject(size_t slot, const std::string& className);
    Ref<Object> unavailableClass(const std::string& className, const char* message);
    bool isPlainValueClass(const ArchivedClass& archivedClass) const;
    Ref<Object> decodeNumberFromBytes(const ContentEntry& entry);
    std::string_view takeBytes(const ContentEntry& entry);
    // The text of the next scalar; nullopt when it is missing. Valid until the next decode.
    std::optional<std::string_view> decodeScalarText();
    // The bytes of the next object when it is a string met for the first time whose text is
    // ASCII, as writers write scalars; nullopt (nothing read) otherwise.
    std::optional<std::string_view> takeScalarBytes();
    int decodeIntText();

    Ref<Data> archive_;
    // Identifiers are numbered by slot: slots index objects_ and entries_. -1 in the ident stream
    // stands for a missing object.
    std::vector<int64_t> identStream_;
    // objectDic: decoded objects by slot (nil while not decoded).
    std::vector<Ref<Object>> objects_;
    // typeDic: content entries by slot.
    std::vector<ContentEntry> entries_;
    std::vector<ArchivedClass> classes_;
    std::unordered_map<std::string, uint32_t> classIndexes_;
    // The identifier text of each slot; empty when the slot is the identifier's number.
    std::vector<std::string> identifierTexts_;
    std::span<const uint8_t> dataStream_;
    std::string version_;
    size_t decodingIdentIndex_ = 0;
    size_t decodingStreamLocation_ = 0;
    size_t depth_ = 0;
    // Slots of arrays and dictionaries whose elements are being read. A reference to one of them
    // would make it contain itself, which raises SRArchiveException: hashing or describing such a
    // collection would never end, and the cycle would keep it alive.
    std::vector<size_t> collectionsBeingRead_;
    // The text of the last scalar that was read as an object.
    std::string scalarText_;
    // The class of an object whose content could not be read; set, it stops further decoding.
    std::optional<std::string> unreadClassName_;
    bool plainValuesOnly_ = false;
    bool plainNotifications_ = false;
    std::vector<std::string> allowedClassNames_;
};
