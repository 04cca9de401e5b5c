#include "Baserik/Archiving/SRArchiver.h"

#include "Baserik/Archiving/SRArchiveClassNames.h"
#include "Baserik/Archiving/SRArchiveCompactTexts.h"
#include "Baserik/Archiving/SRArchiveException.h"
#include "Baserik/Archiving/SRArchiveLayout.h"
#include "Baserik/Archiving/SRArchiveScalarTexts.h"
#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Baserik/Archiving/SRPlatformClassArchiving.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/StringEncoding.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <optional>
#include <span>
#include <typeinfo>
#include <unordered_map>

DEFINE_CLASS(SRArchiver, Object);

namespace {

// A missing object's text, quoted as the property-list writer quotes it.
constexpr std::string_view MissingObjectText = "\"<nil>\"";

std::string_view formattedDigits(const fmt::format_int& digits) { return {digits.data(), digits.size()}; }

// Objects of small archives are found again by a scan; beyond this many, by a hash table.
constexpr size_t ScannedObjects = 16;

// A char's text: the one character of its code (0-255), in UTF-8.
std::string_view characterText(unsigned char code, char (&storage)[2])
{
    if (code < 0x80) {
        storage[0] = static_cast<char>(code);
        return {storage, 1};
    }
    storage[0] = static_cast<char>(0xC0 | (code >> 6));
    storage[1] = static_cast<char>(0x80 | (code & 0x3F));
    return {storage, 2};
}

// Immutable data at least this long is not copied into the data stream but only into the archive.
constexpr size_t DeferredDataLength = 64 * 1024;

void appendBytes(std::vector<uint8_t>& stream, std::string_view bytes)
{
    const auto* start = reinterpret_cast<const uint8_t*>(bytes.data());
    stream.insert(stream.end(), start, start + bytes.size());
}

// The pieces of an entry are written at `out`, each answering the end: an entry is put together
// in the room at the end of its text, since appending its pieces one by one costs more than
// writing them. Pieces of known length are copied whole.
template <size_t Length>
char* putText(char* out, const char (&text)[Length])
{
    std::memcpy(out, text, Length - 1);
    return out + Length - 1;
}

// Class indexes and the lengths of a message's texts are mostly below 100.
char* putNumber(char* out, uint64_t number)
{
    if (number >= 100)
        return std::to_chars(out, out + 20, number).ptr;
    if (number >= 10)
        *out++ = static_cast<char>('0' + number / 10);
    *out = static_cast<char>('0' + number % 10);
    return out + 1;
}

// Where the search for an object starts in an identity table of 2^bits slots. The objects on one
// page of memory start in one stretch of 256 slots, each at its address's place within the page,
// so that the objects of an archive (mostly made one after the other) are looked up in a few cache
// lines instead of one line each; a hash of the page spreads the stretches over the table.
size_t homeSlot(const Object* object, unsigned bits)
{
    const auto address = reinterpret_cast<uintptr_t>(object);
    const uint64_t pageHash = (address >> 12) * 0x9E3779B97F4A7C15ull;
    return ((pageHash >> (64 - bits)) + ((address >> 4) & 255)) & ((size_t(1) << bits) - 1);
}

// Tells objects starting at the same slot apart without reading their entries.
uint32_t identityTag(const Object* object) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object) >> 4); }

// Working buffers beyond this many bytes in all are let go with their archiver instead of being kept.
constexpr size_t LargestSpareBuffers = 64 * 1024 * 1024;

} // namespace

// Writing a large archive touches tens of megabytes of working memory; the allocator hands such
// blocks back to the system when they are freed, so every archive would fault all of it in afresh,
// which costs more than the writing itself. Kept for the next archiver on the thread, the buffers
// stay warm; an identity table too large for the last archive is let go, so that a small archive
// after a large one does not empty a large table.
struct SRArchiver::SpareBuffers {
    decltype(objects_) objects;
    decltype(identitySlots_) identitySlots;
    GrowingText identText;
    GrowingText contentText;
    std::vector<uint8_t> dataStream;

    size_t bytes() const
    {
        return objects.capacity() * sizeof(objects[0]) + identitySlots.capacity() * sizeof(IdentitySlot)
            + identText.buffer.capacity() + contentText.buffer.capacity() + dataStream.capacity();
    }
};

SRArchiver::SpareBuffers& SRArchiver::spareBuffers()
{
    thread_local SpareBuffers spare;
    return spare;
}

