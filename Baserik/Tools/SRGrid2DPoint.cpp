/*
 * Turns unit coordinates into integer tenths on the way in, then shifts, compares, hashes, prints
 * and archives those integers. Equality therefore needs no tolerance, and equal points have equal
 * hashes.
 */
#include "Baserik/Tools/SRGrid2DPoint.h"

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <cmath>
#include <cstdlib>
#include <string>

DEFINE_CLASS(SRGrid2DPoint, Object, c.archivable(););

namespace {

// 1.25 units become 12.5 and round to 13; -1.25 gives -13.
int32_t tenthsOf(double units) { return int32_t(std::lround(units * 10)); }

int32_t singlePrecisionTenthsOf(float units) { return int32_t(std::lroundf(units * 10.0f)); }

} // namespace

Ref<SRGrid2DPoint> SRGrid2DPoint::gridPointWithX(int32_t x, int32_t y) { return make<SRGrid2DPoint>(x, y); }

Ref<SRGrid2DPoint> SRGrid2DPoint::gridPointWithPoint(Point point) { return make<SRGrid2DPoint>(point); }

Ref<SRGrid2DPoint> SRGrid2DPoint::gridPointWithGridPoint(const SRGrid2DPoint& gridPoint)
{
    return make<SRGrid2DPoint>(gridPoint);
}

Ref<SRGrid2DPoint> SRGrid2DPoint::autoreleasedCopy() const { return make<SRGrid2DPoint>(*this); }

Ref<Object> SRGrid2DPoint::copy() const { return autoreleasedCopy(); }

void SRGrid2DPoint::setPoint(Point point)
{
    x_ = tenthsOf(point.x);
    y_ = tenthsOf(point.y);
}

void SRGrid2DPoint::shiftX(float offsetX, float offsetY)
{
    // The offset is rounded before it is added, so a shift of 0.04 units is 0 tenths and repeating
    // it does not move the point.
    x_ += singlePrecisionTenthsOf(offsetX);
    y_ += singlePrecisionTenthsOf(offsetY);
}

void SRGrid2DPoint::shiftIntX(int32_t offsetX, int32_t offsetY)
{
    x_ += offsetX;
    y_ += offsetY;
}

bool SRGrid2DPoint::isEqual(const Object* other) const
{
    if (other == this)
        return true;
    // A null or an object of another class fails the cast and counts as unequal.
    auto* point = dynamic_cast<const SRGrid2DPoint*>(other);
    return point && point->x_ == x_ && point->y_ == y_;
}

size_t SRGrid2DPoint::hash() const
{
    // x fills the upper 32 bits and y the lower. Going through uint32_t stops a negative y from
    // extending its sign over x: (1, -1) packs to 0x00000001FFFFFFFF.
    return std::hash<uint64_t>()((uint64_t(uint32_t(x_)) << 32) | uint32_t(y_));
}

Ref<String> SRGrid2DPoint::stringForIntValue(int32_t tenths)
{
    // Widened first, because the absolute value of the lowest int32_t does not fit in 32 bits.
    std::string digits = std::to_string(std::llabs(static_cast<long long>(tenths)));
    // A single digit needs a zero for the whole part: 5 becomes "05", then "0.5".
    if (digits.size() == 1)
        digits.insert(0, "0");
    digits.insert(digits.size() - 1, ".");
    return String::withUTF8(tenths < 0 ? "-" + digits : digits);
}

Ref<String> SRGrid2DPoint::description() const
{
    return String::format("%@ (%@, %@)", Object::description(), stringForIntValue(x_), stringForIntValue(y_));
}

void SRGrid2DPoint::encodeWithArchiver(SRArchiver& archiver) const
{
    archiver.encodeInt(x_);
    archiver.encodeInt(y_);
}

void SRGrid2DPoint::initWithArchiver(SRUnarchiver& unarchiver)
{
    // Must read in the order encodeWithArchiver writes, or the coordinates change places.
    x_ = unarchiver.decodeInt();
    y_ = unarchiver.decodeInt();
}
