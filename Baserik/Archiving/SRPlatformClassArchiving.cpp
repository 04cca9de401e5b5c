/*
 * Turns platform objects into archive content and back through matched pairs of functions: the
 * reader takes items in exactly the order its writer put them out, so both sides have to change
 * together. On writing, archiveClassName chooses the name and encodeContent the items, both by
 * testing the object's type; on reading, decodeContent chooses by that name. Classes of higher
 * layers come last in all three, through one shared list that registerOutsideClass replaces as a
 * whole while other threads may be reading it.
 */
#include "Baserik/Archiving/SRPlatformClassArchiving.h"

#include "Baserik/Archiving/ExceptionObject.h"
#include "Baserik/Archiving/SRArchiveException.h"
#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/TimeZone.h"
#include "Platform/Core/Values/Value.h"

#include <fmt/format.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace platform_archiving {

namespace {

    // The compiled zone-information file of a zone of the time zone database, as other processes
    // expect it beside the zone's name; empty for fixed offsets and zones without a file here.
    Ref<Data> zoneInformation(const TimeZone& zone)
    {
        const std::string name = zone.name()->utf8();
        // The name becomes part of a file path, so an absolute name or one with ".." must not lead
        // out of the zone directory; "Europe/Paris" reads /usr/share/zoneinfo/Europe/Paris.
        if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos)
            return Data::data();
        Ref<Data> data = Data::withContentsOfFile(*String::withUTF8("/usr/share/zoneinfo/" + name));
        return data ? data : Data::data();
    }

    void encodeArray(const Array& array, SRArchiver& archiver)
    {
        // The count goes first because nothing marks the end of the elements. An element that
        // cannot be archived still takes up one reference, so the count stays right.
        archiver.encodeInt(static_cast<int>(array.count()));
        for (const Ref<Object>& element : array)
            archiver.encodeObject(element);
    }

    void encodeDictionary(const Dictionary& dictionary, SRArchiver& archiver)
    {
        // This counts pairs, not references: two entries write 2 and then key, value, key, value.
        archiver.encodeInt(static_cast<int>(dictionary.count()));
        for (const auto& [key, value] : dictionary) {
            archiver.encodeObject(key);
            archiver.encodeObject(value);
        }
    }

    // Writes calendar fields and the zone instead of an instant; fractions of a second are not
    // written.
    void encodeDate(const Date& date, SRArchiver& archiver)
    {
        archiver.encodeInt(date.yearOfCommonEra());
        archiver.encodeInt(date.monthOfYear());
        archiver.encodeInt(date.dayOfMonth());
        archiver.encodeInt(date.hourOfDay());
        archiver.encodeInt(date.minuteOfHour());
        archiver.encodeInt(date.secondOfMinute());
        archiver.encodeObject(date.timeZone());
    }

    Ref<Object> decodeArray(SRUnarchiver& unarchiver, const std::function<void(const Ref<Object>&)>& remember)
    {
        auto array = MutableArray::array();
        remember(array);
        const int count = unarchiver.decodeInt();
        // A count of zero or less reads nothing and leaves the array empty.
        for (int index = 0; index < count; ++index)
            array->addObject(unarchiver.decodeObject().get());
        return array;
    }

    Ref<Object> decodeDictionary(SRUnarchiver& unarchiver, const std::function<void(const Ref<Object>&)>& remember)
    {
        auto dictionary = MutableDictionary::dictionary();
        remember(dictionary);
        const int count = unarchiver.decodeInt();
        for (int index = 0; index < count; ++index) {
            const Ref<Object> key = unarchiver.decodeObject();
            const Ref<Object> value = unarchiver.decodeObject();
            // A missing key stops the whole read, since the key is dereferenced below, while a
            // missing value is passed on as a null pointer. The index starts at 0, so the second
            // entry is reported as key 1.
            if (!key)
                throw InvalidArgumentException(fmt::format("key {} of an archived dictionary is missing", index));
            dictionary->setObjectForKey(value.get(), *key);
        }
        return dictionary;
    }

    Ref<Object> decodeDate(SRUnarchiver& unarchiver)
    {
        // Each field is read in a statement of its own because C++ leaves the evaluation order of
        // call arguments open; decoding inside the call below could swap year and month.
        const int year = unarchiver.decodeInt();
        const int month = unarchiver.decodeInt();
        const int day = unarchiver.decodeInt();
        const int hour = unarchiver.decodeInt();
        const int minute = unarchiver.decodeInt();
        const int second = unarchiver.decodeInt();
        const Ref<TimeZone> zone = as<TimeZone>(unarchiver.decodeObject());
        return Date::dateWithYear(year, month, day, hour, minute, second, zone.get());
    }

    // The zone is found by its name; the zone information beside it is for other readers.
    Ref<Object> decodeTimeZone(SRUnarchiver& unarchiver)
    {
        const Ref<String> name = unarchiver.decodeString();
        // The result is dropped, but the call is needed: it moves the reader past the zone
        // information, which the next decoder would otherwise take for its own item.
        unarchiver.decodeData();
        Ref<TimeZone> zone = name ? TimeZone::timeZoneWithName(*name) : nullptr;
        // A missing or unknown name gives the default zone of the reading process instead of null.
        return zone ? zone : TimeZone::defaultTimeZone();
    }

    // The type text, then the raw bytes. A type this process cannot hold reads as nil.
    Ref<Object> decodeValue(SRUnarchiver& unarchiver)
    {
        const Ref<String> type = unarchiver.decodeString();
        const Ref<Data> bytes = unarchiver.decodeData();
        const std::string typeText = type ? type->utf8() : std::string();
        const size_t size = Value::sizeOfObjCType(typeText);
        // Both items have been consumed by now, so returning null here leaves the reader at the
        // next item and the rest of the archive can still be read.
        if (size == 0) {
            SRLog("implement upport for %s in %@", typeText.c_str(), "NSValue"_s);
            return nullptr;
        }
        const size_t length = bytes ? bytes->length() : 0;
        // The length must match exactly, as the bytes are taken over as the value itself: a type
        // of 4 bytes with 3 in the archive raises, and missing data counts as 0 bytes.
        if (length != size)
            throw SRArchiveException(fmt::format("a value of type {} needs {} bytes, the archive holds {}", typeText, size, length));
        return Value::valueWithBytes(bytes->span(), typeText);
    }

    Ref<Object> decodeNotification(SRUnarchiver& unarchiver)
    {
        Ref<String> name = unarchiver.decodeString();
        Ref<Object> object = unarchiver.decodeObject();
        // An archived object that is not a dictionary is dropped here and leaves the user info
        // null.
        Ref<Dictionary> userInfo = as<Dictionary>(unarchiver.decodeObject());
        return make<Notification>(std::move(name), std::move(object), std::move(userInfo));
    }

    Ref<Object> decodeException(SRUnarchiver& unarchiver)
    {
        const Ref<String> name = unarchiver.decodeString();
        const Ref<String> reason = unarchiver.decodeString();
        Ref<Object> userInfo = unarchiver.decodeObject();
        // The exception holds its name and reason as plain strings, so missing ones come back
        // empty; the user info may stay null.
        return make<ExceptionObject>(Exception(
            name ? name->utf8() : std::string(), reason ? reason->utf8() : std::string(), std::move(userInfo)));
    }

    // Registered once and never removed: readers take the list without a lock, so a replaced list
    // stays allocated.
    using OutsideCoders = std::vector<OutsideClassCoder>;
    // Null until the first registration. A published list is never changed, so a reader that loads
    // the pointer with acquire sees a complete list.
    std::atomic<const OutsideCoders*> outsideCoders {nullptr};

    // The first match in order of registration wins, so a coder for a subclass has to be
    // registered before one for its superclass. The returned pointer stays valid because lists are
    // not freed.
    const OutsideClassCoder* outsideCoderFor(const Object& object)
    {
        if (const OutsideCoders* coders = outsideCoders.load(std::memory_order_acquire))
            for (const OutsideClassCoder& coder : *coders)
                if (object.isKindOf(*coder.objectClass))
                    return &coder;
        return nullptr;
    }

    const OutsideClassCoder* outsideCoderNamed(std::string_view name)
    {
        if (const OutsideCoders* coders = outsideCoders.load(std::memory_order_acquire))
            for (const OutsideClassCoder& coder : *coders)
                if (name == coder.archiveClassName)
                    return &coder;
        return nullptr;
    }

} // namespace