// The kind depends on the object's C++ type alone, except for the null value, which is one object.
// Kept per thread, so that finding it takes no lock; a type whose type information has two
// addresses (loaded twice) only has two equal entries.
struct SRArchiver::KindTable {
    std::unordered_map<const std::type_info*, ArchivedKind> byType;
    // The kinds found last, by bits of their type's address: an archive holds objects of a few types,
    // found here without hashing.
    std::array<std::pair<const std::type_info*, const ArchivedKind*>, 16> recent {};
    uint64_t archiversStarted = 0;
    const Object* null = Null::null();
    ArchivedKind nullKind = archivedKind(*null);
};

SRArchiver::KindTable& SRArchiver::threadKinds()
{
    thread_local KindTable kinds;
    return kinds;
}

SRArchiver::SRArchiver() : kinds_(&threadKinds()), number_(++kinds_->archiversStarted)
{
    takeSpareBuffers();
    // Room for a small message at once, instead of growing each stream step by step.
    objects_.reserve(ScannedObjects);
    classNames_.reserve(4);
    identText_.room(64);
    contentText_.room(256);
    dataStream_.reserve(256);
}

SRArchiver::~SRArchiver() { leaveSpareBuffers(); }

void SRArchiver::takeSpareBuffers()
{
    SpareBuffers& spare = spareBuffers();
    objects_.swap(spare.objects);
    identitySlots_.swap(spare.identitySlots);
    std::swap(identText_, spare.identText);
    std::swap(contentText_, spare.contentText);
    dataStream_.swap(spare.dataStream);
    identitySlotBits_ = identitySlots_.empty() ? 0 : static_cast<unsigned>(std::countr_zero(identitySlots_.size()));
    filedObjects_ = 0;
}

// An archiver written inside another one leaves its buffers first; the outer one's replace them
// when they are larger.
void SRArchiver::leaveSpareBuffers()
{
    if (identitySlots_.size() > 8 * std::max(objects_.size(), ScannedObjects))
        identitySlots_ = {};
    else if (filedObjects_)
        std::fill(identitySlots_.begin(), identitySlots_.end(), IdentitySlot {});
    objects_.clear();
    identText_.length = 0;
    contentText_.length = 0;
    dataStream_.clear();
    SpareBuffers& spare = spareBuffers();
    SpareBuffers mine {std::move(objects_), std::move(identitySlots_), std::move(identText_), std::move(contentText_), std::move(dataStream_)};
    if (mine.bytes() <= LargestSpareBuffers && mine.bytes() > spare.bytes())
        spare = std::move(mine);
}

void SRArchiver::encodeObject(const Object* object)
{
    const ArchivedKind* kind = object ? &kindOf(*object) : nullptr;
    if (!kind || !kind->archivable) {
        if (object)
            SRLog("Warning: %@ (%@) is not archivable!", String::withUTF8(object->className()), object);
        encodeMissingObject();
        return;
    }
    size_t freeSlot = 0;
    if (const auto known = identifierOf(object, freeSlot)) {
        IdentifierDigits digits;
        const char* end = std::to_chars(digits.digits, std::end(digits.digits), *known).ptr;
        digits.length = static_cast<size_t>(end - digits.digits);
        appendIdent(digits);
        if (std::find(platformContentInProgress_.begin(), platformContentInProgress_.end(), *known) != platformContentInProgress_.end()) {
            throw SRArchiveException(fmt::format(
                "an {} that contains itself cannot be archived: no reader could build it", *kind->className));
        }
        return;
    }
    const uint32_t identifier = nextIdentifier_;
    const IdentifierDigits digits = takeNextIdentifier();
    appendIdent(digits);
    remember(object, identifier, freeSlot);

    int64_t length = -1;
    switch (kind->bytes) {
    case ArchivedKind::Bytes::Data: {
        const auto& data = static_cast<const Data&>(*object);
        if (data.length() >= DeferredDataLength && !as<const MutableData>(object))
            deferredData_.push_back({dataStream_.size(), &data});
        else
            appendBytes(dataStream_, data.view());
        length = static_cast<int64_t>(data.length());
        break;
    }
    case ArchivedKind::Bytes::String: {
        const size_t start = dataStream_.size();
        encodeUTF8Replacing(static_cast<const String&>(*object).characters(), dataStream_);
        length = static_cast<int64_t>(dataStream_.size() - start);
        break;
    }
    case ArchivedKind::Bytes::Number: {
        const size_t start = dataStream_.size();
        encodeUTF8Replacing(static_cast<const Number&>(*object).stringValue()->characters(), dataStream_);
        length = static_cast<int64_t>(dataStream_.size() - start);
        break;
    }
    case ArchivedKind::Bytes::None: {
        if (kind->platformClass)
            platformContentInProgress_.push_back(identifier);
        if (depth_ >= SRUnarchiver::MaximumNestingDepth) {
            throw SRArchiveException(fmt::format(
                "objects nested deeper than {} levels cannot be archived", SRUnarchiver::MaximumNestingDepth));
        }
        TemporaryChange nested(depth_, depth_ + 1);
        if (!kind->platformClass) {
            const auto* protocol = reinterpret_cast<const SRArchivingProtocol*>(
                reinterpret_cast<const char*>(object) + kind->protocolOffset);
            protocol->encodeWithArchiver(*this);
            break;
        }
        platform_archiving::encodeContent(*object, *this);
        platformContentInProgress_.pop_back();
        break;
    }
    }
    appendContentEntry(classIndexOf(*kind), digits, length);
}

