#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Range.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Data;
class MutableDictionary;
class Number;
class String;

// Writes a graph of objects as one archive. Each encode call appends one reference to the ident
// stream; an object met for the first time gets the next identifier and writes its content (its
// bytes into the data stream for strings, data and numbers, else through encodeWithArchiver), an
// object met again only repeats its identifier, so shared objects stay shared. Scalars are written
// as strings of their text. Objects that cannot be archived are written as missing, with a warning
// in the log; a platform collection that contains itself raises SRArchiveException. The archiver
// keeps every written object alive until it goes, so identities stay unique; an object met with a
// count of one is therefore new, so an object must be encoded by one who holds it (not through a
// raw pointer to an object that only the archiver still holds). Its working buffers
// pass, emptied, to the next archiver on the same thread. One thread at a time.
class SRArchiver : public Object {
    OBJECT_CLASS(SRArchiver)
public:
    SRArchiver();
    ~SRArchiver() override;

    void encodeObject(const Object* object);
    template <class T> void encodeObject(const Ref<T>& object)
    {
        encodeObject(static_cast<const Object*>(object.get()));
    }
    void encodeData(const Data* data);
    void encodeString(const String* string);
    void encodeNumber(const Number* number);
    void encodeNull();

    void encodeChar(char value);
    void encodeUnsignedChar(unsigned char value);
    void encodeBOOL(bool value);
    void encodeRange(Range range);
    void encodeShort(short value);
    void encodeUnsignedShort(unsigned short value);
    void encodeInt(int value);
    void encodeUnsignedInt(unsigned value);
    void encodeLong(long value);
    void encodeUnsignedLong(unsigned long value);
    void encodeLongLong(long long value);
    void encodeUnsignedLongLong(unsigned long long value);
    void encodeFloat(float value);
    void encodeDouble(double value);
    // The scalar at the address by its type code: unsigned char and char (also bool) through their
    // coders, every other scalar through the int coder (its first four bytes; two-byte scalars
    // widened), so wider and floating-point scalars do not survive this path. Raises
    // InvalidArgumentException for objects, selectors and void.
    void encodeValueOfObjCType(TypeCode type, const void* address);

    // Puts the object under the key when object, key and dictionary are all given.
    void encodeObject(Object* object, const String* key, MutableDictionary* dictionary);
    // Puts the number 1 or 0 under the key when key and dictionary are given.
    void encodeBOOL(bool value, const String* key, MutableDictionary* dictionary);

    // The archive of everything encoded so far. Raises SRArchiveException when it would be too long
    // for the format.
    Ref<Data> serializedRepresentation() const;

private:
    // The emptied working buffers of the last archiver on a thread, kept for the next one.
    struct SpareBuffers;
    static SpareBuffers& spareBuffers();
    void takeSpareBuffers();
    void leaveSpareBuffers();

