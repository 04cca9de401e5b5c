#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <cstddef>
#include <vector>

class Array;
class Object;
class String;

// Track records (objects answering "x", "y", "date", "vehicleId" and "userId") cut into the
// segments of one journey, and the GPX track segments of tracks and timber-pile routes.
//
// A segment starts at the first record and wherever a record lies more than 900 seconds after the
// one before it, or its vehicle or user (as integers, unset counting as 0) differs from the record
// that opened the segment.
namespace SRTrackSegments {

inline constexpr double largestGapSeconds = 900;

// What a track needs of one record, read once.
struct TrackPoint {
    float x = 0;
    float y = 0;
    bool hasPosition = false;
    bool hasDate = false;
    double secondsSince1970 = 0;
    long long vehicleId = 0;
    long long userId = 0;
};

TrackPoint trackPointOfRecord(Object& record);
bool startsSegment(const TrackPoint& opening, const TrackPoint& previous, const TrackPoint& record);
// The index ranges [begin, end) of the segments of the records in their order.
std::vector<std::pair<size_t, size_t>> segmentRanges(const std::vector<TrackPoint>& points);

// "trackData": one <trkseg> per segment, each record a <trkpt> of its "y" and "x" with its "date"
// in UTC ("2026-05-04T06:30:00Z"); a record without a position is left out, one without a date has
// no time. The empty text for no record.
Ref<String> gpxTrackData(const Array& records);
// "routeData": one <trkseg> per "arrivalPath" and per "departurePath" of each pile that has one,
// each point-list part whose texts are plain decimal numbers within ±90 (latitude) and ±180
// (longitude) a <trkpt> without time, written as stored; other parts are left out (logged). The
// empty text for no route.
Ref<String> gpxRouteData(const Array& piles);
// The segments' bodies joined as GPX track segments: "<trkseg>\n" body "</trkseg>\n" each; the
// empty text for none.
Ref<String> gpxSegments(const std::vector<std::string>& bodies);

} // namespace SRTrackSegments
