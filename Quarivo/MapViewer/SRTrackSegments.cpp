/*
 * Turns track records and stored route texts into GPX track segments. For tracks, the records are
 * first read into plain points, the points are cut into index ranges, and each range becomes one
 * body of point lines. Because points and records share their indexes, the writer can go back to a
 * record for its exact coordinates. Routes skip the cutting: each stored text is split, checked
 * and written as one body. Both ways end in the same function, which wraps the bodies in segment
 * tags.
 */
#include "Quarivo/MapViewer/SRTrackSegments.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

namespace SRTrackSegments {

namespace {

// Null when the record has no value for the key or the value is no Number. The returned Ref takes
// hold of the number before the local one lets go of it.
Ref<Number> numberForKey(Object& record, const String& key)
{
    Ref<Object> value = record.valueForKey(key);
    return Ref<Number>(as<Number>(value.get()));
}

// The keys a track reads of each of its records, made once.
struct RecordKeys {
    Ref<String> x = "x"_s;
    Ref<String> y = "y"_s;
    Ref<String> date = "date"_s;
    Ref<String> vehicleId = "vehicleId"_s;
    Ref<String> userId = "userId"_s;
};

const RecordKeys& recordKeys()
{
    static const RecordKeys keys;
    return keys;
}

// A coordinate as GPX writes decimals: the shortest text, never with an exponent.
std::string decimalText(double value)
{
    std::string text = Number::numberWithDouble(value)->stringValue()->utf8();
    // GPX coordinates are XML decimals, which allow no exponent. A value whose text is 1e-05 is
    // therefore written again with nine places, as 0.000010000.
    if (text.find_first_of("eE") != std::string::npos) {
        char fixed[64];
        std::snprintf(fixed, sizeof fixed, "%.9f", value);
        text = fixed;
    }
    return text;
}

std::string utcText(double secondsSince1970)
{
    // Rounds down rather than toward zero, so times before 1970 fall into the right second: -0.5
    // becomes -1 and is written 1969-12-31T23:59:59Z, where a plain cast would give 0.
    const std::time_t seconds = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm fields {};
    gmtime_r(&seconds, &fields);
    char written[32];
    std::strftime(written, sizeof written, "%Y-%m-%dT%H:%M:%SZ", &fields);
    return written;
}

// A text of digits with at most one point inside and an optional leading minus, within ±limit.
bool isPlainDecimalWithin(const std::string& text, double limit)
{
    // The text goes into an XML attribute unchanged, so nothing but digits, one point and a
    // leading minus may pass. "-8.5" is accepted, while ".5", "8.", "+8" and "1e5" are refused.
    size_t at = text.starts_with('-') ? 1 : 0;
    size_t digits = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
        if (text[at] >= '0' && text[at] <= '9')
            ++digits;
        else if (text[at] == '.' && !point && digits > 0)
            point = true;
        else
            return false;
    }
    if (digits == 0 || text.ends_with('.'))
        return false;
    // The limit itself is allowed: with 90, "90" and "-90" pass and "90.5" does not.
    return std::fabs(std::stod(text)) <= limit;
}

// The <trkpt> lines of a stored route, its texts as they stand.
std::string routeSegmentBody(const String& route)
{
    std::string body;
    // Points are separated by "#" and hold the longitude before the latitude. "8.5,50.1#8.6,50.2"
    // gives two points, the first with lat 50.1 and lon 8.5.
    const Ref<Array> parts = route.componentsSeparatedByString(*"#"_s);
    for (const Ref<Object>& each : *parts) {
        const std::string part = static_cast<String*>(each.get())->utf8();
        const size_t comma = part.find(',');
        // A part without a comma, such as the empty one after a closing "#", is passed over
        // without a log line.
        if (comma == std::string::npos)
            continue;
        const std::string longitude = part.substr(0, comma);
        const std::string latitude = part.substr(comma + 1);
        if (!isPlainDecimalWithin(latitude, 90) || !isPlainDecimalWithin(longitude, 180)) {
            SRLog("A route point that is no position is left out of the GPX file: %@", String::withUTF8(part).get());
            continue;
        }
        body += "<trkpt lat=\"" + latitude + "\" lon=\"" + longitude + "\">\n</trkpt>\n";
    }
    return body;
}

} // namespace