    // How objects of one C++ type are written; made once per type and thread.
    struct ArchivedKind {
        enum class Bytes : uint8_t { None, String, Data, Number };
        bool archivable = false;
        // A platform value class, written by the archiver itself.
        bool platformClass = false;
        // Strings, data and numbers put their bytes into the data stream.
        Bytes bytes = Bytes::None;
        // Interned (internedArchiveClassName), so that equal names are one pointer.
        const std::string* className = nullptr;
        // Where an object of this type has its SRArchivingProtocol part, from its address: the same
        // for every object of one C++ type, so the cross-cast is made once.
        std::ptrdiff_t protocolOffset = 0;
        // The class's index in the archive of the archiver numbered `archiver` (archivers are
        // numbered per thread as they start, from 1), so that it is not looked for per object.
        mutable uint64_t archiver = 0;
        mutable uint32_t classIndex = 0;
    };
    static ArchivedKind archivedKind(const Object& object);
    // The kinds by C++ type, made once per thread; the archiver finds its thread's table once.
    struct KindTable;
    static KindTable& threadKinds();
    const ArchivedKind& kindOf(const Object& object);
    void encodeMissingObject();
    void encodeScalarText(std::string_view text);
    uint32_t classIndexOf(const ArchivedKind& kind);
    uint32_t classIndexFor(const std::string* className);
    static constexpr size_t NoSlot = SIZE_MAX;
    // The identifier of an object written before; nullopt for a new one, with the slot of the
    // identity table where it belongs in `freeSlot` (NoSlot when the table was not searched).
    std::optional<uint32_t> identifierOf(const Object* object, size_t& freeSlot);
    // Files a new object in the free slot its look-up found when the table holds all others;
    // otherwise the next look-up files it.
    void remember(const Object* object, uint32_t identifier, size_t freeSlot);
    // Files the objects written since the table was last searched, growing it to half load.
    void fileUnfiledObjects();
    void fileIdentity(const Object* object, size_t place);
    // An identifier's decimal digits, made once for its ident and its content entry.
    struct IdentifierDigits {
        char digits[10] = {'0'};
        size_t length = 1;
    };
    // The next identifier's digits; counts nextIdentifier_ and its digits up together.
    IdentifierDigits takeNextIdentifier();
    static char* putIdentifier(char* out, const IdentifierDigits& digits);
    void appendIdent(const IdentifierDigits& digits);
    // A content entry; a length of -1 for objects without bytes.
    void appendContentEntry(uint32_t classIndex, const IdentifierDigits& digits, int64_t length);

    KindTable* kinds_ = nullptr;
    uint64_t number_ = 0;
    // objectDic: keeps every written object alive, so that no other object takes its address.
    std::vector<std::pair<Ref<const Object>, uint32_t>> objects_;
    // identToIndexDic: the place in objects_ of each object by its address, in a table of open
    // addressing used only once there are too many objects for a scan of objects_ to be quicker,
    // and at most half full; a table taken over from the last archiver is used from the start. It
    // is filled when an object that may have been written is looked up: the first objects_ up to
    // filedObjects_ are in it. A slot holds the place plus one (0: empty) and bits of the address,
    // so that looking for a new object seldom reads objects_.
    struct IdentitySlot {
        uint32_t placePlusOne = 0;
        uint32_t tag = 0;
    };
    std::vector<IdentitySlot> identitySlots_;
    unsigned identitySlotBits_ = 0;
    size_t filedObjects_ = 0;
    // Interned class names by class index.
    std::vector<const std::string*> classNames_;
    static constexpr uint32_t NoClassIndex = UINT32_MAX;
    // The class index of scalar texts, once one is written.
    uint32_t scalarClassIndex_ = NoClassIndex;
    // A text written in place at its end: its buffer grows geometrically, so that an append neither
    // measures nor copies more than its own bytes.
    struct GrowingText {
        // The text is the first `length` bytes.
        std::string buffer;
        size_t length = 0;

        // Where at least `count` more bytes may be written.
        char* room(size_t count)
        {
            if (length + count > buffer.size())
                buffer.resize(std::max(2 * buffer.size(), length + count));
            return buffer.data() + length;
        }
        void wroteUpTo(const char* end) { length = static_cast<size_t>(end - buffer.data()); }
        void append(std::string_view text) { wroteUpTo(std::copy(text.begin(), text.end(), room(text.size()))); }
        bool empty() const { return length == 0; }
        std::string_view text() const { return {buffer.data(), length}; }
    };
    // The ident text and the content text as they are written, each without its enclosing
    // parentheses.
    GrowingText identText_;
    GrowingText contentText_;
    std::vector<uint8_t> dataStream_;
    // Large immutable data whose bytes belong at `position` of dataStream_; they are copied only into
    // the archive (objects_ keeps the data alive).
    struct DeferredData {
        size_t position;
        const Data* data;
    };
    std::vector<DeferredData> deferredData_;
    uint32_t nextIdentifier_ = 0;
    IdentifierDigits nextIdentifierDigits_;
    size_t depth_ = 0;
    // Identifiers of platform objects (arrays, dictionaries, ...) whose content is being written,
    // innermost last: none of them may refer back to itself, since readers refuse that.
    std::vector<uint32_t> platformContentInProgress_;
};
