#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

// The matrix of an affine transform: a point (x, y) maps to
// (m11 x + m21 y + tX, m12 x + m22 y + tY).
struct AffineTransformStruct {
    double m11 = 1;
    double m12 = 0;
    double m21 = 0;
    double m22 = 1;
    double tX = 0;
    double tY = 0;

    constexpr bool operator==(const AffineTransformStruct&) const = default;
};

// A mutable affine transform. Translating, rotating and scaling act on a point before what the
// transform already holds (they are prepended), so the operation applied last in the code is the
// first one a point goes through: translate to a point, then rotate, then draw at the origin.
class AffineTransform : public Object {
    OBJECT_CLASS(AffineTransform)
public:
    AffineTransform() = default;
    explicit AffineTransform(const AffineTransformStruct& matrix) : matrix_(matrix) {}

    static Ref<AffineTransform> transform(); // the identity
    static Ref<AffineTransform> transformWithTransform(const AffineTransform& transform);

    const AffineTransformStruct& transformStruct() const noexcept { return matrix_; }
    void setTransformStruct(const AffineTransformStruct& matrix) noexcept { matrix_ = matrix; }

    void translateXBy(double x, double y) noexcept;
    void rotateByDegrees(double angle) noexcept;
    void rotateByRadians(double angle) noexcept;
    void scaleBy(double scale) noexcept;
    void scaleXBy(double x, double y) noexcept;
    // Raises InvalidArgumentException for a transform that cannot be inverted (determinant 0).
    void invert();
    // Points go through this transform first, then through the other.
    void appendTransform(const AffineTransform& transform) noexcept;
    // Points go through the other transform first, then through this one.
    void prependTransform(const AffineTransform& transform) noexcept;

    Point transformPoint(Point point) const noexcept;
    // A size is a distance: the translation does not apply.
    Size transformSize(Size size) const noexcept;

    // Applies the transform to the current graphics context: concat prepends it to the context's
    // transform, set replaces the context's transform (relative to the context's base).
    void concat() const;
    void set() const;

    bool isEqual(const Object* other) const override;
    size_t hash() const override;
    Ref<String> description() const override;
    Ref<Object> copy() const override;

private:
    AffineTransformStruct matrix_;
};

// Product of two matrices: points go through first, then through second.
AffineTransformStruct concatenatedTransforms(const AffineTransformStruct& first, const AffineTransformStruct& second) noexcept;
Point transformedPoint(const AffineTransformStruct& matrix, Point point) noexcept;
