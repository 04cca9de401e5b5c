// Shape and connector records on a database file: the paths built from their stored geometry, the
// moves by arrow keys, the kind strings and the text outlines.

#include "Docuvane/tests/ShapeRecordTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Shapes/BezierPathRecord.h"
#include "Docuvane/Shapes/CachedBezierPathExtension.h"
#include "Docuvane/Shapes/Connector.h"
#include "Docuvane/Shapes/SDMBezierPathExtension.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Graphics/Fonts/Font.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Serves below as a coordinate, a text size, an angle and a connector position. NaN compares false
// with every number, itself included, so a plain range check written as two comparisons lets it
// through.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Counts subpaths by their MoveTo elements. A filled ring gives 2, its rim and its hole, and a
// coil gives one for each of its strokes.
size_t strokesOf(const BezierPath& path)
{
    size_t moves = 0;
    for (size_t index = 0; index < path.elementCount(); ++index)
        moves += path.elementAtIndex(index) == BezierPathElement::MoveTo ? 1 : 0;
    return moves;
}

// Degrees run counter-clockwise from the positive x axis. For centre (15, 15), radius 15 and 156
// degrees the result is about (1.30, 21.10).
Point pointAtDegrees(Point centre, double radius, double degrees)
{
    const double radians = degrees * std::numbers::pi / 180;
    return Point {centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians)};
}

// The flag behind built tells whether this call did the work of building, not whether a path came
// out. It is true for a first answer of no path and false for any kept answer. Null is accepted
// when the caller does not care.
Ref<BezierPath> pathOf(OVObject& record, bool* built = nullptr) { return secureExistenceOfCachedBezierPathForBezierPath(&record, built); }

// Each test starts with one fresh primitive, and the shapes and connectors are made as its
// members. Paths are asked for through pathOf, which also reports whether the record's kept answer
// was used.
class ShapeRecords : public ShapeDatabaseTest {
protected:
    void SetUp() override
    {
        ShapeDatabaseTest::SetUp();
        primitive = newPrimitive();
    }
    // A coil stores no geometry of its own, only the key of its torroid, and the start and end
    // angles lie in param1 and param2. Without a torroid it gets the key 999, which no shape in
    // these tests has, so the lookup must fail.
    Ref<OVObject> coilOver(OVObject* torroid, double start, double end, bool fill)
    {
        // The key is read from the torroid even when nothing has been saved yet, so a coil can
        // name a torroid that exists only in the editing context.
        Ref<Object> key = torroid ? torroid->primaryKey() : Number::numberWithInt(999);
        auto coil = newShape(*primitive, ShapeKindCoil, Dictionary::withEntries({{"torroidKey"_s, key}}));
        setNumber(*coil, "param1", start);
        setNumber(*coil, "param2", end);
        coil->takeValueForKey(Number::numberWithInt(fill ? 1 : 0).get(), &"fill"_key);
        return coil;
    }
    Ref<Object> dataObjectOf(OVObject& record) { return shapeDataObject(record); }

    Ref<OVObject> primitive;
};

} // namespace