// The coder keeps only a pointer to its name, so that text must live as long as the process.
void registerOutsideClass(OutsideClassCoder coder)
{
    static std::mutex registering;
    // The lock is for writers only. It covers the look-up as well as the store; otherwise two
    // threads could add the same name twice, or copy the same old list and lose one of the two
    // coders.
    std::lock_guard lock(registering);
    if (outsideCoderNamed(coder.archiveClassName))
        return;
    const OutsideCoders* old = outsideCoders.load(std::memory_order_acquire);
    auto* extended = new OutsideCoders(old ? *old : OutsideCoders {});
    extended->push_back(std::move(coder));
    // Stored only once the copy is complete: a reader still going through a list of two coders
    // finishes there, and later ones load the list of three.
    outsideCoders.store(extended, std::memory_order_release);
}

// The first matching test decides, so order matters wherever one class derives from another.
// encodeContent must find the same kind for an object, or its content would not fit its name.
const char* archiveClassName(const Object& object)
{
    if (as<const String>(&object))
        return "NSString";
    if (as<const Data>(&object))
        return "NSData";
    if (as<const Number>(&object))
        return "NSNumber";
    // The null value is a single shared instance, so comparing addresses is enough.
    if (&object == Null::null())
        return "NSNull";
    if (as<const Array>(&object))
        return "NSArray";
    if (as<const Dictionary>(&object))
        return "NSDictionary";
    if (as<const Date>(&object))
        return "NSCalendarDate";
    if (as<const TimeZone>(&object))
        return "NSTimeZone";
    if (as<const Notification>(&object))
        return "NSNotification";
    if (as<const ExceptionObject>(&object))
        return "NSException";
    if (as<const Value>(&object))
        return "NSValue";
    const OutsideClassCoder* outside = outsideCoderFor(object);
    return outside ? outside->archiveClassName : nullptr;
}

