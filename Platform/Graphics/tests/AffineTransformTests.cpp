/*
 * Checks AffineTransform by the points it maps, since the order in which operations combine shows
 * there directly. Each test starts from the identity that transform() returns and builds on it
 * with the mutating calls. Covered are single and combined operations, appending and prepending,
 * inversion, sizes, and equality of copies.
 */
#include "Platform/Graphics/Geometry/AffineTransform.h"

#include "Platform/Core/Runtime/Exception.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Rotations go through rounded sines and cosines, so coordinates are compared within a tolerance.
void expectPoint(Point actual, Point expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

} // namespace

TEST(AffineTransform, OperationsActOnPointsInReverseOrderOfTheirCalls)
{
    struct Case {
        const char* name;
        std::function<void(AffineTransform&)> build;
        Point point;
        Point expected;
    };
    // The expected points follow from geometry: (1, 1) lies at 45 degrees and 1.414 from the
    // origin, so an eighth turn puts it on the y axis at that height.
    const Case cases[] = {
        {"identity", [](AffineTransform&) {}, {3, 4}, {3, 4}},
        {"translate", [](AffineTransform& t) { t.translateXBy(10, -5); }, {3, 4}, {13, -1}},
        {"rotate a quarter turn exactly", [](AffineTransform& t) { t.rotateByDegrees(90); }, {1, 0}, {0, 1}},
        {"rotate by -270 degrees", [](AffineTransform& t) { t.rotateByDegrees(-270); }, {1, 0}, {0, 1}},
        {"rotate by radians", [](AffineTransform& t) { t.rotateByRadians(3.141592653589793 / 4); }, {1, 1}, {0, 1.4142135623730951}},
        {"scale", [](AffineTransform& t) { t.scaleXBy(2, 3); }, {1, 1}, {2, 3}},
        {"uniform scale", [](AffineTransform& t) { t.scaleBy(0.5); }, {4, 8}, {2, 4}},
        // Translate to a point, rotate, then shift: the shift applies first.
        {"label placement", [](AffineTransform& t) {
             // Traced from the last call to the first: (10, 0) shifts to (10, -5), turns to (5,
             // 10) and moves to (105, 60).
             t.translateXBy(100, 50);
             t.rotateByDegrees(90);
             t.translateXBy(0, -5);
         },
            {10, 0}, {105, 60}},
        // Mirror in x about x = 5.
        {"mirror about a line", [](AffineTransform& t) {
             // (2, 7) moves to (-3, 7), flips to (3, 7) and moves back to (8, 7).
             t.translateXBy(5, 0);
             t.scaleXBy(-1, 1);
             t.translateXBy(-5, 0);
         },
            {2, 7}, {8, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<AffineTransform> transform = AffineTransform::transform();
        c.build(*transform);
        expectPoint(transform->transformPoint(c.point), c.expected);
    }
}

TEST(AffineTransform, AppendAndPrependOrderTheTransforms)
{
    Ref<AffineTransform> shift = AffineTransform::transform();
    shift->translateXBy(10, 0);
    Ref<AffineTransform> turn = AffineTransform::transform();
    turn->rotateByDegrees(90);

    // Works on a copy, because appending changes the receiver and shift is needed unturned below.
    Ref<AffineTransform> shiftThenTurn = AffineTransform::transformWithTransform(*shift);
    shiftThenTurn->appendTransform(*turn);
    // The appended turn applies last: (1, 0) shifts to (11, 0), then turns to (0, 11).
    expectPoint(shiftThenTurn->transformPoint({1, 0}), {0, 11});

    Ref<AffineTransform> turnThenShift = AffineTransform::transformWithTransform(*shift);
    turnThenShift->prependTransform(*turn);
    // The prepended turn applies first: (1, 0) turns to (0, 1), then shifts to (10, 1).
    expectPoint(turnThenShift->transformPoint({1, 0}), {10, 1});
}

TEST(AffineTransform, InversionUndoesTheTransformAndRefusesSingularOnes)
{
    Ref<AffineTransform> transform = AffineTransform::transform();
    transform->translateXBy(7, -3);
    transform->rotateByDegrees(30);
    transform->scaleXBy(2, 0.5);
    Ref<AffineTransform> inverse = AffineTransform::transformWithTransform(*transform);
    inverse->invert();
    // Three points that are not on one line determine an affine map, so getting all of them back
    // shows that the two transforms cancel out.
    for (Point point : {Point {0, 0}, Point {12.5, -4}, Point {-100, 3}})
        expectPoint(inverse->transformPoint(transform->transformPoint(point)), point);

    Ref<AffineTransform> flat = AffineTransform::transform();
    flat->scaleXBy(1, 0);
    EXPECT_THROW(flat->invert(), InvalidArgumentException);
    // The failed inversion must leave the transform as it was, with its y scale of 0.
    EXPECT_EQ(flat->transformStruct(), (AffineTransformStruct {1, 0, 0, 0, 0, 0}));
}

TEST(AffineTransform, SizesIgnoreTheTranslation)
{
    Ref<AffineTransform> transform = AffineTransform::transform();
    transform->translateXBy(100, 100);
    transform->scaleXBy(2, 3);
    // 5 × 2 and 7 × 3; mapped as a point, (5, 7) would give (110, 121).
    const Size size = transform->transformSize({5, 7});
    EXPECT_EQ(size.width, 10);
    EXPECT_EQ(size.height, 21);
}

TEST(AffineTransform, EqualityAndCopies)
{
    Ref<AffineTransform> transform = AffineTransform::transform();
    transform->translateXBy(1, 2);
    Ref<Object> copy = transform->copy();
    EXPECT_TRUE(transform->isEqual(copy.get()));
    EXPECT_EQ(transform->hash(), copy->hash());
    // Changes the original only, so a copy sharing its state would still compare equal.
    transform->scaleBy(2);
    EXPECT_FALSE(transform->isEqual(copy.get()));
}