SRArchiver::IdentifierDigits SRArchiver::takeNextIdentifier()
{
    const IdentifierDigits taken = nextIdentifierDigits_;
    ++nextIdentifier_;
    IdentifierDigits& next = nextIdentifierDigits_;
    for (size_t place = next.length; place-- > 0;) {
        if (next.digits[place] != '9') {
            ++next.digits[place];
            return taken;
        }
        next.digits[place] = '0';
    }
    next.digits[next.length++] = '0';
    next.digits[0] = '1';
    return taken;
}

// The digits are copied whole (the room holds them) and the end set after the last.
char* SRArchiver::putIdentifier(char* out, const IdentifierDigits& digits)
{
    std::memcpy(out, digits.digits, sizeof digits.digits);
    return out + digits.length;
}

void SRArchiver::appendIdent(const IdentifierDigits& digits)
{
    char* out = identText_.room(16);
    if (!identText_.empty())
        out = putText(out, ",");
    identText_.wroteUpTo(putIdentifier(out, digits));
}

void SRArchiver::appendContentEntry(uint32_t classIndex, const IdentifierDigits& digits, int64_t length)
{
    char* out = contentText_.room(80);
    if (!contentText_.empty())
        out = putText(out, ",");
    out = putIdentifier(putText(putNumber(putText(out, "{c="), classIndex), ";i="), digits);
    if (length >= 0)
        out = putNumber(putText(out, ";l="), static_cast<uint64_t>(length));
    contentText_.wroteUpTo(putText(out, ";}"));
}

std::optional<uint32_t> SRArchiver::identifierOf(const Object* object, size_t& freeSlot)
{
    freeSlot = NoSlot;
    // objects_ holds a reference to every object written, so an object with a count of one (its
    // owner's) is new. Most objects of a graph have one owner: they skip the look-up, and an
    // archive without shared objects never fills the table.
    if (object->retainCount() == 1)
        return std::nullopt;
    if (identitySlots_.empty() && objects_.size() <= ScannedObjects) {
        for (const auto& [written, identifier] : objects_) {
            if (written.get() == object)
                return identifier;
        }
        return std::nullopt;
    }
    fileUnfiledObjects();
    const uint32_t tag = identityTag(object);
    const size_t mask = identitySlots_.size() - 1;
    for (size_t slot = homeSlot(object, identitySlotBits_);; slot = (slot + 1) & mask) {
        const IdentitySlot& entry = identitySlots_[slot];
        if (!entry.placePlusOne) {
            freeSlot = slot;
            return std::nullopt;
        }
        if (entry.tag == tag && objects_[entry.placePlusOne - 1].first.get() == object)
            return objects_[entry.placePlusOne - 1].second;
    }
}

void SRArchiver::remember(const Object* object, uint32_t identifier, size_t freeSlot)
{
    objects_.emplace_back(object, identifier);
    if (freeSlot != NoSlot && filedObjects_ + 1 == objects_.size() && objects_.size() * 2 <= identitySlots_.size()) {
        identitySlots_[freeSlot] = {static_cast<uint32_t>(objects_.size()), identityTag(object)};
        filedObjects_ = objects_.size();
    }
}

void SRArchiver::fileUnfiledObjects()
{
    if (filedObjects_ == objects_.size())
        return;
    if (objects_.size() * 2 > identitySlots_.size()) {
        identitySlotBits_ = std::max(6u, static_cast<unsigned>(std::bit_width(objects_.size() * 2 - 1)));
        identitySlots_.assign(size_t(1) << identitySlotBits_, IdentitySlot {});
        filedObjects_ = 0;
    }
    for (; filedObjects_ < objects_.size(); ++filedObjects_)
        fileIdentity(objects_[filedObjects_].first.get(), filedObjects_);
}