TrackPoint trackPointOfRecord(Object& record)
{
    TrackPoint point;
    const RecordKeys& keys = recordKeys();
    Ref<Number> x = numberForKey(record, *keys.x);
    Ref<Number> y = numberForKey(record, *keys.y);
    // A position needs both coordinates; with one missing, x and y stay 0 and hasPosition stays
    // false.
    if (x && y) {
        point.x = x->floatValue();
        point.y = y->floatValue();
        point.hasPosition = true;
    }
    const Ref<Object> dateValue = record.valueForKey(*keys.date);
    if (auto* date = as<Date>(dateValue.get())) {
        point.hasDate = true;
        point.secondsSince1970 = date->timeIntervalSince1970();
    }
    if (Ref<Number> vehicle = numberForKey(record, *keys.vehicleId))
        point.vehicleId = vehicle->longLongValue();
    if (Ref<Number> user = numberForKey(record, *keys.userId))
        point.userId = user->longLongValue();
    return point;
}

bool startsSegment(const TrackPoint& opening, const TrackPoint& previous, const TrackPoint& record)
{
    if (record.vehicleId != opening.vehicleId || record.userId != opening.userId)
        return true;
    // The gap is measured from the previous record, but vehicle and user are compared with the
    // opening one. A gap of exactly 900 seconds continues the segment. A missing date on either
    // side, or a time running backwards, does not cut.
    return previous.hasDate && record.hasDate && record.secondsSince1970 - previous.secondsSince1970 > largestGapSeconds;
}

std::vector<std::pair<size_t, size_t>> segmentRanges(const std::vector<TrackPoint>& points)
{
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t begin = 0;
    // The loop goes one step past the last index to close the final range, and the size test comes
    // first because points[at] does not exist there. Five points with a cut before index 3 give
    // (0, 3) and (3, 5); no points give no range.
    for (size_t at = 1; at <= points.size(); ++at)
        if (at == points.size() || startsSegment(points[begin], points[at - 1], points[at])) {
            ranges.emplace_back(begin, at);
            begin = at;
        }
    return ranges;
}

Ref<String> gpxTrackData(const Array& records)
{
    std::vector<TrackPoint> points;
    points.reserve(records.count());
    for (const Ref<Object>& each : records)
        points.push_back(trackPointOfRecord(*each));
    std::vector<std::string> bodies;
    for (const auto& [begin, end] : segmentRanges(points)) {
        std::string body;
        for (size_t at = begin; at < end; ++at) {
            const TrackPoint& point = points[at];
            if (!point.hasPosition)
                continue;
            // The coordinates are read again from the record because TrackPoint keeps them as
            // floats, which hold only about seven digits. hasPosition tells that both numbers were
            // there.
            Ref<Object> record = records.objectAtIndex(at);
            body += "<trkpt lat=\"" + decimalText(numberForKey(*record, *recordKeys().y)->doubleValue()) + "\" lon=\""
                + decimalText(numberForKey(*record, *recordKeys().x)->doubleValue()) + "\">\n";
            if (point.hasDate)
                body += "<time>" + utcText(point.secondsSince1970) + "</time>\n";
            body += "</trkpt>\n";
        }
        // A segment whose records all lack a position still adds its empty body, so it appears as
        // an empty pair of tags.
        bodies.push_back(std::move(body));
    }
    return gpxSegments(bodies);
}

Ref<String> gpxRouteData(const Array& piles)
{
    std::vector<std::string> bodies;
    for (const Ref<Object>& pile : piles)
        for (const char* key : {"arrivalPath", "departurePath"})
            if (auto* route = as<String>(nilForNull(pile->valueForKey(*String::withUTF8(key))).get()))
                bodies.push_back(routeSegmentBody(*route));
    return gpxSegments(bodies);
}

Ref<String> gpxSegments(const std::vector<std::string>& bodies)
{
    std::string joined;
    // Bodies are inserted as they stand, without escaping, so callers must pass finished XML lines
    // that end in a newline.
    for (const std::string& body : bodies)
        joined += "<trkseg>\n" + body + "</trkseg>\n";
    return String::withUTF8(joined);
}

} // namespace SRTrackSegments
