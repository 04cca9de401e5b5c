/*
 * Does the arithmetic of affine transforms on row vectors, where the left matrix of a product acts
 * first. The operations that move, turn or scale build a small matrix and put it in front of the
 * held one through concatenatedTransforms. The result is applied to points and sizes here, or
 * handed to the current graphics context.
 */
#include "Platform/Graphics/Geometry/AffineTransform.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"

#include <cmath>
#include <functional>
#include <numbers>

DEFINE_CLASS(AffineTransform, Object);

// The translation of first passes through second: moving by 10 and then scaling by 2 gives tX = 10
// * 2 + 0 = 20.
AffineTransformStruct concatenatedTransforms(const AffineTransformStruct& first, const AffineTransformStruct& second) noexcept
{
    return {
        first.m11 * second.m11 + first.m12 * second.m21,
        first.m11 * second.m12 + first.m12 * second.m22,
        first.m21 * second.m11 + first.m22 * second.m21,
        first.m21 * second.m12 + first.m22 * second.m22,
        first.tX * second.m11 + first.tY * second.m21 + second.tX,
        first.tX * second.m12 + first.tY * second.m22 + second.tY,
    };
}

Point transformedPoint(const AffineTransformStruct& matrix, Point point) noexcept
{
    return {matrix.m11 * point.x + matrix.m21 * point.y + matrix.tX, matrix.m12 * point.x + matrix.m22 * point.y + matrix.tY};
}

Ref<AffineTransform> AffineTransform::transform() { return make<AffineTransform>(); }

Ref<AffineTransform> AffineTransform::transformWithTransform(const AffineTransform& transform)
{
    return make<AffineTransform>(transform.matrix_);
}

// The distance is measured in the units already set up: after scaling by 2, a translation by 5
// adds 10 to tX.
void AffineTransform::translateXBy(double x, double y) noexcept
{
    matrix_ = concatenatedTransforms({1, 0, 0, 1, x, y}, matrix_);
}

void AffineTransform::rotateByDegrees(double angle) noexcept
{
    // Quarter turns are exact, so that rotated grids and placements land on whole points.
    const double turns = angle / 90;
    // The bound keeps the cast to long long in range; NaN and infinity fail the test and take the
    // radians path.
    if (std::abs(turns) < 1e15 && turns == std::floor(turns)) {
        static constexpr double sines[] = {0, 1, 0, -1};
        // Adding 4 makes the remainder of negative turns positive: -90 degrees is turn -1, which
        // gives quarter 3, sine -1 and cosine 0.
        const auto quarter = static_cast<size_t>(((static_cast<long long>(turns) % 4) + 4) % 4);
        const double sine = sines[quarter];
        // The cosine is the sine a quarter turn further on.
        const double cosine = sines[(quarter + 1) % 4];
        matrix_ = concatenatedTransforms({cosine, sine, -sine, cosine, 0, 0}, matrix_);
        return;
    }
    rotateByRadians(angle * std::numbers::pi / 180);
}

void AffineTransform::rotateByRadians(double angle) noexcept
{
    const double sine = std::sin(angle);
    const double cosine = std::cos(angle);
    matrix_ = concatenatedTransforms({cosine, sine, -sine, cosine, 0, 0}, matrix_);
}

void AffineTransform::scaleBy(double scale) noexcept { scaleXBy(scale, scale); }

void AffineTransform::scaleXBy(double x, double y) noexcept
{
    matrix_ = concatenatedTransforms({x, 0, 0, y, 0, 0}, matrix_);
}

void AffineTransform::invert()
{
    const AffineTransformStruct& m = matrix_;
    const double determinant = m.m11 * m.m22 - m.m12 * m.m21;
    // Thrown before matrix_ is assigned, so a failed inversion leaves the transform as it was.
    if (determinant == 0 || !std::isfinite(determinant))
        throw InvalidArgumentException("the transform " + description()->utf8() + " cannot be inverted");
    // m refers to matrix_ itself; the braces are evaluated in full before the assignment, so each
    // term reads old values. A scale of 2 with tX 10 has determinant 4 and gets tX = -20 / 4 = -5.
    matrix_ = {
        m.m22 / determinant,
        -m.m12 / determinant,
        -m.m21 / determinant,
        m.m11 / determinant,
        (m.m21 * m.tY - m.m22 * m.tX) / determinant,
        (m.m12 * m.tX - m.m11 * m.tY) / determinant,
    };
}

void AffineTransform::appendTransform(const AffineTransform& transform) noexcept
{
    matrix_ = concatenatedTransforms(matrix_, transform.matrix_);
}

void AffineTransform::prependTransform(const AffineTransform& transform) noexcept
{
    matrix_ = concatenatedTransforms(transform.matrix_, matrix_);
}

Point AffineTransform::transformPoint(Point point) const noexcept { return transformedPoint(matrix_, point); }

Size AffineTransform::transformSize(Size size) const noexcept
{
    return {matrix_.m11 * size.width + matrix_.m21 * size.height, matrix_.m12 * size.width + matrix_.m22 * size.height};
}

void AffineTransform::concat() const { GraphicsContext::requireCurrentContext("concatenate a transform").concatTransform(matrix_); }

void AffineTransform::set() const { GraphicsContext::requireCurrentContext("set a transform").setTransform(matrix_); }

// Compares the numbers exactly, without tolerance; null or an object of another class is unequal.
bool AffineTransform::isEqual(const Object* other) const
{
    const auto* transform = dynamic_cast<const AffineTransform*>(other);
    return transform && transform->matrix_ == matrix_;
}

// m12 and m21 are left out, so transforms differing only there collide but equal ones still agree.
// The hash changes when the transform is changed.
size_t AffineTransform::hash() const
{
    const std::hash<double> hashOf;
    return hashOf(matrix_.m11) ^ (hashOf(matrix_.m22) << 1) ^ (hashOf(matrix_.tX) << 2) ^ (hashOf(matrix_.tY) << 3);
}

// %g prints six significant digits, so unequal transforms can read the same.
Ref<String> AffineTransform::description() const
{
    return String::format("{m11 = %g; m12 = %g; m21 = %g; m22 = %g; tX = %g; tY = %g}", matrix_.m11, matrix_.m12,
        matrix_.m21, matrix_.m22, matrix_.tX, matrix_.tY);
}

Ref<Object> AffineTransform::copy() const { return make<AffineTransform>(matrix_); }