void SRArchiver::fileIdentity(const Object* object, size_t place)
{
    const size_t mask = identitySlots_.size() - 1;
    size_t slot = homeSlot(object, identitySlotBits_);
    while (identitySlots_[slot].placePlusOne)
        slot = (slot + 1) & mask;
    identitySlots_[slot] = {static_cast<uint32_t>(place + 1), identityTag(object)};
}

SRArchiver::ArchivedKind SRArchiver::archivedKind(const Object& object)
{
    const char* platformName = platform_archiving::archiveClassName(object);
    const std::string& className
        = internedArchiveClassName(platformName ? platformName : normalizedArchiveClassName(object.className()));
    ArchivedKind kind {isArchivable(&object), platformName != nullptr, ArchivedKind::Bytes::None, &className};
    if (className == "NSString")
        kind.bytes = ArchivedKind::Bytes::String;
    else if (className == "NSData")
        kind.bytes = ArchivedKind::Bytes::Data;
    else if (className == "NSNumber")
        kind.bytes = ArchivedKind::Bytes::Number;
    // isArchivable found the protocol for every archivable class but the platform's.
    if (kind.archivable && !kind.platformClass) {
        kind.protocolOffset = reinterpret_cast<const char*>(dynamic_cast<const SRArchivingProtocol*>(&object))
            - reinterpret_cast<const char*>(&object);
    }
    return kind;
}

const SRArchiver::ArchivedKind& SRArchiver::kindOf(const Object& object)
{
    if (&object == kinds_->null)
        return kinds_->nullKind;
    const std::type_info* type = &typeid(object);
    auto& recent = kinds_->recent[(reinterpret_cast<uintptr_t>(type) * 0x9E3779B97F4A7C15ull) >> 60];
    if (recent.first == type)
        return *recent.second;
    const auto [found, isNew] = kinds_->byType.try_emplace(type);
    if (isNew)
        found->second = archivedKind(object);
    recent = {type, &found->second};
    return found->second;
}

void SRArchiver::encodeData(const Data* data) { encodeObject(data); }
void SRArchiver::encodeString(const String* string) { encodeObject(string); }
void SRArchiver::encodeNumber(const Number* number) { encodeObject(number); }
void SRArchiver::encodeNull() { encodeObject(Null::null()); }

void SRArchiver::encodeMissingObject()
{
    if (!identText_.empty())
        identText_.append(",");
    identText_.append(MissingObjectText);
    if (!contentText_.empty())
        contentText_.append(",");
    contentText_.append("{className=");
    contentText_.append(MissingObjectText);
    contentText_.append(";}");
}

// Written as a string object would be, without making one: a scalar's text is never shared, so it
// needs no entry in the identity table either.
void SRArchiver::encodeScalarText(std::string_view text)
{
    static const std::string& stringClassName = internedArchiveClassName("NSString");
    const IdentifierDigits digits = takeNextIdentifier();
    appendIdent(digits);
    appendBytes(dataStream_, text);
    if (scalarClassIndex_ == NoClassIndex)
        scalarClassIndex_ = classIndexFor(&stringClassName);
    appendContentEntry(scalarClassIndex_, digits, static_cast<int64_t>(text.size()));
}

uint32_t SRArchiver::classIndexOf(const ArchivedKind& kind)
{
    if (kind.archiver != number_) {
        kind.classIndex = classIndexFor(kind.className);
        kind.archiver = number_;
    }
    return kind.classIndex;
}

// An archive names few classes, so a scan by address beats hashing the name.
uint32_t SRArchiver::classIndexFor(const std::string* className)
{
    const auto found = std::find(classNames_.begin(), classNames_.end(), className);
    if (found != classNames_.end())
        return static_cast<uint32_t>(found - classNames_.begin());
    classNames_.push_back(className);
    return static_cast<uint32_t>(classNames_.size() - 1);
}

// A char is written as the one character of that code (0-255), so every value comes back.
void SRArchiver::encodeChar(char value) { encodeUnsignedChar(static_cast<unsigned char>(value)); }

void SRArchiver::encodeUnsignedChar(unsigned char value)
{
    char storage[2];
    encodeScalarText(characterText(value, storage));
}

void SRArchiver::encodeBOOL(bool value) { encodeScalarText(value ? "YES" : "NO"); }

void SRArchiver::encodeRange(Range range)
{
    encodeScalarText(fmt::format("{}#{}", signedLocation(range.location), static_cast<long long>(range.length)));
}

