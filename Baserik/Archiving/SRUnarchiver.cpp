/*
 * Turns the bytes of an archive back into objects and scalars. Opening cuts the data into its
 * texts, reads them with the compact scanners or else with the general parser, and both routes
 * fill the same tables: a stream of slots and, by slot, an entry with class and length. A decode
 * takes the next slot and answers the object already made for it or makes a new one, whose nested
 * content takes the following slots through the same decoders. The cursors into the ident stream
 * and the data stream only move forward, so the order of the calls decides what is read.
 */
#include "Baserik/Archiving/SRUnarchiver.h"

#include "Baserik/Archiving/SRArchiveClassNames.h"
#include "Baserik/Archiving/SRArchiveCompactTexts.h"
#include "Baserik/Archiving/SRArchiveException.h"
#include "Baserik/Archiving/SRArchiveLayout.h"
#include "Baserik/Archiving/SRArchiveScalarTexts.h"
#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Baserik/Archiving/SRPlatformClassArchiving.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

DEFINE_CLASS(SRUnarchiver, Object);

namespace {

constexpr std::u16string_view MissingObject = u"<nil>";

const String& stringField(const Object* value, std::string_view field)
{
    auto* string = as<const String>(value);
    if (!string)
        throw SRArchiveException(fmt::format(
            "the {} of a content entry is {}", field, value ? descriptionOf(value)->utf8() : std::string("missing")));
    return *string;
}

uint64_t lengthField(const Object* value)
{
    const std::string text = stringField(value, "length").utf8();
    // std::stoull alone would let too much through: it skips leading blanks, accepts a sign, so
    // that "-1" wraps to a huge number, and ignores trailing text. Twelve digits at most,
    // 999999999999, also keep it from overflowing 64 bits.
    const bool allDigits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    if (!allDigits || text.size() > 12)
        throw SRArchiveException(fmt::format("the length \"{}\" of a content entry is no byte count", text));
    return std::stoull(text);
}

// class index → class name, from the class-index text (class name → class index).
std::unordered_map<std::u16string, std::string> classNamesByIndex(const Object* classIndex)
{
    auto* dictionary = as<const Dictionary>(classIndex);
    if (!dictionary)
        throw SRArchiveException("the class index of the archive is no dictionary");
    std::unordered_map<std::u16string, std::string> names;
    // The archive maps name to index and the entries need the reverse: Foo = 3 is stored as
    // names["3"] = "Foo". Indexes are compared as text, so "3" and "03" are two different ones.
    for (const auto& [name, index] : *dictionary)
        names[stringField(index.get(), "class index").characters()] = stringField(name.get(), "class name").utf8();
    return names;
}

// The text of a scalar: the string itself, the description of another object.
Ref<String> scalarText(const Object& object)
{
    if (auto* string = as<const String>(&object))
        return Ref<String>(const_cast<String*>(string));
    return descriptionOf(&object);
}

// Counts one level of nesting while it lives.
class NestingLevel {
public:
    explicit NestingLevel(size_t& depth)
        : depth_(depth)
    {
        // The check comes before the increment: an exception thrown here runs no destructor, so a
        // level that was refused must not have been counted. With depth_ at 999 one more object
        // still gets in and makes it 1000; the next is refused.
        if (depth_ >= SRUnarchiver::MaximumNestingDepth) {
            throw SRArchiveException(
                fmt::format("the archive nests objects deeper than {} levels", SRUnarchiver::MaximumNestingDepth));
        }
        ++depth_;
    }
    ~NestingLevel() { --depth_; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    size_t& depth_;
};

} // namespace

Ref<SRUnarchiver> SRUnarchiver::unarchiverWithSerializedRepresentation(const Data& data)
{
    Ref<SRUnarchiver> unarchiver = adopt(new SRUnarchiver());
    // The unarchiver holds the data itself because dataStream_ and the views that takeBytes hands
    // out point into it and own nothing.
    unarchiver->archive_ = as<Data>(data.copy());
    const auto sections = archive_layout::cut(unarchiver->archive_->span());
    if (!sections)
        return nullptr;
    unarchiver->open(*sections);
    return unarchiver;
}

void SRUnarchiver::open(const archive_layout::Sections& sections)
{
    version_ = sections.version;
    dataStream_ = sections.dataStream;
    // A versionless archive goes straight to the general reader. For the others openCompact makes
    // its checks before it fills a table, so openGeneric starts from empty tables when the compact
    // form is refused.
    if (version_.empty() || !openCompact(sections))
        openGeneric(sections);
}

bool SRUnarchiver::openCompact(const archive_layout::Sections& sections)
{
    auto idents = archive_compact_texts::scanIdents(sections.identText);
    if (!idents)
        return false;
    const auto classes = archive_compact_texts::scanClassIndex(sections.classIndexText);
    if (!classes)
        return false;
    const auto content = archive_compact_texts::scanContent(sections.contentText);
    if (!content)
        return false;

    // The position of a class index in the classes, which are ordered by index; -1 when missing.
    auto classPosition = [&](int64_t index) -> int32_t {
        // For class indexes 0, 2 and 5 a search for 2 gives position 1; a search for 3 stops at 5,
        // which does not match, and gives -1.
        const auto found = std::lower_bound(classes->begin(), classes->end(), index,
            [](const std::pair<std::string_view, int64_t>& entry, int64_t wanted) { return entry.second < wanted; });
        return found != classes->end() && found->second == index ? static_cast<int32_t>(found - classes->begin()) : -1;
    };
    // Writers number identifiers from 0; larger ones are left to the general reader.
    const size_t slotCount = idents->size() + content->size();
    // Here the identifier itself is the slot, so this bound also limits how large the tables grow.
    // With three idents and two content entries there are 5 slots, and an identifier 5 sends the
    // whole archive to openGeneric, which numbers the slots itself.
    for (int64_t identifier : *idents) {
        if (identifier >= static_cast<int64_t>(slotCount))
            return false;
    }
    for (const archive_compact_texts::Entry& entry : *content) {
        if (entry.classIndex < 0)
            continue;
        if (entry.identifier >= static_cast<int64_t>(slotCount) || classPosition(entry.classIndex) < 0)
            return false;
    }

    identStream_ = std::move(*idents);
    entries_.assign(slotCount, ContentEntry {});
    objects_.resize(slotCount);
    // The names are unique, so the classes keep their positions.
    classes_.reserve(classes->size());
    for (const auto& [name, index] : *classes)
        classes_.push_back(archivedClass(std::string(name)));
    for (const archive_compact_texts::Entry& entry : *content) {
        if (entry.classIndex >= 0)
            entries_[entry.identifier] = {classPosition(entry.classIndex), entry.length.value_or(0)};
    }
    return true;
}

void SRUnarchiver::openGeneric(const archive_layout::Sections& sections)
{
    const bool versioned = !version_.empty();
    std::unordered_map<std::u16string, uint32_t> slots;
    // Numbers the identifier texts in the order they first appear: the ident text 7, 3, 7 gives
    // the stream 0, 1, 0 and identifierTexts_ {"7", "3"}. An identifier can thus be any string,
    // and the tables need no more slots than there are different texts.
    auto slotOf = [&](const std::u16string& text) {
        const auto [found, isNew] = slots.try_emplace(text, static_cast<uint32_t>(identifierTexts_.size()));
        if (isNew)
            identifierTexts_.push_back(String(text).utf8());
        return found->second;
    };

    const Ref<Object> identList = archive_layout::parseText(sections.identText, "ident text");
    auto* idents = as<const Array>(identList.get());
    if (!idents)
        throw SRArchiveException("the ident text of the archive is no array");
    identStream_.reserve(idents->count());
    for (const Ref<Object>& identifier : *idents) {
        const std::u16string& text = stringField(identifier.get(), "identifier").characters();
        identStream_.push_back(text == MissingObject ? -1 : int64_t(slotOf(text)));
    }

    std::unordered_map<std::u16string, std::string> classNames;
    if (versioned)
        classNames = classNamesByIndex(archive_layout::parseText(sections.classIndexText, "class index").get());

    const Ref<Object> contentList = archive_layout::parseText(sections.contentText, "content text");
    auto* content = as<const Array>(contentList.get());
    if (!content)
        throw SRArchiveException("the content text of the archive is no array");
    const Ref<String> identifierKey = versioned ? "i"_s : "ident"_s;
    const Ref<String> classNameKey = "className"_s, classIndexKey = "c"_s, lengthKey = "length"_s,
                      shortLengthKey = "l"_s;
    // Entries are collected first because an identifier may turn up in the content alone and still
    // add a slot; the tables get their size once all texts are known.
    std::vector<std::pair<uint32_t, ContentEntry>> slotEntries;
    for (const Ref<Object>& element : *content) {
        auto* fields = as<const Dictionary>(element.get());
        if (!fields)
            throw SRArchiveException("a content entry of the archive is no dictionary");
        const Object* identifier = fields->objectForKey(*identifierKey);
        if (!identifier)
            continue;
        ContentEntry entry;
        if (const Object* className = fields->objectForKey(*classNameKey)) {
            entry.classIndex = static_cast<int32_t>(classIndexFor(stringField(className, "class name").utf8()));
        } else if (const Object* classIndex = fields->objectForKey(*classIndexKey)) {
            const auto found = classNames.find(stringField(classIndex, "class index").characters());
            if (found == classNames.end()) {
                throw SRArchiveException(
                    fmt::format("a content entry names the class index {}, which the archive does not have",
                        descriptionOf(classIndex)->utf8()));
            }
            entry.classIndex = static_cast<int32_t>(classIndexFor(found->second));
        } else {
            throw SRArchiveException(
                fmt::format("the content entry of identifier {} names no class", descriptionOf(identifier)->utf8()));
        }
        const Object* length = fields->objectForKey(*lengthKey);
        if (!length)
            length = fields->objectForKey(*shortLengthKey);
        if (length)
            entry.length = lengthField(length);
        const std::u16string& text = stringField(identifier, "identifier").characters();
        // An entry under the missing object's text can never be asked for.
        if (text != MissingObject)
            slotEntries.emplace_back(slotOf(text), entry);
    }
    entries_.resize(identifierTexts_.size());
    objects_.resize(identifierTexts_.size());
    for (const auto& [slot, entry] : slotEntries)
        entries_[slot] = entry;
}

// Gives a class name one position in classes_, however many entries use it. Only openGeneric calls
// this, so classes_ no longer changes while objects are decoded and references into it hold.
uint32_t SRUnarchiver::classIndexFor(const std::string& className)
{
    const auto [found, isNew] = classIndexes_.try_emplace(className, static_cast<uint32_t>(classes_.size()));
    if (isNew)
        classes_.push_back(archivedClass(className));
    return found->second;
}

SRUnarchiver::ArchivedClass SRUnarchiver::archivedClass(std::string name)
{
    std::string aliasedName = aliasedArchiveClassName(name);
    ArchivedClass::Bytes bytes = ArchivedClass::Bytes::None;
    if (aliasedName == "NSString")
        bytes = ArchivedClass::Bytes::String;
    else if (aliasedName == "NSNumber")
        bytes = ArchivedClass::Bytes::Number;
    else if (aliasedName == "NSData")
        bytes = ArchivedClass::Bytes::Data;
    return {std::move(name), std::move(aliasedName), bytes};
}

std::string SRUnarchiver::identifierText(size_t slot) const
{
    return identifierTexts_.empty() ? std::to_string(slot) : identifierTexts_[slot];
}

Ref<Object> SRUnarchiver::decodeObject()
{
    if (unreadClassName_) {
        throw SRArchiveException(fmt::format(
            "cannot decode further: the content of an object of class {} was left unread", *unreadClassName_));
    }
    if (decodingIdentIndex_ >= identStream_.size()) {
        SRLog("No more objects to decode");
        return nullptr;
    }
    const int64_t slot = identStream_[decodingIdentIndex_];
    if (slot < 0) {
        ++decodingIdentIndex_;
        return nullptr;
    }
    // An object counts as decoded once it is in objects_, which for a collection is before its
    // elements are read. Hence the second look-up: a slot still in collectionsBeingRead_ is a
    // collection referred to from within itself, or one whose reading failed.
    if (const Ref<Object>& decoded = objects_[slot]) {
        if (std::find(collectionsBeingRead_.begin(), collectionsBeingRead_.end(), slot) != collectionsBeingRead_.end()) {
            throw SRArchiveException(fmt::format("the archive makes the {} of identifier {} contain itself",
                classes_[entries_[slot].classIndex].name, identifierText(slot)));
        }
        ++decodingIdentIndex_;
        return decoded;
    }
    const ContentEntry& entry = entries_[slot];
    if (entry.classIndex < 0) {
        throw SRArchiveException(fmt::format(
            "the identifier {} at position {} has no content entry", identifierText(slot), decodingIdentIndex_));
    }
    // Advanced before the object is read: its content is decoded by further calls, which must
    // start at the next identifier.
    ++decodingIdentIndex_;
    // This string was handed out earlier as scalar text. Its bytes lie behind the data cursor by
    // now, so they are read again at the noted place without moving it; storing the object makes
    // later references share it.
    if (entry.scalarBytesAt != ContentEntry::NotTaken) {
        const auto* bytes = dataStream_.data() + entry.scalarBytesAt;
        objects_[slot] = String::withBytes(bytes, entry.length, StringEncoding::UTF8);
        return objects_[slot];
    }
    return decodeNewObject(slot, entry);
}

std::optional<std::string_view> SRUnarchiver::takeScalarBytes()
{
    // A condition that is not met answers nullopt before anything is changed, so the caller can go
    // on to decodeObject, which then handles the nil, the repeated reference or the error.
    if (unreadClassName_ || decodingIdentIndex_ >= identStream_.size())
        return std::nullopt;
    const int64_t slot = identStream_[decodingIdentIndex_];
    if (slot < 0 || objects_[slot])
        return std::nullopt;
    ContentEntry& entry = entries_[slot];
    if (entry.classIndex < 0 || entry.scalarBytesAt != ContentEntry::NotTaken
        || classes_[entry.classIndex].bytes != ArchivedClass::Bytes::String)
        return std::nullopt;
    const size_t available = dataStream_.size() - decodingStreamLocation_;
    const auto* start = reinterpret_cast<const char*>(dataStream_.data()) + decodingStreamLocation_;
    // A length beyond the data is left for takeBytes to raise on. ASCII is required because the
    // view is then valid UTF-8 and a byte is a character; other text has to go through String.
    if (entry.length > available || !std::all_of(start, start + entry.length, [](char byte) { return static_cast<unsigned char>(byte) < 0x80; }))
        return std::nullopt;
    // Noted before takeBytes moves the cursor. A second reference then finds the mark, is refused
    // here and gets a real object from decodeObject.
    entry.scalarBytesAt = decodingStreamLocation_;
    ++decodingIdentIndex_;
    return takeBytes(entry);
}

Ref<Object> SRUnarchiver::decodeNewObject(size_t slot, const ContentEntry& entry)
{
    const ArchivedClass& archivedClass = classes_[entry.classIndex];
    // Decided before a byte or a nested identifier is taken, so no object of a refused class
    // exists even for a moment.
    if (plainValuesOnly_ && !isPlainValueClass(archivedClass))
        return unavailableClass(archivedClass.aliasedName, "Class %@ is not taken from this peer!");
    switch (archivedClass.bytes) {
    case ArchivedClass::Bytes::String: {
        const std::string_view bytes = takeBytes(entry);
        Ref<String> string = String::withBytes(bytes.data(), bytes.size(), StringEncoding::UTF8);
        if (!string)
            throw SRArchiveException(fmt::format("the string of identifier {} is not UTF-8", identifierText(slot)));
        objects_[slot] = string;
        return string;
    }
    case ArchivedClass::Bytes::Number: {
        Ref<Object> number = decodeNumberFromBytes(entry);
        if (number)
            objects_[slot] = number;
        return number;
    }
    case ArchivedClass::Bytes::Data: {
        const std::string_view bytes = takeBytes(entry);
        Ref<Object> data = Data::withBytes(bytes.data(), bytes.size());
        objects_[slot] = data;
        return data;
    }
    case ArchivedClass::Bytes::None:
        break;
    }
    // Only objects with nested content count as a level; strings, numbers and data have returned
    // above. The destructor takes the level back on every way out, exceptions included.
    NestingLevel level(depth_);
    // A collection is registered before its elements are read. Should the reading fail, it stays
    // marked: it is incomplete, so a later reference to it must fail too.
    auto remember = [&](const Ref<Object>& object) {
        objects_[slot] = object;
        collectionsBeingRead_.push_back(slot);
    };
    auto platformObject = platform_archiving::decodeContent(archivedClass.aliasedName, *this, remember);
    // The innermost collection was marked last, so the search runs from the back. Erasing needs a
    // forward iterator: std::next(read).base() points at the element that read stands on. A class
    // whose content was read without calling remember has no mark, and nothing is erased.
    if (const auto read = std::find(collectionsBeingRead_.rbegin(), collectionsBeingRead_.rend(), slot); read != collectionsBeingRead_.rend())
        collectionsBeingRead_.erase(std::next(read).base());
    if (platformObject) {
        objects_[slot] = *platformObject;
        return *platformObject;
    }
    return decodeArchivableObject(slot, archivedClass.aliasedName);
}

Ref<Object> SRUnarchiver::decodeArchivableObject(size_t slot, const std::string& className)
{
    const Class* cls = classNamed(className);
    // The name comes from the archive, so the class must be registered as archivable before its
    // factory may run.
    if (!cls || !cls->isArchivable())
        return unavailableClass(className, "Class %@ not available!");
    Ref<Object> object = cls->hasFactory() ? cls->createInstance() : nullptr;
    auto* archivable = dynamic_cast<SRArchivingProtocol*>(object.get());
    if (!archivable)
        return unavailableClass(className, "Class %@ could not be instantiated from archive!");
    archivable->initWithArchiver(*this);
    // Registered between the two calls: from here on a reference back to this object, met during
    // initializeFromArchiver, finds it in objects_, so objects may refer to each other in a
    // circle.
    objects_[slot] = object;
    archivable->initializeFromArchiver(*this);
    return object;
}

bool SRUnarchiver::isPlainValueClass(const ArchivedClass& archivedClass) const
{
    switch (archivedClass.bytes) {
    case ArchivedClass::Bytes::String:
    case ArchivedClass::Bytes::Number:
        return true;
    case ArchivedClass::Bytes::Data:
        return false;
    case ArchivedClass::Bytes::None:
        break;
    }
    const std::string& name = archivedClass.aliasedName;
    return name == "NSArray" || name == "NSDictionary" || name == "NSNull" || (plainNotifications_ && name == "NSNotification")
        || std::find(allowedClassNames_.begin(), allowedClassNames_.end(), name) != allowedClassNames_.end();
}

// The current call answers nil and only the next decode raises, so a caller that wanted just this
// one object gets nil. The message needs one %@ for the class name.
Ref<Object> SRUnarchiver::unavailableClass(const std::string& className, const char* message)
{
    SRLog(message, String::withUTF8(className));
    unreadClassName_ = className;
    return nullptr;
}

Ref<Object> SRUnarchiver::decodeNumberFromBytes(const ContentEntry& entry)
{
    const std::string_view text = takeBytes(entry);
    // A decimal separator or an exponent decides the class: "1.5" and "1e3" become a
    // DecimalNumber, "12" a Number with a long long.
    if (text.find_first_of(".,Ee") != std::string_view::npos)
        return DecimalNumber::decimalNumberWithString(*String::withUTF8(text));
    if (const auto value = archive_scalars::scanLongLong(text))
        return Number::numberWithLongLong(*value);
    SRLog("Cannot scan long long value '%@'", String::withUTF8(text));
    SRLog("Number could not be instantiated from archive!");
    return nullptr;
}

std::string_view SRUnarchiver::takeBytes(const ContentEntry& entry)
{
    // The length is compared with what is left rather than added to the cursor, as such a sum
    // could wrap around. With 10 bytes, the cursor at 7 and a length of 5, 3 are left and the
    // message says that 2 more are needed.
    const size_t available = dataStream_.size() - decodingStreamLocation_;
    if (entry.length > available) {
        throw SRArchiveException(fmt::format("the data stream ends at byte {}, an object of class {} needs {} more",
            dataStream_.size(), classes_[entry.classIndex].name, entry.length - available));
    }
    const auto* start = reinterpret_cast<const char*>(dataStream_.data()) + decodingStreamLocation_;
    decodingStreamLocation_ += entry.length;
    return {start, entry.length};
}

Ref<Data> SRUnarchiver::decodeData() { return as<Data>(decodeObject()); }
Ref<String> SRUnarchiver::decodeString() { return as<String>(decodeObject()); }
Ref<Number> SRUnarchiver::decodeNumber() { return as<Number>(decodeObject()); }

std::optional<std::string_view> SRUnarchiver::decodeScalarText()
{
    // The short way: the view points into the archive and no String is made. Otherwise the text is
    // converted and kept in scalarText_, which gives the view something to point to until the next
    // such conversion overwrites it.
    if (const auto bytes = takeScalarBytes())
        return bytes;
    const Ref<Object> object = decodeObject();
    if (!object)
        return std::nullopt;
    scalarText_ = scalarText(*object)->utf8();
    return scalarText_;
}

int SRUnarchiver::decodeIntText()
{
    const auto text = decodeScalarText();
    if (!text)
        return 0;
    if (const auto value = archive_scalars::scanLongLong(*text))
        return archive_scalars::clampedToInt(*value);
    SRLog("Cannot scan integer value '%@'", String::withUTF8(*text));
    return 0;
}

// A char is the first character of its text (written as the one character of its code).
char SRUnarchiver::decodeChar() { return static_cast<char>(decodeUnsignedChar()); }

unsigned char SRUnarchiver::decodeUnsignedChar()
{
    // Code 65 is the text "A", taken from the bytes. Code 233 is two bytes in UTF-8, so
    // takeScalarBytes refuses it and the first character of the string, 0x00E9, gives 233.
    if (const auto bytes = takeScalarBytes())
        return bytes->empty() ? 0 : static_cast<unsigned char>(bytes->front());
    const Ref<Object> object = decodeObject();
    const Ref<String> text = object ? scalarText(*object) : nullptr;
    if (!text || text->length() == 0)
        return 0;
    return static_cast<unsigned char>(text->characterAtIndex(0));
}

bool SRUnarchiver::decodeBOOL()
{
    const Ref<Object> object = decodeObject();
    // The text must be YES in upper or lower case; nil, an empty string, "NO" and "1" all read as
    // false.
    return object && scalarText(*object)->caseInsensitiveCompare(*"YES"_s) == ComparisonResult::Same;
}

Range SRUnarchiver::decodeRange()
{
    const auto text = decodeScalarText();
    // The text "5#3" is location 5 and length 3. A missing text and one without # read as the
    // range not found, while a part that cannot be scanned counts as 0.
    const size_t separator = text ? text->find('#') : std::string_view::npos;
    if (separator == std::string_view::npos)
        return notFoundRange();
    // Read in 64 bits, so that the location of a range not found comes back as such.
    const long long location = archive_scalars::scanLongLong(text->substr(0, separator)).value_or(0);
    const long long length = archive_scalars::scanLongLong(text->substr(separator + 1)).value_or(0);
    return Range {locationFromSigned(location), static_cast<size_t>(length)};
}

// The value is read as an int first and then cast, so it wraps in the narrower and the unsigned
// types: "70000" reads as the short 4464 and "-1" as the largest unsigned.
short SRUnarchiver::decodeShort() { return static_cast<short>(decodeIntText()); }
unsigned short SRUnarchiver::decodeUnsignedShort() { return static_cast<unsigned short>(decodeIntText()); }
int SRUnarchiver::decodeInt() { return decodeIntText(); }
unsigned SRUnarchiver::decodeUnsignedInt() { return static_cast<unsigned>(decodeIntText()); }
long SRUnarchiver::decodeLong() { return decodeIntText(); }
unsigned long SRUnarchiver::decodeUnsignedLong()
{
    return static_cast<unsigned long>(static_cast<long>(decodeIntText()));
}

long long SRUnarchiver::decodeLongLong()
{
    const auto text = decodeScalarText();
    if (!text)
        return 0;
    if (const auto value = archive_scalars::scanLongLong(*text))
        return *value;
    SRLog("Cannot scan long long value '%@'", String::withUTF8(*text));
    return 0;
}

unsigned long long SRUnarchiver::decodeUnsignedLongLong()
{
    const auto text = decodeScalarText();
    if (!text)
        return 0;
    if (const auto value = archive_scalars::scanUnsignedLongLong(*text))
        return *value;
    SRLog("Cannot scan long long value '%@'", String::withUTF8(*text));
    return 0;
}

float SRUnarchiver::decodeFloat()
{
    const Ref<Object> object = decodeObject();
    if (!object)
        return 0;
    const std::string text = scalarText(*object)->utf8();
    if (const auto value = archive_scalars::scanFloat(text))
        return *value;
    SRLog("Cannot scan float value from object '%@'", object);
    return 0;
}

double SRUnarchiver::decodeDouble()
{
    const auto text = decodeScalarText();
    if (!text)
        return 0;
    if (const auto value = archive_scalars::scanDouble(*text))
        return *value;
    SRLog("Cannot scan double value '%@'", String::withUTF8(*text));
    return 0;
}

void SRUnarchiver::decodeValueOfObjCType(TypeCode type, void* address)
{
    switch (type) {
    case TypeCode::UnsignedChar:
        *static_cast<unsigned char*>(address) = decodeUnsignedChar();
        return;
    case TypeCode::Char:
        *static_cast<char*>(address) = decodeChar();
        return;
    // A bool in this form is a character whose code is zero or not, unlike decodeBOOL, which looks
    // for YES. The two are not interchangeable: the text "NO" would be true here.
    case TypeCode::Bool:
        *static_cast<bool*>(address) = decodeChar() != 0;
        return;
    case TypeCode::Short:
        *static_cast<short*>(address) = decodeShort();
        return;
    case TypeCode::UnsignedShort:
        *static_cast<unsigned short*>(address) = decodeUnsignedShort();
        return;
    case TypeCode::Int:
    case TypeCode::UnsignedInt:
    case TypeCode::LongLong:
    case TypeCode::UnsignedLongLong:
    case TypeCode::Float:
    case TypeCode::Double: {
        const int value = decodeIntText();
        std::memcpy(address, &value, sizeof value);
        return;
    }
    // Refused before anything is read, so both cursors stay where they are.
    case TypeCode::Void:
    case TypeCode::Object:
    case TypeCode::Selector:
        break;
    }
    throw InvalidArgumentException(
        fmt::format("a value of type code '{}' cannot be read from an archive as a scalar", static_cast<char>(type)));
}
