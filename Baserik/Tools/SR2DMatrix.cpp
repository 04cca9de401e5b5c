/*
 * Builds a rotation from an angle and applies it to points, beside free functions for the length,
 * scaling and sum of plane vectors.
 */
#include "Baserik/Tools/SR2DMatrix.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

#include <cmath>

DEFINE_CLASS(SR2DMatrix, Object);

SR2DMatrix::SR2DMatrix(float rotationAngle)
{
    float cosine = std::cos(rotationAngle);
    float sine = std::sin(rotationAngle);
    value_[0][0] = cosine;
    value_[0][1] = -sine;
    value_[1][0] = sine;
    value_[1][1] = cosine;
}

Point SR2DMatrix::vectorAfterMultiplyingMatrixAndVector(Point vector) const
{
    // With rows (0, -1) and (1, 0), a quarter turn, the vector (1, 0) becomes (0, 1).
    return Point {value_[0][0] * vector.x + value_[0][1] * vector.y, value_[1][0] * vector.x + value_[1][1] * vector.y};
}

float lengthOfVector(Point vector) { return std::sqrt(float(vector.x * vector.x + vector.y * vector.y)); }

Point extendVectorByFactor(Point vector, float factor) { return Point {vector.x * factor, vector.y * factor}; }

Point vectorByAddingVectors(Point first, Point second) { return Point {first.x + second.x, first.y + second.y}; }