TEST_F(ShapeRecords, ModelsNamingBezierPathAndConnectorGetTheRecordClassesAlsoWhenFetched)
{
    auto shape = newShape(*primitive, ShapeKindRect, rectValue(1, 2, 3, 4));
    auto connector = newConnector(*primitive, 1, 2, "A");
    EXPECT_TRUE(as<BezierPathRecord>(shape.get()));
    EXPECT_TRUE(as<Connector>(connector.get()));
    // The two queries below read the database file itself, so the inserts have to be written
    // first.
    context->saveChanges();
    // The length check only shows that a real archive was stored. That its content is right is
    // shown further down by the bounds of the fetched record's path.
    EXPECT_EQ(rowsInFile(*file, "SELECT KIND, length(DATA) > 12 FROM TEST_SHAPE"), (std::vector<std::vector<std::string>> {{"0", "1"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT X, Y, NAME FROM TEST_CONNECTOR"), (std::vector<std::vector<std::string>> {{"1.0", "2.0", "A"}}));

    // A second editing context has to build its objects from the rows. Fetching in the first
    // context could hand back the records inserted above and would prove nothing about reading.
    auto reading = make<OVDatabaseEditingContext>();
    ASSERT_TRUE(reading->initWithModel(model.get(), false));
    reading->setDatabaseChannel(openChannel(*file).get());
    auto spec = OVFetchSpecification::fetchSpecificationWithEntityName(text("Test_Shape").get(), nullptr, nullptr);
    auto fetched = reading->objectsWithFetchSpecification(*spec);
    ASSERT_EQ(fetched->count(), 1u);
    auto* stored = as<BezierPathRecord>(fetched->objectAtIndex(0));
    ASSERT_TRUE(stored);
    // The path is built from the fetched bytes: the rectangle went out as origin (1, 2) and size 3
    // by 4 and must come back the same.
    auto path = pathOf(*stored);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->bounds(), makeRect(1, 2, 3, 4)) << "the geometry read back from the file";
    reading->shutdown();
}

// Each case pairs a kind and its stored object with the exact element list expected, where M is a
// move, L a line, C a cubic curve and Z the closing of the path.
TEST_F(ShapeRecords, PathsByKindFromTheirStoredGeometry)
{
    struct Case {
        const char* what;
        int kind;
        Ref<Object> data;
        const char* elements;
    };
    // The rectangle (1, 2, 3, 4) runs from (1, 2) to the opposite corner (1 + 3, 2 + 4) = (4, 6).
    // Only a curve of exactly 4 points becomes a cubic: the first point is the start, the next two
    // are the controls and the last is the end. With 3 or 5 points the same kind is joined by
    // straight lines.
    const Case cases[] = {
        {"a rectangle", ShapeKindRect, rectValue(1, 2, 3, 4), "M 1 2 | L 4 2 | L 4 6 | L 1 6 | Z"},
        {"a polyline through grid points and point values, open", ShapeKindPolyline, listOf({gridPoint(0, 0), pointValue(2, 1), gridPoint(2.5, -1)}),
            "M 0 0 | L 2 1 | L 2.5 -1"},
        {"a curve of 3 points as a polyline", ShapeKindCurve, listOf({pointValue(0, 0), pointValue(1, 1), pointValue(2, 0)}), "M 0 0 | L 1 1 | L 2 0"},
        {"a curve of 4 points as one cubic segment", ShapeKindCurve, listOf({pointValue(0, 0), pointValue(1, 2), pointValue(3, 2), pointValue(4, 0)}),
            "M 0 0 | C 1 2 3 2 4 0"},
        {"a curve of 5 points as a polyline", ShapeKindCurve,
            listOf({pointValue(0, 0), pointValue(1, 2), pointValue(3, 2), pointValue(4, 0), pointValue(5, 1)}), "M 0 0 | L 1 2 | L 3 2 | L 4 0 | L 5 1"},
        {"a rectangle whose data holds a list counts as the empty rectangle", ShapeKindRect, listOf({pointValue(1, 1)}), "M 0 0 | L 0 0 | L 0 0 | L 0 0 | Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto shape = newShape(*primitive, c.kind, c.data);
        bool built = false;
        auto path = pathOf(*shape, &built);
        ASSERT_TRUE(path);
        // The flag is checked after both calls: true for the first, which builds, and false for
        // the second, which must answer the path already kept.
        EXPECT_TRUE(built);
        EXPECT_EQ(pathElementsText(*path), c.elements);
        EXPECT_EQ(pathOf(*shape, &built), path) << "kept on the record";
        EXPECT_FALSE(built);
    }
}

// Geometry that cannot be drawn has to end in an empty answer, not in an exception or a path with
// NaN or infinite coordinates. A rectangle differs from the other kinds here: a list in its data
// still gives the empty rectangle, but no data at all gives no path.
TEST_F(ShapeRecords, ForeignOrEndlessGeometryGivesNoPath)
{
    LogCapture log;
    auto damaged = Data::withBytes(std::vector<uint8_t>(64, 0xA5));
    struct Case {
        const char* what;
        int kind;
        Ref<Object> data;
        const char* parameter;
        double value;
    };
    // In the two cases with a parameter the data is well formed, so the NaN in param1 or
    // rotationAngle is the only reason for the missing path.
    const Case cases[] = {
        {"a polyline whose data is a rectangle", ShapeKindPolyline, rectValue(0, 0, 1, 1), nullptr, 0},
        {"a polyline with an element that is no point", ShapeKindPolyline, listOf({pointValue(0, 0), text("x")}), nullptr, 0},
        {"a polyline through a NaN", ShapeKindPolyline, listOf({pointValue(0, 0), pointValue(notANumber, 1)}), nullptr, 0},
        {"an oval of endless width", ShapeKindOval, rectValue(0, 0, std::numeric_limits<double>::infinity(), 1), nullptr, 0},
        {"a text whose list has three elements", ShapeKindText, listOf({pointValue(0, 0), text("A"), text("B")}), nullptr, 0},
        {"a text whose second element is no text", ShapeKindText, listOf({pointValue(0, 0), pointValue(1, 1)}), nullptr, 0},
        {"a text of NaN size", ShapeKindText, listOf({pointValue(0, 0), text("A")}), "param1", notANumber},
        {"a rectangle turned by NaN degrees", ShapeKindRect, rectValue(0, 0, 1, 1), "rotationAngle", notANumber},
        {"a connector-kind shape", ShapeKindConnector, rectValue(0, 0, 1, 1), nullptr, 0},
        {"a shape without data", ShapeKindRect, nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto shape = newShape(*primitive, c.kind, c.data);
        // A null parameter leaves the numbers of the shape as newShape made them, so only the kind
        // or the data is at fault.
        if (c.parameter)
            setNumber(*shape, c.parameter, c.value);
        EXPECT_FALSE(pathOf(*shape));
    }
    auto polyline = newShape(*primitive, ShapeKindPolyline, nullptr);
    // The bytes go straight into the data property without passing through the serializer. Reading
    // therefore has to fail at the archive itself, before the kind of the stored object matters.
    polyline->takeValueForKey(damaged.get(), &"data"_key);
    EXPECT_FALSE(pathOf(*polyline)) << "data that is no archive";
    // The same rule holds for a connector with a NaN position, and a null record is a permitted
    // argument that simply has no path.
    EXPECT_FALSE(secureExistenceOfCachedBezierPathForConnector(newConnector(*primitive, notANumber, 1).get(), nullptr));
    EXPECT_FALSE(secureExistenceOfCachedBezierPathForBezierPath(nullptr, nullptr));
}

// A polyline cannot be built from a rectangle, so the first answer is empty. That empty answer
// must be kept like a path, or each drawing would decode the bad data again.
TEST_F(ShapeRecords, AnAnswerOfNoPathIsKeptUntilTheRecordChanges)
{
    auto shape = newShape(*primitive, ShapeKindPolyline, rectValue(0, 0, 1, 1));
    bool built = false;
    EXPECT_FALSE(pathOf(*shape, &built));
    EXPECT_TRUE(built);
    EXPECT_FALSE(pathOf(*shape, &built));
    EXPECT_FALSE(built) << "the data is not read again at the next drawing";
    // The property holds archived bytes, so the new list is serialized before it is set. Setting
    // it through the record is what makes the kept answer go away, with no explicit drop.
    shape->takeValueForKey(SRSerializer::serializedObject(listOf({pointValue(0, 0), pointValue(1, 1)}).get()).get(), &"data"_key);
    EXPECT_TRUE(pathOf(*shape, &built));
    EXPECT_TRUE(built) << "a property change drops the kept answer";
}

// The expected path is put together here glyph by glyph from the same font and compared element by
// element with the one the record builds.
TEST_F(ShapeRecords, ATextIsTheSystemFontsOutlinesAtItsPositionOneGridUnitHighWithoutASize)
{
    struct Case {
        const char* what;
        const char* parameter;
        double value;
        double expectedSize;
    };
    // The size comes from param1 and falls back to 1 when it is missing, negative or far too
    // large: both -2 and 1000000 give a font of size 1, while 3 is taken as it is. A NaN is not
    // replaced but gives no path at all, as the test of foreign geometry shows.
    const Case cases[] = {
        {"without param1", nullptr, 0, 1},
        {"at 3 grid units", "param1", 3, 3},
        {"a size beyond 1000 counts as 1", "param1", 1e6, 1},
        {"a negative size counts as 1", "param1", -2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The trailing underscore keeps the variable from hiding the function text, which is
        // called in this very initializer. Under the same name the call would refer to the
        // variable itself.
        auto text_ = newShape(*primitive, ShapeKindText, listOf({pointValue(2, 3), text("Hi")}));
        if (c.parameter)
            setNumber(*text_, c.parameter, c.value);
        auto path = pathOf(*text_);
        ASSERT_TRUE(path);
        auto font = Font::systemFontOfSize(c.expectedSize);
        auto expected = BezierPath::bezierPath();
        Point origin {2, 3};
        // The move comes before the first glyph because appending a string starts at the path's
        // current point.
        expected->moveToPoint(origin);
        for (Glyph glyph : font->glyphsForCharacters(*text("Hi"))) {
            font->appendOutlineOfGlyph(glyph, origin, *expected);
            // The pen moves on by the plain advance width of each glyph, so the second letter
            // starts where the first one's advance ends.
            origin.x += font->advancementForGlyph(glyph).width;
        }
        // The closing move leaves the current point behind the last glyph. It is an element of its
        // own, and without it the two element lists would differ at the end.
        expected->moveToPoint(origin);
        EXPECT_EQ(pathElementsText(*path), pathElementsText(*expected));
        // The comparison above would also hold if both paths had no outlines at all. The height
        // rules that out.
        EXPECT_GT(path->bounds().size.height, 0.5 * c.expectedSize) << "the letters' outlines";
        EXPECT_EQ(textOfValue(text_->iVarObjectForKey("text"_key).get()), "Hi");
        EXPECT_EQ(textOfValue(text_->valueForKey("customLogicValue_kindString"_key).get()), "Hi") << "a text shape answers its own text";
    }
}

// Appending needs a current point, takes it as the origin of the first glyph and leaves it behind
// the last one, so that more text can follow.
TEST_F(ShapeRecords, AStringAppendsItsGlyphsFromTheCurrentPointOn)
{
    auto font = Font::systemFontOfSize(10);
    auto path = BezierPath::bezierPath();
    path->moveToPoint({5, 5});
    appendBezierPathWithString(*path, *text("AV"), *font);
    // The expected end is the sum of the two single advances, without kerning, although A and V
    // are a pair that many fonts draw closer together.
    const double advance = font->advancementForGlyph(font->glyphsForCharacters(*text("A"))[0]).width
        + font->advancementForGlyph(font->glyphsForCharacters(*text("V"))[0]).width;
    EXPECT_NEAR(path->currentPoint().x, 5 + advance, 1e-9);
    EXPECT_GT(path->bounds().size.height, 5) << "capital letters of a 10 point font";
    EXPECT_THROW(appendBezierPathWithString(*BezierPath::bezierPath(), *text("A"), *font), Exception) << "a path without current point";
}

// The ring is (width + height) / 15 thick, here 4, so the rim has radius 15 and the hole radius 11
// around (15, 15). The point (5, 15) lies 10 from the centre and is in the hole, while (2, 15) and
// (15, 28) lie 13 from it and are in the ring.
TEST_F(ShapeRecords, ATorroidIsARingWhoseHoleStaysEmptyWhenFilled)
{
    auto torroid = newShape(*primitive, ShapeKindTorroid, rectValue(0, 0, 30, 30));
    auto path = pathOf(*torroid);
    ASSERT_TRUE(path);
    // Two subpaths alone do not make a hole: under the nonzero rule two circles wound the same way
    // would fill it. The containsPoint checks below settle that.
    EXPECT_EQ(strokesOf(*path), 2u);
    EXPECT_FALSE(path->containsPoint({15, 15})) << "the centre lies in the hole";
    EXPECT_FALSE(path->containsPoint({5, 15})) << "the hole reaches to 4 = (30 + 30) / 15 from the rim";
    EXPECT_TRUE(path->containsPoint({2, 15})) << "the ring";
    EXPECT_TRUE(path->containsPoint({15, 28}));
}

// Strokes start 12 degrees apart and each sweeps 9 degrees, which leaves a gap of 3. The counts
// fit a stroke being drawn only while its start plus 12 stays below the end.
TEST_F(ShapeRecords, ACoilWindsTwelveDegreesAStrokeOverItsTorroidAtMostOneTurn)
{
    auto torroid = newShape(*primitive, ShapeKindTorroid, rectValue(0, 0, 30, 30));
    struct Case {
        const char* what;
        double start;
        double end;
        bool fill;
        size_t strokes;
        double lastDegrees;
    };
    // From 0 to 180 the starts are 0, 12 and so on up to 156, which makes 14, since 168 + 12 is no
    // longer below 180. From 170 the first step reaches 182, so nothing is drawn. A huge end angle
    // is held to 360 degrees, which gives 29 strokes with the last at 28 * 12 = 336.
    const Case cases[] = {
        {"0 to 180 as the module makes it", 0, 180, true, 14, 156},
        {"170 to 180 draws nothing", 170, 180, true, 0, 0},
        {"a billion degrees draws one turn", 0, 1e9, true, 29, 336},
        {"wound the other way", 0, 180, false, 14, 156},
    };
    const Point centre {15, 15};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto coil = coilOver(torroid.get(), c.start, c.end, c.fill);
        auto path = pathOf(*coil);
        // A range too short for one stroke still gives a path, only one without strokes. That
        // differs from a coil whose torroid is missing, which has no path.
        ASSERT_TRUE(path);
        ASSERT_EQ(strokesOf(*path), c.strokes);
        // Without strokes there is no last element to look at, and the unsigned index
        // elementCount() - 2 would wrap around on an empty path.
        if (!c.strokes)
            continue;
        std::span<const Point> points;
        // Every stroke is a move followed by one curve, so the last two elements are the last
        // stroke. The span is filled anew by each call, which is why the start is checked before
        // the curve is read.
        ASSERT_EQ(path->elementAtIndex(path->elementCount() - 2, points), BezierPathElement::MoveTo);
        // Filled coils run from the rim (radius 15) into the hole (15 - 4), the others back out.
        const Point expectedStart = pointAtDegrees(centre, c.fill ? 15 : 11, c.lastDegrees);
        EXPECT_NEAR(points[0].x, expectedStart.x, 1e-3);
        EXPECT_NEAR(points[0].y, expectedStart.y, 1e-3);
        ASSERT_EQ(path->elementAtIndex(path->elementCount() - 1, points), BezierPathElement::CurveTo);
        // Of the curve's three points the last is the end, 9 degrees further on the opposite
        // circle. For the filled coil the final stroke goes from radius 15 at 156 degrees to
        // radius 11 at 165.
        const Point expectedEnd = pointAtDegrees(centre, c.fill ? 11 : 15, c.lastDegrees + 9);
        // The first control point lies 3 degrees on and 4 beyond the circle the stroke starts
        // from, away from the ring: 15 + 4 = 19 when filled and 11 - 4 = 7 otherwise. This makes
        // the stroke bulge around the ring.
        const Point expectedFirstControl = pointAtDegrees(centre, c.fill ? 19 : 7, c.lastDegrees + 3);
        EXPECT_NEAR(points[2].x, expectedEnd.x, 1e-3);
        EXPECT_NEAR(points[2].y, expectedEnd.y, 1e-3);
        EXPECT_NEAR(points[0].x, expectedFirstControl.x, 1e-3);
        EXPECT_NEAR(points[0].y, expectedFirstControl.y, 1e-3);
    }
}

// A failed search for the torroid costs a query, so its empty answer is kept until something that
// could change it happens. The number of selects shows when a new search takes place.
TEST_F(ShapeRecords, ACoilWithoutTorroidHasNoPathAndLooksAgainOnlyAfterAChange)
{
    auto torroid = newShape(*primitive, ShapeKindTorroid, rectValue(0, 0, 30, 30));
    auto coil = coilOver(torroid.get(), 0, 180, true);
    ASSERT_TRUE(pathOf(*coil));
    context->saveChanges();
    context->deleteObject(*torroid);
    // The coil still holds the path built above. Dropping it makes the next call start again from
    // the torroid's key.
    dropCachedBezierPath(*coil);
    EXPECT_FALSE(pathOf(*coil)) << "its torroid was deleted";

    auto lost = coilOver(nullptr, 0, 180, true);
    // Created after the first coil is finished, so the counts below belong to the lost coil alone.
    StatementLog statements;
    EXPECT_FALSE(pathOf(*lost));
    EXPECT_EQ(statements.selectsFrom("TEST_SHAPE"), 1u) << "the missing torroid is looked up in the file";
    for (int drawing = 0; drawing < 3; ++drawing)
        EXPECT_FALSE(pathOf(*lost));
    EXPECT_EQ(statements.selectsFrom("TEST_SHAPE"), 1u) << "not at every drawing";
    // This call takes the shapes of a primitive and clears kept answers of no path, so a torroid
    // added in the meantime can be found. The next request queries once more, and the count goes
    // from 1 to 2.
    dropUnbuiltBezierPaths(*Array::withObjects({lost}));
    EXPECT_FALSE(pathOf(*lost));
    EXPECT_EQ(statements.selectsFrom("TEST_SHAPE"), 2u) << "after the primitive's shapes changed";
    // Any property change on the coil clears the kept answer too, even one that does not touch the
    // torroid's key.
    setNumber(*lost, "param2", 90);
    EXPECT_FALSE(pathOf(*lost));
    EXPECT_EQ(statements.selectsFrom("TEST_SHAPE"), 3u) << "after the coil changed";
}

// The rectangle has its centre at (12, 21). A quarter turn about it swaps width and height, so the
// bounds become (11, 19) with size 2 by 4.
TEST_F(ShapeRecords, ARotationTurnsThePathAboutTheCentreOfItsOwnBounds)
{
    auto shape = newShape(*primitive, ShapeKindRect, rectValue(10, 20, 4, 2));
    setNumber(*shape, "rotationAngle", 90);
    auto path = pathOf(*shape);
    ASSERT_TRUE(path);
    const Rect bounds = path->bounds();
    EXPECT_NEAR(bounds.origin.x, 11, 1e-9);
    EXPECT_NEAR(bounds.origin.y, 19, 1e-9);
    EXPECT_NEAR(bounds.size.width, 2, 1e-9);
    EXPECT_NEAR(bounds.size.height, 4, 1e-9);
    std::span<const Point> points;
    // The bounds are the same for either direction of turning, so a corner has to decide. (10, 20)
    // lies (-2, -1) from the centre, which turns counter-clockwise into (1, -2) and gives (13,
    // 19). Clockwise it would land on (11, 23).
    path->elementAtIndex(0, points);
    EXPECT_NEAR(points[0].x, 13, 1e-9) << "(10, 20) turned counter-clockwise about (12, 21)";
    EXPECT_NEAR(points[0].y, 19, 1e-9);
}

// The key codes 123, 124, 125 and 126 move left, right, down and up, with y growing upwards. The
// step is 1, or a tenth when fine is set.
TEST_F(ShapeRecords, ArrowKeysMoveShapesByAGridOrFineStepAndWritePointValues)
{
    struct Case {
        const char* what;
        int kind;
        Ref<Object> data;
        int keyCode;
        bool fine;
        Ref<Object> expected;
    };
    // The fine step is a single-precision tenth, which is not the same number as the double 0.1
    // once widened. The expected values have to be computed with it.
    const float tenth = 0.1f;
    // Any grid point in a list is written back as a point value, even under key code 0, which
    // moves nothing. A torroid with foreign data is treated as the rectangle (0, 0, 0, 0), so one
    // step down stores (0, -1, 0, 0).
    const Case cases[] = {
        {"a rectangle right", ShapeKindRect, rectValue(1, 2, 3, 4), 124, false, rectValue(2, 2, 3, 4)},
        {"an oval up on the fine grid", ShapeKindOval, rectValue(1, 2, 3, 4), 126, true, rectValue(1, 2 + double(tenth), 3, 4)},
        {"a torroid whose data is no rectangle counts as the empty one", ShapeKindTorroid, listOf({pointValue(5, 5)}), 125, false,
            rectValue(0, -1, 0, 0)},
        {"a polyline of grid points left", ShapeKindPolyline, listOf({gridPoint(1, 2), gridPoint(3.5, 4)}), 123, false,
            listOf({pointValue(0, 2), pointValue(2.5, 4)})},
        {"another key rewrites grid points as point values in place", ShapeKindCurve, listOf({gridPoint(1, 2)}), 0, false, listOf({pointValue(1, 2)})},
        {"a text moves its position and keeps its text", ShapeKindText, listOf({gridPoint(1, 1), text("T")}), 125, true,
            listOf({pointValue(1, 1 - double(tenth)), text("T")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto shape = newShape(*primitive, c.kind, c.data);
        // The path is built first so that its absence after the move means it was dropped. The
        // torroid case is exempt because its data is no rectangle and it may have no path.
        ASSERT_TRUE(pathOf(*shape) || c.kind == ShapeKindTorroid);
        BezierPathRecord::shiftBezierPath(*shape, c.keyCode, c.fine);
        EXPECT_EQ(textOfValue(dataObjectOf(*shape).get()), textOfValue(c.expected.get()));
        EXPECT_FALSE(shape->iVarObjectForKey("cachedBezierPath"_key)) << "the built path is dropped";
    }

    struct Unmoved {
        const char* what;
        int kind;
        Ref<Object> data;
    };
    // These records have nothing that can be moved. A coil only names its torroid, and a rectangle
    // without data stays without data, unlike a torroid with foreign data, which is rewritten.
    const Unmoved unmoved[] = {
        {"a text list of three elements", ShapeKindText, listOf({pointValue(0, 0), text("A"), text("B")})},
        {"a coil", ShapeKindCoil, Dictionary::withEntries({{"torroidKey"_s, Number::numberWithInt(1)}})},
        {"a connector-kind shape", ShapeKindConnector, listOf({pointValue(0, 0)})},
        {"a rectangle without data", ShapeKindRect, nullptr},
    };
    for (const auto& c : unmoved) {
        SCOPED_TRACE(c.what);
        auto shape = newShape(*primitive, c.kind, c.data);
        Ref<Object> before = shape->valueForKey("data"_key);
        BezierPathRecord::shiftBezierPath(*shape, 124, false);
        EXPECT_EQ(shape->valueForKey("data"_key), before) << "the data is not written";
    }
}

// A connector keeps its position in the properties x and y rather than in archived data. Its path
// is a circle of radius 1, so the bounds start 1 to the left of and 1 below the position.
TEST_F(ShapeRecords, AConnectorMovesInSinglePrecisionAndItsCircleIsBuiltAgain)
{
    auto connector = newConnector(*primitive, 3, -2);
    bool built = false;
    auto before = secureExistenceOfCachedBezierPathForConnector(connector.get(), &built);
    ASSERT_TRUE(before);
    EXPECT_TRUE(built);
    EXPECT_EQ(before->bounds(), makeRect(2, -3, 2, 2)) << "the circle of diameter 2 around (3, -2)";

    Connector::shiftConnector(*connector, 124, true);
    // The sum is rounded to single precision before it is stored, so the exact value is 3.1f
    // widened to double and not 3.1. Because of this the circle's left edge is compared with 2.1
    // only to within 1e-6.
    EXPECT_EQ(connector->doubleForKey("x"_key), static_cast<double>(3.1f));
    EXPECT_EQ(connector->doubleForKey("y"_key), -2.0);
    auto after = secureExistenceOfCachedBezierPathForConnector(connector.get(), &built);
    ASSERT_TRUE(after);
    EXPECT_TRUE(built);
    EXPECT_NEAR(after->bounds().origin.x, 2.1, 1e-6);

    // Only x is set on this record, and the key pressed would move y. A missing coordinate must
    // stay missing and not be taken as 0 and stored as 1.
    auto unplaced = insertRecord("Test_Connector");
    unplaced->takeValueForKey(Number::numberWithInt(1).get(), &"x"_key);
    Connector::shiftConnector(*unplaced, 126, false);
    EXPECT_FALSE(nilForNull(unplaced->valueForKey("y"_key))) << "a connector without y stays";
    EXPECT_EQ(unplaced->doubleForKey("x"_key), 1.0);

    connector->takeValueForKey(Number::numberWithInt(7).get(), &"x"_key);
    EXPECT_EQ(secureExistenceOfCachedBezierPathForConnector(connector.get(), nullptr)->bounds().origin.x, 6) << "a changed position drops the circle";
}

TEST_F(ShapeRecords, KindStringsAndTheTextATextShapeTakes)
{
    // Codes without a name answer the string "(nil)", be it 5, 7 or 42. Kind 4 answers "Text" here
    // only because the shape has no data. With a text of its own it would answer that.
    const std::pair<int, const char*> names[] = {{0, "Rect"}, {1, "Oval"}, {2, "Polyline"}, {3, "Curve"}, {4, "Text"}, {5, "(nil)"}, {6, "Torroid"},
        {7, "(nil)"}, {42, "(nil)"}};
    for (const auto& [kind, name] : names) {
        auto shape = newShape(*primitive, kind, nullptr);
        EXPECT_EQ(textOfValue(shape->valueForKey("customLogicValue_kindString"_key).get()), name) << kind;
    }

    auto label = newShape(*primitive, ShapeKindText, listOf({pointValue(4, 5), text("old")}));
    ASSERT_TRUE(pathOf(*label));
    // For a text shape the kind string can be written: the new text replaces the second element of
    // the stored list, the position (4, 5) stays, and the built path is dropped.
    EXPECT_TRUE(label->takeValueForKey(text("new").get(), &"customLogicValue_kindString"_key));
    EXPECT_EQ(textOfValue(dataObjectOf(*label).get()), textOfValue(listOf({pointValue(4, 5), text("new")}).get()));
    EXPECT_FALSE(label->iVarObjectForKey("cachedBezierPath"_key)) << "the new text is drawn";
    EXPECT_EQ(textOfValue(label->valueForKey("customLogicValue_kindString"_key).get()), "new");

    auto box = newShape(*primitive, ShapeKindRect, rectValue(0, 0, 1, 1));
    Ref<Object> before = box->valueForKey("data"_key);
    // Other kinds accept the value and return true, but neither their data nor their kind string
    // changes.
    EXPECT_TRUE(box->takeValueForKey(text("ignored").get(), &"customLogicValue_kindString"_key));
    EXPECT_EQ(box->valueForKey("data"_key), before);
    EXPECT_EQ(textOfValue(box->valueForKey("customLogicValue_kindString"_key).get()), "Rect");
    context->saveChanges();
    // The loop made 9 shapes, and the label and the box make 11. Records without data and of
    // unnamed kinds are saved like the others.
    EXPECT_EQ(rowsInFile(*file, "SELECT count(*) FROM TEST_SHAPE")[0][0], "11");
}