void SRArchiver::encodeShort(short value) { encodeScalarText(formattedDigits(fmt::format_int(value))); }
void SRArchiver::encodeUnsignedShort(unsigned short value) { encodeScalarText(formattedDigits(fmt::format_int(value))); }
void SRArchiver::encodeInt(int value) { encodeScalarText(formattedDigits(fmt::format_int(value))); }
void SRArchiver::encodeUnsignedInt(unsigned value) { encodeScalarText(formattedDigits(fmt::format_int(value))); }
void SRArchiver::encodeLong(long value) { encodeScalarText(formattedDigits(fmt::format_int(value))); }
void SRArchiver::encodeUnsignedLong(unsigned long value) { encodeScalarText(formattedDigits(fmt::format_int(value))); }
void SRArchiver::encodeLongLong(long long value) { encodeScalarText(formattedDigits(fmt::format_int(value))); }
void SRArchiver::encodeUnsignedLongLong(unsigned long long value) { encodeScalarText(formattedDigits(fmt::format_int(value))); }
void SRArchiver::encodeFloat(float value) { encodeDouble(value); }

void SRArchiver::encodeDouble(double value)
{
    archive_scalars::FixedTextBuffer buffer;
    encodeScalarText(archive_scalars::fixedText(value, buffer));
}

void SRArchiver::encodeValueOfObjCType(TypeCode type, const void* address)
{
    switch (type) {
    case TypeCode::UnsignedChar:
        return encodeUnsignedChar(*static_cast<const unsigned char*>(address));
    case TypeCode::Char:
        return encodeChar(*static_cast<const char*>(address));
    case TypeCode::Bool:
        return encodeChar(*static_cast<const bool*>(address) ? 1 : 0);
    case TypeCode::Short:
        return encodeInt(*static_cast<const short*>(address));
    case TypeCode::UnsignedShort:
        return encodeInt(*static_cast<const unsigned short*>(address));
    case TypeCode::Int:
    case TypeCode::UnsignedInt:
    case TypeCode::LongLong:
    case TypeCode::UnsignedLongLong:
    case TypeCode::Float:
    case TypeCode::Double: {
        int value;
        std::memcpy(&value, address, sizeof value);
        return encodeInt(value);
    }
    case TypeCode::Void:
    case TypeCode::Object:
    case TypeCode::Selector:
        break;
    }
    throw InvalidArgumentException(
        fmt::format("a value of type code '{}' cannot be archived as a scalar", static_cast<char>(type)));
}

void SRArchiver::encodeObject(Object* object, const String* key, MutableDictionary* dictionary)
{
    if (object && key && dictionary)
        dictionary->setObjectForKey(object, *key);
}

void SRArchiver::encodeBOOL(bool value, const String* key, MutableDictionary* dictionary)
{
    if (key && dictionary)
        dictionary->setObjectForKey(Number::numberWithInt(value ? 1 : 0).get(), *key);
}

// The texts were written directly in the compact form that the property-list writer gives them
// (arrays of bare numbers and of dictionaries with sorted keys); only a class index with names that
// need quoting goes through the property-list writer.
Ref<Data> SRArchiver::serializedRepresentation() const
{
    std::optional<std::string> classIndexText = archive_compact_texts::classIndexText(classNames_);
    if (!classIndexText) {
        auto classIndex = MutableDictionary::dictionary();
        for (size_t index = 0; index < classNames_.size(); ++index)
            classIndex->setObjectForKey(String::withUTF8(fmt::format_int(index).str()).get(), *classNames_[index]);
        classIndexText = archive_layout::compactText(*classIndex);
    }
    const archive_layout::TextPieces identText = {"(", identText_.text(), ")"};
    const archive_layout::TextPieces contentText = {"(", contentText_.text(), ")"};

    if (deferredData_.empty()) {
        const std::span<const uint8_t> dataStream(dataStream_);
        return Data::withBytes(archive_layout::assemble(identText, *classIndexText, contentText, {&dataStream, 1}));
    }
    std::vector<std::span<const uint8_t>> dataPieces;
    size_t copied = 0;
    for (const DeferredData& deferred : deferredData_) {
        dataPieces.push_back(std::span(dataStream_).subspan(copied, deferred.position - copied));
        dataPieces.push_back(deferred.data->span());
        copied = deferred.position;
    }
    dataPieces.push_back(std::span(dataStream_).subspan(copied));
    return Data::withBytes(archive_layout::assemble(identText, *classIndexText, contentText, dataPieces));
}
