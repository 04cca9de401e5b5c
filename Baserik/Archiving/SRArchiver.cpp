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

void appendNumber(std::string& text, int64_t number)
{
    const fmt::format_int digits(number);
    text.append(digits.data(), digits.size());
}

uint64_t identityHash(const Object* object) { return reinterpret_cast<uintptr_t>(object) * 0x9E3779B97F4A7C15ull; }

} // namespace

// Room for a small message at once, instead of growing each stream step by step.
SRArchiver::SRArchiver()
{
    objects_.reserve(ScannedObjects);
    classNames_.reserve(4);
    identText_.reserve(64);
    contentText_.reserve(256);
    dataStream_.reserve(256);
}

SRArchiver::~SRArchiver() = default;

void SRArchiver::encodeObject(const Object* object)
{
    const ArchivedKind* kind = object ? &kindOf(*object) : nullptr;
    if (!kind || !kind->archivable) {
        if (object)
            SRLog("Warning: %@ (%@) is not archivable!", String::withUTF8(object->className()), object);
        encodeMissingObject();
        return;
    }
    if (const auto known = identifierOf(object)) {
        appendIdent(*known);
        if (std::find(platformContentInProgress_.begin(), platformContentInProgress_.end(), *known) != platformContentInProgress_.end()) {
            throw SRArchiveException(fmt::format(
                "an {} that contains itself cannot be archived: no reader could build it", *kind->className));
        }
        return;
    }
    const uint32_t identifier = nextIdentifier_++;
    appendIdent(identifier);
    remember(object, identifier);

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
            dynamic_cast<const SRArchivingProtocol&>(*object).encodeWithArchiver(*this);
            break;
        }
        platform_archiving::encodeContent(*object, *this);
        platformContentInProgress_.pop_back();
        break;
    }
    }
    appendContentEntry(classIndexFor(kind->className), identifier, length);
}

void SRArchiver::appendIdent(uint32_t identifier)
{
    if (!identText_.empty())
        identText_ += ',';
    appendNumber(identText_, identifier);
}

void SRArchiver::appendContentEntry(uint32_t classIndex, uint32_t identifier, int64_t length)
{
    if (!contentText_.empty())
        contentText_ += ',';
    contentText_ += "{c=";
    appendNumber(contentText_, classIndex);
    contentText_ += ";i=";
    appendNumber(contentText_, identifier);
    if (length >= 0) {
        contentText_ += ";l=";
        appendNumber(contentText_, length);
    }
    contentText_ += ";}";
}

std::optional<uint32_t> SRArchiver::identifierOf(const Object* object) const
{
    if (identitySlots_.empty()) {
        for (const auto& [written, identifier] : objects_) {
            if (written.get() == object)
                return identifier;
        }
        return std::nullopt;
    }
    const uint64_t hash = identityHash(object);
    const auto tag = static_cast<uint32_t>(hash);
    const size_t mask = identitySlots_.size() - 1;
    for (size_t slot = hash >> (64 - identitySlotBits_);; slot = (slot + 1) & mask) {
        const IdentitySlot& entry = identitySlots_[slot];
        if (!entry.placePlusOne)
            return std::nullopt;
        if (entry.tag == tag && objects_[entry.placePlusOne - 1].first.get() == object)
            return objects_[entry.placePlusOne - 1].second;
    }
}

void SRArchiver::remember(const Object* object, uint32_t identifier)
{
    objects_.emplace_back(object, identifier);
    if (objects_.size() <= ScannedObjects)
        return;
    if (objects_.size() * 2 <= identitySlots_.size()) {
        fileIdentity(object, objects_.size() - 1);
        return;
    }
    identitySlotBits_ = identitySlots_.empty() ? 6 : identitySlotBits_ + 1;
    identitySlots_.assign(size_t(1) << identitySlotBits_, IdentitySlot {});
    for (size_t place = 0; place < objects_.size(); ++place)
        fileIdentity(objects_[place].first.get(), place);
}

void SRArchiver::fileIdentity(const Object* object, size_t place)
{
    const uint64_t hash = identityHash(object);
    const size_t mask = identitySlots_.size() - 1;
    size_t slot = hash >> (64 - identitySlotBits_);
    while (identitySlots_[slot].placePlusOne)
        slot = (slot + 1) & mask;
    identitySlots_[slot] = {static_cast<uint32_t>(place + 1), static_cast<uint32_t>(hash)};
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
    return kind;
}

// The kind depends on the object's C++ type alone, except for the null value, which is one object.
// Kept per thread, so that finding it takes no lock; a type whose type information has two
// addresses (loaded twice) only has two equal entries.
const SRArchiver::ArchivedKind& SRArchiver::kindOf(const Object& object)
{
    if (&object == Null::null()) {
        static const ArchivedKind null = archivedKind(object);
        return null;
    }
    thread_local std::unordered_map<const std::type_info*, ArchivedKind> kinds;
    const auto [found, isNew] = kinds.try_emplace(&typeid(object));
    if (isNew)
        found->second = archivedKind(object);
    return found->second;
}

void SRArchiver::encodeData(const Data* data) { encodeObject(data); }
void SRArchiver::encodeString(const String* string) { encodeObject(string); }
void SRArchiver::encodeNumber(const Number* number) { encodeObject(number); }
void SRArchiver::encodeNull() { encodeObject(Null::null()); }

void SRArchiver::encodeMissingObject()
{
    if (!identText_.empty())
        identText_ += ',';
    identText_ += MissingObjectText;
    if (!contentText_.empty())
        contentText_ += ',';
    contentText_ += "{className=";
    contentText_ += MissingObjectText;
    contentText_ += ";}";
}

// Written as a string object would be, without making one: a scalar's text is never shared, so it
// needs no entry in the identity table either.
void SRArchiver::encodeScalarText(std::string_view text)
{
    static const std::string& stringClassName = internedArchiveClassName("NSString");
    const uint32_t identifier = nextIdentifier_++;
    appendIdent(identifier);
    appendBytes(dataStream_, text);
    appendContentEntry(classIndexFor(&stringClassName), identifier, static_cast<int64_t>(text.size()));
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
    const archive_layout::TextPieces identText = {"(", identText_, ")"};
    const archive_layout::TextPieces contentText = {"(", contentText_, ")"};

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
