#pragma once

#include "Baserik/Archiving/SRArchivingProtocol.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

// A point on a grid of tenths of a unit, for exact positions in the design editors. The
// coordinates are kept as integer tenths; the unit values are the tenths divided by 10. Points
// given in units are rounded to tenths, halves away from zero. Archived as two integers, x then y.
class SRGrid2DPoint : public Object, public SRArchivingProtocol {
    OBJECT_CLASS(SRGrid2DPoint)
public:
    SRGrid2DPoint() = default;
    SRGrid2DPoint(int32_t x, int32_t y) : x_(x), y_(y) {}
    explicit SRGrid2DPoint(Point point) { setPoint(point); }
    SRGrid2DPoint(const SRGrid2DPoint& other) : Object(), x_(other.x_), y_(other.y_) {}

    static Ref<SRGrid2DPoint> gridPointWithX(int32_t x, int32_t y);
    static Ref<SRGrid2DPoint> gridPointWithPoint(Point point);
    static Ref<SRGrid2DPoint> gridPointWithGridPoint(const SRGrid2DPoint& gridPoint);
    Ref<SRGrid2DPoint> autoreleasedCopy() const;
    Ref<Object> copy() const override;

    // In units.
    double x() const { return x_ / 10.0; }
    double y() const { return y_ / 10.0; }
    Point pointValue() const { return Point {x(), y()}; }
    void setPoint(Point point);

    // In tenths.
    int32_t intX() const { return x_; }
    int32_t intY() const { return y_; }
    void setIntX(int32_t x) { x_ = x; }
    void setIntY(int32_t y) { y_ = y; }

    // Offsets in units, each rounded to tenths in single precision.
    void shiftX(float offsetX, float offsetY);
    // Offsets in tenths.
    void shiftIntX(int32_t offsetX, int32_t offsetY);

    // The same tenths.
    bool isEqual(const Object* other) const override;
    bool isEqualToValue(const Object* other) const { return isEqual(other); }
    size_t hash() const override;

    // The tenths as a decimal text with one fraction digit: 5 gives "0.5", 123 "12.3", -5 "-0.5".
    static Ref<String> stringForIntValue(int32_t tenths);
    // "<SRGrid2DPoint: 0x...> (1.5, -0.5)".
    Ref<String> description() const override;

    void encodeWithArchiver(SRArchiver& archiver) const override;
    void initWithArchiver(SRUnarchiver& unarchiver) override;

private:
    int32_t x_ = 0;
    int32_t y_ = 0;
};