// The null value has no branch here and, unless an outside coder covers it, writes nothing, just
// as decodeContent reads nothing for it.
void encodeContent(const Object& object, SRArchiver& archiver)
{
    if (auto* array = as<const Array>(&object))
        return encodeArray(*array, archiver);
    if (auto* dictionary = as<const Dictionary>(&object))
        return encodeDictionary(*dictionary, archiver);
    if (auto* date = as<const Date>(&object))
        return encodeDate(*date, archiver);
    if (auto* zone = as<const TimeZone>(&object)) {
        archiver.encodeObject(zone->name());
        archiver.encodeObject(zoneInformation(*zone));
        return;
    }
    if (auto* notification = as<const Notification>(&object)) {
        archiver.encodeObject(notification->name());
        archiver.encodeObject(notification->object());
        archiver.encodeObject(notification->userInfo());
        return;
    }
    if (auto* exception = as<const ExceptionObject>(&object)) {
        archiver.encodeObject(exception->name());
        archiver.encodeObject(exception->reason());
        archiver.encodeObject(exception->userInfo());
        return;
    }
    if (auto* value = as<const Value>(&object)) {
        // The type text goes first because decodeValue needs it to work out how many bytes to
        // expect. Both objects are temporaries, which the archiver keeps alive once written.
        archiver.encodeObject(String::withUTF8(value->objCType()));
        archiver.encodeObject(Data::withBytes(value->bytes()));
        return;
    }
    if (const OutsideClassCoder* outside = outsideCoderFor(object))
        outside->encode(object, archiver);
}

// An empty optional means an unknown name, whereas an optional holding a null reference means the
// name was known and its content was read without yielding an object, as decodeValue does for a
// type it cannot hold.
std::optional<Ref<Object>> decodeContent(std::string_view archiveClassName, SRUnarchiver& unarchiver,
    const std::function<void(const Ref<Object>&)>& remember)
{
    if (archiveClassName == "NSNull")
        return Ref<Object>(Null::null());
    if (archiveClassName == "NSArray")
        return decodeArray(unarchiver, remember);
    if (archiveClassName == "NSDictionary")
        return decodeDictionary(unarchiver, remember);
    if (archiveClassName == "NSCalendarDate")
        return decodeDate(unarchiver);
    if (archiveClassName == "NSTimeZone")
        return decodeTimeZone(unarchiver);
    if (archiveClassName == "NSNotification")
        return decodeNotification(unarchiver);
    if (archiveClassName == "NSException")
        return decodeException(unarchiver);
    if (archiveClassName == "NSValue")
        return decodeValue(unarchiver);
    // Reached only after the built-in names, so an outside coder registered under one of those is
    // not used for reading.
    if (const OutsideClassCoder* outside = outsideCoderNamed(archiveClassName))
        return outside->decode(unarchiver);
    return std::nullopt;
}

} // namespace platform_archiving
