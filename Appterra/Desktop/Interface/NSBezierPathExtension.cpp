/*
 * Helpers around BezierPath that work through settings the path class reads while it computes: the
 * process-wide default flatness and the winding rule of a path. Each helper leaves the caller's
 * path and the default flatness as they were.
 */
#include "Appterra/Desktop/Interface/NSBezierPathExtension.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"

Ref<BezierPath> bezierPathByFlatteningPathWithExtendedFlatness(const BezierPath& path)
{
    const double flatness = BezierPath::defaultFlatness();
    // The guard is set up before the default changes, so the old value returns on every way out,
    // including an exception while flattening.
    ScopeGuard restore([flatness] { BezierPath::setDefaultFlatness(flatness); });
    BezierPath::setDefaultFlatness(flatness / 3);
    return path.bezierPathByFlatteningPath();
}

bool pathContainsPoint(const BezierPath& path, Point point, int mode)
{
    // The winding rule is a property of the path, so it is set on a copy; a mode other than 1
    // counts as nonzero.
    auto copy = make<BezierPath>(path);
    copy->setWindingRule(mode == 1 ? WindingRule::EvenOdd : WindingRule::NonZero);
    return copy->containsPoint(point);
}

bool drawOnAnImageAndSaveToPath(const String& path)
{
    auto image = Image::imageWithSize(Size {100, 100});
    image->lockFocus();
    {
        ScopeGuard unlock([&] { image->unlockFocus(); });
        Color::blackColor()->setFill();
        BezierPath::bezierPathWithOvalInRect(makeRect(10, 10, 80, 80))->fill();
        Color::redColor()->setFill();
        BezierPath::bezierPathWithOvalInRect(makeRect(20, 20, 60, 60))->fill();
    }
    Ref<Data> tiff = image->TIFFRepresentation();
    return tiff && tiff->writeToFile(path, true);
}
