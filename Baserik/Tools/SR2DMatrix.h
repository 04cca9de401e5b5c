#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Geometry/Geometry.h"

// A 2 × 2 matrix of single-precision numbers, row by row, for turning plane vectors (points)
// when the map engine draws shapes.
class SR2DMatrix : public Object {
    OBJECT_CLASS(SR2DMatrix)
public:
    SR2DMatrix() = default;
    // The counter-clockwise rotation by the angle in radians: rows (cos a, -sin a), (sin a, cos a).
    explicit SR2DMatrix(float rotationAngle);

    float valueAt(int row, int column) const { return value_[row][column]; }
    // (m11·x + m12·y, m21·x + m22·y).
    Point vectorAfterMultiplyingMatrixAndVector(Point vector) const;

private:
    float value_[2][2] = {{1, 0}, {0, 1}};
};

// The length in single precision.
float lengthOfVector(Point vector);
Point extendVectorByFactor(Point vector, float factor);
Point vectorByAddingVectors(Point first, Point second);
