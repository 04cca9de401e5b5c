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

#include <fmt/format.h>

#include <cstring>
#include <optional>
#include <span>

DEFINE_CLASS(SRArchiver, Object);

namespace {

// A missing object's text, quoted as the property-list writer quotes it.
constexpr std::string_view MissingObjectText = "\"<nil>\"";

// The bytes that strings, data and numbers put into the data stream.
std::string_view bytesOf(const Object& object, std::string_view className, std::string& storage)
{
    if (className == "NSData")
        return static_cast<const Data&>(object).view();
    storage = className == "NSString" ? static_cast<const String&>(object).utf8()
                                      : static_cast<const Number&>(object).stringValue()->utf8();
    return storage;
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

} // namespace

SRArchiver::SRArchiver() = default;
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
    const auto [found, isNew] = identifiers_.try_emplace(object, nextIdentifier_);
    const uint32_t identifier = found->second;
    identStream_.push_back(identifier);
    if (!isNew) {
        if (platformContentInProgress_.contains(identifier)) {
            throw SRArchiveException(fmt::format(
                "an {} that contains itself cannot be archived: no reader could build it", kind->className));
        }
        return;
    }
    ++nextIdentifier_;
    objects_.emplace_back(object);

    const std::string& className = kind->className;
    int64_t length = -1;
    if (kind->byteKind) {
        std::string storage;
        const std::string_view bytes = bytesOf(*object, className, storage);
        if (bytes.size() >= DeferredDataLength && className == "NSData" && !as<const MutableData>(object))
            deferredData_.push_back({dataStream_.size(), static_cast<const Data*>(object)});
        else
            appendBytes(dataStream_, bytes);
        length = static_cast<int64_t>(bytes.size());
    } else {
        if (kind->platformClass)
            platformContentInProgress_.insert(identifier);
        if (depth_ >= SRUnarchiver::MaximumNestingDepth) {
            throw SRArchiveException(fmt::format(
                "objects nested deeper than {} levels cannot be archived", SRUnarchiver::MaximumNestingDepth));
        }
        TemporaryChange nested(depth_, depth_ + 1);
        if (kind->platformClass)
            platform_archiving::encodeContent(*object, *this);
        else
            dynamic_cast<const SRArchivingProtocol&>(*object).encodeWithArchiver(*this);
    }
    platformContentInProgress_.erase(identifier);
    contentStream_.push_back({static_cast<int32_t>(classIndexFor(className)), identifier, length});
}

SRArchiver::ArchivedKind SRArchiver::archivedKind(const Object& object)
{
    const char* platformName = platform_archiving::archiveClassName(object);
    ArchivedKind kind {isArchivable(&object), platformName != nullptr, false,
        platformName ? platformName : normalizedArchiveClassName(object.className())};
    kind.byteKind = platform_archiving::isByteKind(kind.className);
    return kind;
}

// The kind depends on the object's C++ type alone, except for the null value, which is one object.
const SRArchiver::ArchivedKind& SRArchiver::kindOf(const Object& object)
{
    if (&object == Null::null()) {
        static const ArchivedKind null = archivedKind(object);
        return null;
    }
    const auto [found, isNew] = kinds_.try_emplace(typeid(object));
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
    identStream_.push_back(-1);
    contentStream_.push_back({-1, 0, -1});
}

// Written as a string object would be, without making one: a scalar's text is never shared, so it
// needs no entry in the identity table either.
void SRArchiver::encodeScalarText(std::string_view text)
{
    const uint32_t identifier = nextIdentifier_++;
    identStream_.push_back(identifier);
    appendBytes(dataStream_, text);
    contentStream_.push_back({static_cast<int32_t>(classIndexFor("NSString")), identifier, static_cast<int64_t>(text.size())});
}

uint32_t SRArchiver::classIndexFor(const std::string& className)
{
    const auto [found, isNew] = classIndexes_.try_emplace(className, static_cast<uint32_t>(classNames_.size()));
    if (isNew)
        classNames_.push_back(className);
    return found->second;
}

// A char is written as the one character of that code (0-255), so every value comes back.
void SRArchiver::encodeChar(char value) { encodeObject(String::withCharacter(static_cast<unsigned char>(value))); }
void SRArchiver::encodeUnsignedChar(unsigned char value) { encodeObject(String::withCharacter(value)); }
void SRArchiver::encodeBOOL(bool value) { encodeScalarText(value ? "YES" : "NO"); }

void SRArchiver::encodeRange(Range range)
{
    encodeScalarText(fmt::format("{}#{}", signedLocation(range.location), static_cast<long long>(range.length)));
}

void SRArchiver::encodeShort(short value) { encodeScalarText(fmt::format_int(value).str()); }
void SRArchiver::encodeUnsignedShort(unsigned short value) { encodeScalarText(fmt::format_int(value).str()); }
void SRArchiver::encodeInt(int value) { encodeScalarText(fmt::format_int(value).str()); }
void SRArchiver::encodeUnsignedInt(unsigned value) { encodeScalarText(fmt::format_int(value).str()); }
void SRArchiver::encodeLong(long value) { encodeScalarText(fmt::format_int(value).str()); }
void SRArchiver::encodeUnsignedLong(unsigned long value) { encodeScalarText(fmt::format_int(value).str()); }
void SRArchiver::encodeLongLong(long long value) { encodeScalarText(fmt::format_int(value).str()); }
void SRArchiver::encodeUnsignedLongLong(unsigned long long value) { encodeScalarText(fmt::format_int(value).str()); }
void SRArchiver::encodeFloat(float value) { encodeScalarText(archive_scalars::fixedText(value)); }
void SRArchiver::encodeDouble(double value) { encodeScalarText(archive_scalars::fixedText(value)); }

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

// The texts are written directly in the compact form that the property-list writer gives them
// (arrays of bare numbers and of dictionaries with sorted keys); only a class index with names that
// need quoting goes through the property-list writer.
Ref<Data> SRArchiver::serializedRepresentation() const
{
    std::string identText = "(";
    identText.reserve(identStream_.size() * 7 + 2);
    for (size_t index = 0; index < identStream_.size(); ++index) {
        if (index > 0)
            identText += ',';
        if (identStream_[index] < 0)
            identText += MissingObjectText;
        else
            appendNumber(identText, identStream_[index]);
    }
    identText += ')';

    std::optional<std::string> classIndexText = archive_compact_texts::classIndexText(classNames_);
    if (!classIndexText) {
        auto classIndex = MutableDictionary::dictionary();
        for (size_t index = 0; index < classNames_.size(); ++index)
            classIndex->setObjectForKey(String::withUTF8(fmt::format_int(index).str()).get(), classNames_[index]);
        classIndexText = archive_layout::compactText(*classIndex);
    }

    std::string contentText = "(";
    contentText.reserve(contentStream_.size() * 22 + 2);
    for (size_t index = 0; index < contentStream_.size(); ++index) {
        const ContentEntry& entry = contentStream_[index];
        if (index > 0)
            contentText += ',';
        if (entry.classIndex < 0) {
            contentText += "{className=";
            contentText += MissingObjectText;
            contentText += ";}";
            continue;
        }
        contentText += "{c=";
        appendNumber(contentText, entry.classIndex);
        contentText += ";i=";
        appendNumber(contentText, entry.identifier);
        if (entry.length >= 0) {
            contentText += ";l=";
            appendNumber(contentText, entry.length);
        }
        contentText += ";}";
    }
    contentText += ')';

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
