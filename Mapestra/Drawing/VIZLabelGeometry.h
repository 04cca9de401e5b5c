#pragma once

#include "Platform/Core/Geometry/Geometry.h"

#include <span>
#include <vector>

class BezierPath;
class Dictionary;
class String;

// Where the map lays road names: along the longest nearly straight run of a line, centred on it
// and turned with it. Coordinates are view pixels.

// The longest run of segments whose slopes differ by less than 15 % (segments of equal slope,
// horizontal ones included, always continue a run; of runs of equal length the first wins). Its
// end points are handed out left point first. Fewer than 2 points make one empty run at the zero
// point. With singlePrecisionPoints the points are taken as 32-bit floats first (node positions);
// the segments are measured in single precision either way.
void longestStraightRun(std::span<const Point> points, bool singlePrecisionPoints, Point& first, Point& second);

// The end points of the path's elements (close elements have none), as the run finder reads a path.
std::vector<Point> elementEndPoints(const BezierPath& path);

// The rectangle that a text laid from first to last (the left point first) covers, centred on
// the line: the zero rectangle without text, for a line running to the left (logged) or shorter
// than the text. Hands out where the text starts and its angle in degrees (90 for a vertical
// line).
Rect labelRectAlongLine(const String* text, Point first, Point last, Point& anchor, float& angle);

// Draws the text in the system font of size 11 from the point on, turned about it by the angle in
// degrees, with the point at half the height of the text's box.
void drawRotatedString(const String& text, Point point, float angle);

// The style of road names and mark captions, the system font of size 11, for the calling thread
// (fonts are per thread).
const Dictionary& systemFont11TextStyle();
