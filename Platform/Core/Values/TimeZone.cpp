/*
 * Hands out shared time zones and answers their offsets and short names, either from a fixed
 * number of seconds or from an ICU calendar. A lookup by name tries the "GMT+0100" form, then the
 * zone table, then ICU, and a new zone enters the table, which keeps it for good. The default zone
 * is a bare atomic pointer that relies on this lifetime. The table's mutex guards the creation of
 * zones, while each zone's own mutex guards its calendar and its remembered offsets.
 */
#include "Platform/Core/Values/TimeZone.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <limits>
#include <optional>
#include <unicode/ucal.h>
#include <unordered_map>

namespace {

// ICU refuses instants beyond about ±5.8 million years.
constexpr double MillisecondLimit = 1.8e17;

double icuMilliseconds(double seconds)
{
    // NaN would pass through clamp unchanged, so it is mapped to 1970 here.
    if (std::isnan(seconds))
        return 0;
    // Flooring rounds towards the past on both sides of 1970: -0.0005 seconds becomes -1
    // millisecond, not 0. Infinities end at the limits.
    return std::clamp(std::floor(seconds * 1000), -MillisecondLimit, MillisecondLimit);
}

UCalendar* calendarOf(void* calendar) { return static_cast<UCalendar*>(calendar); }

std::string fixedOffsetName(int seconds)
{
    if (seconds == 0)
        return "GMT";
    // The sign is written separately, so the divisions work on a positive number: -19800 gives 5
    // hours and 30 minutes, hence "GMT-0530".
    int magnitude = std::abs(seconds);
    std::string name = fmt::format("GMT{}{:02d}{:02d}", seconds < 0 ? '-' : '+', magnitude / 3600, magnitude / 60 % 60);
    // Seconds appear only when the offset is no whole minute: 3661 gives "GMT+010101". Two
    // different offsets thus never share a name in the table.
    if (magnitude % 60 != 0)
        name += fmt::format("{:02d}", magnitude % 60);
    return name;
}

// The offset of a name in the form fixedOffsetName makes ("GMT+0100", "GMT-0530").
std::optional<int> fixedOffsetOfName(std::string_view name)
{
    // The size is tested first, so every index used below lies inside the name.
    if (name.size() != 8 || name.substr(0, 3) != "GMT" || (name[3] != '+' && name[3] != '-'))
        return std::nullopt;
    if (!std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int hours = (name[4] - '0') * 10 + (name[5] - '0');
    int minutes = (name[6] - '0') * 10 + (name[7] - '0');
    // Digits out of range make this no offset name; timeZoneWithName then looks it up like any
    // other name.
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    int seconds = (hours * 60 + minutes) * 60;
    // "GMT-0530" gives (5 * 60 + 30) * 60 = 19800, returned as -19800.
    return name[3] == '-' ? -seconds : seconds;
}

// Zones are shared by name; the table lives as long as the process.
struct ZoneTable {
    // Held for both lookup and insertion, so two threads cannot make two zones for one name.
    std::mutex mutex;
    std::unordered_map<std::string, Ref<TimeZone>> zones;
};

ZoneTable& zoneTable()
{
    // Allocated once and not deleted, so zones stay usable even while static objects are destroyed
    // at exit.
    static auto* table = new ZoneTable;
    return *table;
}

// Read without a lock by every new date (a fetch makes thousands): every zone lives as long as
// the never-freed zone table, so the zone read can always be retained or held by plain pointer.
// Nil until a zone is set or asked for.
constinit std::atomic<TimeZone*> defaultZone {nullptr};

// "Europe/Berlin" from "/usr/share/zoneinfo/Europe/Berlin"; empty when the path is no zone file.
std::string zoneNameOfPath(std::string_view path)
{
    constexpr std::string_view Folder = "zoneinfo/";
    // The folder is looked for anywhere in the path, so the database may be installed under
    // another prefix.
    size_t position = path.find(Folder);
    return position == std::string_view::npos ? std::string() : std::string(path.substr(position + Folder.size()));
}

std::string localZoneName()
{
    if (const char* variable = std::getenv("TZ"); variable && *variable) {
        std::string_view value = variable;
        // TZ may start with a colon: ":Europe/Berlin" is read as "Europe/Berlin".
        if (value.front() == ':')
            value.remove_prefix(1);
        // Anything but an absolute path is taken as a name unchecked. An absolute path is used
        // only if it leads into the zone database; otherwise the system files below decide.
        if (!value.empty() && value.front() != '/')
            return std::string(value);
        if (std::string name = zoneNameOfPath(value); !name.empty())
            return name;
    }
    std::error_code error;
    // With the error code argument, a missing file or one that is no symbolic link leads on to the
    // next source instead of throwing.
    auto target = std::filesystem::read_symlink("/etc/localtime", error);
    if (!error) {
        if (std::string name = zoneNameOfPath(target.string()); !name.empty())
            return name;
    }
    std::ifstream file("/etc/timezone");
    std::string line;
    if (std::getline(file, line) && !line.empty())
        return line;
    return "UTC";
}

std::u16string icuZoneID(std::string_view name)
{
    // Widening byte by byte is right only for ASCII, which timeZoneWithName makes sure of before
    // calling.
    return std::u16string(name.begin(), name.end());
}

} // namespace

DEFINE_CLASS(TimeZone, Object);

TimeZone::TimeZone(std::string name, int fixedSecondsFromGMT)
    : name_(std::move(name))
    , fixedSecondsFromGMT_(fixedSecondsFromGMT)
{
}

TimeZone::TimeZone(std::string name, void* calendar)
    : name_(std::move(name))
    , calendar_(calendar)
{
}

TimeZone::~TimeZone()
{
    // Fixed offsets have no calendar to close.
    if (calendar_)
        ucal_close(calendarOf(calendar_));
}

Ref<TimeZone> TimeZone::timeZoneWithName(const String& name)
{
    std::string utf8 = name.utf8();
    // Only printable ASCII without spaces goes on, as icuZoneID needs.
    if (utf8.empty() || !std::all_of(utf8.begin(), utf8.end(), [](char c) { return c > ' ' && c < 127; }))
        return nullptr;
    // This must come before the lock, because timeZoneForSecondsFromGMT takes the same mutex,
    // which is not recursive. "GMT+0000" ends up as the zone named "GMT".
    if (auto offset = fixedOffsetOfName(utf8))
        return timeZoneForSecondsFromGMT(*offset);

    auto& table = zoneTable();
    std::lock_guard lock(table.mutex);
    if (auto found = table.zones.find(utf8); found != table.zones.end())
        return found->second;

    std::u16string id = icuZoneID(utf8);
    UErrorCode status = U_ZERO_ERROR;
    UChar canonical[128];
    UBool isSystemZone = false;
    // Only the status matters here: ICU fails for an unknown name, whereas ucal_open would quietly
    // give a calendar on GMT. The canonical name is not used, so an alias becomes a zone under its
    // own name.
    ucal_getCanonicalTimeZoneID(id.data(), static_cast<int32_t>(id.size()), canonical, 128, &isSystemZone, &status);
    if (U_FAILURE(status))
        return nullptr;
    UCalendar* calendar = ucal_open(id.data(), static_cast<int32_t>(id.size()), "en_US_POSIX", UCAL_GREGORIAN, &status);
    if (U_FAILURE(status))
        return nullptr;
    // The zone takes over the calendar and closes it in its destructor.
    Ref<TimeZone> zone = adopt(new TimeZone(utf8, static_cast<void*>(calendar)));
    table.zones.emplace(utf8, zone);
    return zone;
}

Ref<TimeZone> TimeZone::timeZoneForSecondsFromGMT(int seconds)
{
    std::string name = fixedOffsetName(seconds);
    auto& table = zoneTable();
    std::lock_guard lock(table.mutex);
    // Indexing inserts an empty entry for a new name. It is filled before the lock is released, so
    // other threads do not see it empty.
    auto& zone = table.zones[name];
    if (!zone)
        zone = adopt(new TimeZone(name, seconds));
    return zone;
}

Ref<TimeZone> TimeZone::localTimeZone()
{
    // A local name that timeZoneWithName turns down falls back to UTC.
    if (auto zone = timeZoneWithName(*String::withUTF8(localZoneName())))
        return zone;
    return timeZoneWithName(*"UTC"_s);
}

Ref<TimeZone> TimeZone::defaultTimeZone() { return Ref<TimeZone>(&defaultTimeZoneInstance()); }

TimeZone& TimeZone::defaultTimeZoneInstance()
{
    // Acquire pairs with the release in setDefaultTimeZone, so a thread that sees the pointer also
    // sees the finished zone.
    TimeZone* zone = defaultZone.load(std::memory_order_acquire);
    if (!zone) {
        // A zone set meanwhile wins over the local zone.
        const Ref<TimeZone> local = localTimeZone();
        TimeZone* found = nullptr;
        // The exchange succeeds only while the default is still nil; otherwise it writes the zone
        // now set into found. The local reference may then go, as the table holds its own.
        zone = defaultZone.compare_exchange_strong(found, local.get(), std::memory_order_acq_rel) ? local.get() : found;
    }
    return *zone;
}

// No reference is taken, since the table keeps the zone alive. After nil is stored, the next call
// of defaultTimeZoneInstance works out the local zone anew.
void TimeZone::setDefaultTimeZone(TimeZone* timeZone) { defaultZone.store(timeZone, std::memory_order_release); }

Ref<String> TimeZone::name() const { return String::withUTF8(name_); }

int TimeZone::secondsFromGMT() const
{
    auto now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch());
    return secondsFromGMTForDate(now.count());
}

