#pragma once

// Finer flattening, point tests under a chosen fill rule and a sample drawing for bezier paths.

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

class BezierPath;
class String;

// A flattened copy made with a third of the default flatness; the default stays as it was.
Ref<BezierPath> bezierPathByFlatteningPathWithExtendedFlatness(const BezierPath& path);
// Whether the point lies in the path under the fill rule: 0 nonzero winding, 1 even-odd.
bool pathContainsPoint(const BezierPath& path, Point point, int mode);
// Draws a black oval in (10, 10, 80, 80) and a red one in (20, 20, 60, 60) on a 100 by 100 image
// and writes its TIFF data to the path; NO when it cannot be written.
bool drawOnAnImageAndSaveToPath(const String& path);
