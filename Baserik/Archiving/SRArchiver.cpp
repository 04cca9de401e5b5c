#include "Baserik/Archiving/SRArchiver.h"

#include "Baserik/Archiving/SRArchiveClassNames.h"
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
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

#include <cstring>
#include <limits>

DEFINE_CLASS(SRArchiver, Object);

namespace {

constexpr std::string_view MissingObject = "<nil>";

// The bytes that strings, data and numbers put into the data stream.
std::string_view bytesOf(const Object& object, std::string_view className, std::string& storage)
{
    if (className == "NSData")
        return static_cast<const Data&>(object).view();
    storage = className == "NSString" ? static_cast<const String&>(object).utf8()
                                      : static_cast<const Number&>(object).stringValue()->utf8();
    return storage;
}

} // namespace

SRArchiver::SRArchiver() = default;
SRArchiver::~SRArchiver() = default;

void SRArchiver::encodeObject(const Object* object)
{
    if (!object || !isArchivable(object)) {
        if (object)
            SRLog("Warning: %@ (%@) is not archivable!", String::withUTF8(object->className()), object);
        encodeMissingObject();
        return;
    }
    const auto [found, isNew] = identifiers_.try_emplace(object, static_cast<uint32_t>(identifiers_.size()));
    const uint32_t identifier = found->second;
    identStream_.push_back(identifier);
    if (!isNew)
        return;
    objects_.emplace_back(object);

    const char* platformName = platform_archiving::archiveClassName(*object);
    const std::string className = platformName ? platformName : normalizedArchiveClassName(object->className());
    int64_t length = -1;
    if (platform_archiving::isByteKind(className)) {
        std::string storage;
        const std::string_view bytes = bytesOf(*object, className, storage);
        dataStream_.insert(dataStream_.end(), bytes.begin(), bytes.end());
        length = static_cast<int64_t>(bytes.size());
    } else {
        if (depth_ >= SRUnarchiver::MaximumNestingDepth) {
            throw SRArchiveException(fmt::format(
                "objects nested deeper than {} levels cannot be archived", SRUnarchiver::MaximumNestingDepth));
        }
        ++depth_;
        try {
            if (platformName)
                platform_archiving::encodeContent(*object, *this);
            else
                dynamic_cast<const SRArchivingProtocol&>(*object).encodeWithArchiver(*this);
        } catch (...) {
            --depth_;
            throw;
        }
        --depth_;
    }
    contentStream_.push_back({static_cast<int32_t>(classIndexFor(className)), identifier, length});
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

void SRArchiver::encodeScalarText(std::string text) { encodeObject(String::withUTF8(text)); }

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
    // A range not found is written with the largest signed 64-bit location, as other writers do.
    const long long location
        = range.location == NotFound ? std::numeric_limits<long long>::max() : static_cast<long long>(range.location);
    encodeScalarText(fmt::format("{}#{}", location, static_cast<long long>(range.length)));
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

Ref<Data> SRArchiver::serializedRepresentation() const
{
    std::vector<Ref<String>> identifierTexts;
    identifierTexts.reserve(identifiers_.size());
    for (size_t identifier = 0; identifier < identifiers_.size(); ++identifier)
        identifierTexts.push_back(String::withUTF8(fmt::format_int(identifier).str()));
    const Ref<String> missingText = String::withUTF8(MissingObject);

    Array::Elements idents;
    idents.reserve(identStream_.size());
    for (int64_t identifier : identStream_)
        idents.push_back(identifier < 0 ? missingText : identifierTexts[identifier]);

    std::vector<Ref<String>> classIndexTexts;
    auto classIndex = MutableDictionary::dictionary();
    for (size_t index = 0; index < classNames_.size(); ++index) {
        classIndexTexts.push_back(String::withUTF8(fmt::format_int(index).str()));
        classIndex->setObjectForKey(classIndexTexts.back().get(), classNames_[index]);
    }

    const Ref<String> classKey = "c"_s, identifierKey = "i"_s, lengthKey = "l"_s, classNameKey = "className"_s;
    Array::Elements content;
    content.reserve(contentStream_.size());
    for (const ContentEntry& entry : contentStream_) {
        auto fields = MutableDictionary::dictionary();
        if (entry.classIndex < 0) {
            fields->setObjectForKey(missingText.get(), *classNameKey);
        } else {
            fields->setObjectForKey(classIndexTexts[entry.classIndex].get(), *classKey);
            fields->setObjectForKey(identifierTexts[entry.identifier].get(), *identifierKey);
            if (entry.length >= 0)
                fields->setObjectForKey(String::withUTF8(fmt::format_int(entry.length).str()).get(), *lengthKey);
        }
        content.push_back(std::move(fields));
    }

    const std::string identText = archive_layout::compactText(*Array::withElements(std::move(idents)));
    const std::string classIndexText = archive_layout::compactText(*classIndex);
    const std::string contentText = archive_layout::compactText(*Array::withElements(std::move(content)));
    return Data::withBytes(archive_layout::assemble(identText, classIndexText, contentText, dataStream_));
}