int TimeZone::secondsFromGMTForDate(double secondsSince1970) const
{
    if (!calendar_)
        return fixedSecondsFromGMT_;
    const double milliseconds = icuMilliseconds(secondsSince1970);
    std::lock_guard lock(mutex_);
    // Spans include their start but not their end. Unused entries run from 0 to 0 and so match no
    // moment.
    for (const OffsetSpan& span : offsetSpans_)
        if (span.from <= milliseconds && milliseconds < span.to)
            return span.seconds;
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = calendarOf(calendar_);
    ucal_setMillis(calendar, milliseconds, &status);
    int32_t zoneOffset = ucal_get(calendar, UCAL_ZONE_OFFSET, &status);
    int32_t daylightOffset = ucal_get(calendar, UCAL_DST_OFFSET, &status);
    // A failure answers 0 and remembers nothing, so the next call asks ICU again.
    if (U_FAILURE(status))
        return 0;
    // ICU gives milliseconds: Berlin in summer has 3600000 + 3600000, which makes 7200 seconds.
    const int seconds = (zoneOffset + daylightOffset) / 1000;
    // The offset holds from the last switch at or before the moment up to the next one.
    constexpr double always = std::numeric_limits<double>::infinity();
    // A zone without a switch in one direction keeps infinity there, so its span stays open on
    // that side.
    UDate previous = -always;
    UDate next = always;
    // Both searches start from the moment the calendar was set to above, so nothing may move the
    // calendar in between.
    if (!ucal_getTimeZoneTransitionDate(calendar, UCAL_TZ_TRANSITION_PREVIOUS_INCLUSIVE, &previous, &status))
        previous = -always;
    if (!ucal_getTimeZoneTransitionDate(calendar, UCAL_TZ_TRANSITION_NEXT, &next, &status))
        next = always;
    if (U_SUCCESS(status) && previous <= milliseconds && milliseconds < next) {
        // The entries are overwritten in turn, 0 to 3 and then 0 again, so the oldest answer goes
        // first.
        offsetSpans_[nextOffsetSpan_] = {previous, next, seconds};
        nextOffsetSpan_ = (nextOffsetSpan_ + 1) % offsetSpanCount;
    }
    return seconds;
}

int TimeZone::secondsFromGMTForLocalTime(double localSecondsSince1970) const
{
    if (!calendar_)
        return fixedSecondsFromGMT_;
    // The remembered spans are not consulted here: they are bounded by instants, while this
    // argument is a wall-clock time.
    std::lock_guard lock(mutex_);
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = calendarOf(calendar_);
    ucal_setMillis(calendar, icuMilliseconds(localSecondsSince1970), &status);
    int32_t rawOffset = 0;
    int32_t daylightOffset = 0;
    // The first option covers skipped times, the second repeated ones. In Berlin a skipped 02:30
    // takes 3600 and a repeated 02:30 takes 7200, the offset in force before the switch in both
    // cases.
    ucal_getTimeZoneOffsetFromLocal(calendar, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, &rawOffset, &daylightOffset, &status);
    return U_SUCCESS(status) ? (rawOffset + daylightOffset) / 1000 : 0;
}

Ref<String> TimeZone::abbreviation() const
{
    auto now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch());
    return abbreviationForDate(now.count());
}

// ICU's American English names are "GMT+1" for most zones outside America; British English knows
// the European ones ("CET"), so it is asked when the first answer is such an offset.
Ref<String> TimeZone::abbreviationForDate(double secondsSince1970) const
{
    if (!calendar_)
        return name();
    std::lock_guard lock(mutex_);
    UErrorCode status = U_ZERO_ERROR;
    UCalendar* calendar = calendarOf(calendar_);
    ucal_setMillis(calendar, icuMilliseconds(secondsSince1970), &status);
    // Whether the standard or the daylight name is wanted depends on the moment the calendar was
    // just set to.
    UCalendarDisplayNameType type = ucal_inDaylightTime(calendar, &status) ? UCAL_SHORT_DST : UCAL_SHORT_STANDARD;
    std::u16string firstAnswer;
    for (const char* locale : {"en_US", "en_GB"}) {
        UChar buffer[64];
        // ICU calls do nothing when handed a failed status, so it is reset for each locale.
        status = U_ZERO_ERROR;
        int32_t length = ucal_getTimeZoneDisplayName(calendar, type, locale, buffer, 64, &status);
        if (U_FAILURE(status))
            continue;
        // A name that fills the buffer exactly has no terminating zero, so the returned length is
        // used.
        std::u16string answer(buffer, static_cast<size_t>(std::min(length, 64)));
        // The size test lets a bare "GMT" pass as a real name; only something like "GMT+1" counts
        // as an offset.
        bool isOffset = answer.size() > 3 && answer.compare(0, 3, u"GMT") == 0;
        if (!isOffset)
            return String::withCharacters(answer);
        if (firstAnswer.empty())
            firstAnswer = answer;
    }
    // When both locales give offsets, the American one is returned. The zone's own name is left
    // for when neither gave an answer.
    return firstAnswer.empty() ? name() : String::withCharacters(firstAnswer);
}

bool TimeZone::isEqual(const Object* other) const
{
    // Zones are equal when their names are, even if two names stand for the same rules. Nil or an
    // object of another class gives a null pointer and so false.
    auto* zone = dynamic_cast<const TimeZone*>(other);
    return zone && zone->name_ == name_;
}

// Uses the same field as isEqual, so equal zones have equal hashes.
size_t TimeZone::hash() const { return std::hash<std::string>()(name_); }

Ref<String> TimeZone::description() const { return name(); }
