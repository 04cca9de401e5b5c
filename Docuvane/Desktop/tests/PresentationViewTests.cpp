// The presentation view draws primitives of a database file into bitmaps, read back by pixels.

#include "Docuvane/Desktop/tests/ShapeViewTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Docuvane/Shapes/CachedBezierPathExtension.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"

#include <cmath>
#include <optional>

namespace {

// Draws primitives into bitmaps and compares them by pixel with fixed colours or with a picture
// the graphics layer makes of the same record. The source feeds the presentation view and is
// joined to it in SetUp; a test fills the source with a primitive and then draws. Where grid and
// selection matter, a design view is made beside it, given the same source or none. The scale, in
// view points per unit of the primitive, ties the coordinates of the records to the pixels that
// are read.
class PresentationView : public ShapeDatabaseTest {
protected:
    void SetUp() override
    {
        ShapeDatabaseTest::SetUp();
        source = make<ShapeViewSource>();
        view->setPresentationViewDataSource(source.get());
    }
    // No value stores null, which differs from 0: the scale test needs both.
    void setNumberOrNone(OVObject& record, const char* key, std::optional<int> value)
    {
        record.takeValueForKey(value ? Number::numberWithInt(*value).get() : nullptr, Key::named(key));
    }
    // What the graphics layer draws of the record's path, scaled, on white: filled or stroked 2
    // wide in the colour.
    Picture oracleOf(OVObject& record, double scale, bool filled, Color& color)
    {
        // The bitmap has the size of the view in the fixture, so the two pictures can be compared
        // pixel by pixel.
        auto bitmap = BitmapImageRep::imageRepWithPixelsWide(160, 160, false);
        auto canvas = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
        // Colours and paths draw into the current context, so this must stand before the first of
        // them.
        CurrentGraphicsContext current(*canvas);
        Color::whiteColor()->set();
        BezierPath::fillRect(makeRect(0, 0, 160, 160));
        auto path = BezierPath::bezierPath();
        // The cached path is copied into a new one, so that the scaling below does not change the
        // cached path itself.
        path->appendBezierPath(*secureExistenceOfCachedBezierPathForBezierPath(&record, nullptr));
        auto scaling = AffineTransform::transform();
        scaling->scaleBy(scale);
        // The path is scaled and not the context, so the line stays 2 wide at any scale.
        path->transformUsingAffineTransform(*scaling);
        color.set();
        if (filled) {
            path->fill();
        } else {
            path->setLineWidth(2);
            path->stroke();
        }
        return Picture(bitmap);
    }

    Ref<ShapeViewSource> source;
    Ref<PrimitivePresentationView> view = make<PrimitivePresentationView>(makeRect(0, 0, 160, 160));
};

// Compares the fixed area of 160 by 160, so both pictures must be at least that large; 0 means
// they are equal there.
size_t differingPixels(const Picture& one, const Picture& other)
{
    size_t differing = 0;
    for (double y = 0; y < 160; ++y)
        for (double x = 0; x < 160; ++x)
            differing += one.at(x, y) == other.at(x, y) ? 0 : 1;
    return differing;
}

} // namespace

TEST_F(PresentationView, TheScaleFitsThePrimitiveAndIsFiveWithoutAPositiveSize)
{
    struct Case {
        const char* what;
        bool withPrimitive;
        std::optional<int> width;
        std::optional<int> height;
        Rect frame;
        double scale;
    };
    // For 20 by 10 in a frame of 100 by 30 the quotients are 5 and 3, and the smaller one lets the
    // whole primitive fit. A width or height that is missing, 0 or negative gives 5 whatever the
    // other one is. The third case is compared exactly, so a quotient reckoned in double precision
    // would fail it.
    const Case cases[] = {
        {"without a primitive", false, 20, 10, makeRect(0, 0, 100, 30), 5},
        {"100 x 30 for 20 x 10: the smaller quotient", true, 20, 10, makeRect(0, 0, 100, 30), 3},
        {"in single precision", true, 3, 3, makeRect(0, 0, 100, 100), static_cast<double>(100.0f / 3)},
        {"a width of 0", true, 0, 10, makeRect(0, 0, 100, 30), 5},
        {"a negative height", true, 20, -3, makeRect(0, 0, 100, 30), 5},
        {"without a width", true, std::nullopt, 10, makeRect(0, 0, 100, 30), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto primitive = newPrimitive();
        setNumberOrNone(*primitive, "width", c.width);
        setNumberOrNone(*primitive, "height", c.height);
        // In the first case a primitive with a good size exists but is kept from the source, so 5
        // comes from its absence and not from its size.
        source->primitive = c.withPrimitive ? primitive : nullptr;
        view->setFrame(c.frame);
        EXPECT_EQ(view->viewPointsPerSquareGrid(), c.scale);
        Picture picture = Picture::of(*view);
        // The primitives hold no shapes, so every pixel of the frame, 3000 for 100 by 30, must be
        // white; a grid line would show here.
        EXPECT_EQ(picture.count(isWhite), static_cast<size_t>(c.frame.size.width * c.frame.size.height)) << "only the white ground";
        // At scale 3 a width of 100 has 33 whole columns, at scale 5 it has 20.
        EXPECT_EQ(view->numberOfColumns(), static_cast<int>(std::floor(c.frame.size.width / c.scale)));
    }
    LogCapture log;
    // A record is no data source; the view refuses it and says so in the log, which must be
    // captured before the call.
    view->setPresentationViewDataSource(newPrimitive().get());
    EXPECT_TRUE(log.contains("OVObject does not adopt PrimitivePresentationViewDataSourceProocol and is not set as data source"));
}

TEST_F(PresentationView, TheDesignViewsGridLiesAtEveryMultipleOfTheScaleThatFits)
{
    // Without a data source the design view has 4 points a unit, so 10 points hold two whole
    // units, and the lines at 0 and 4 are drawn but none at 8.
    auto design = make<PrimitiveDesignView>(makeRect(0, 0, 10, 10));
    design->showGrid(true);
    Picture picture = Picture::of(*design);
    EXPECT_EQ(design->viewPointsPerSquareGrid(), 4);
    EXPECT_EQ(design->numberOfColumns(), 2);
    EXPECT_EQ(design->numberOfRows(), 2);
    // The other coordinate is 6, between the lines at 4 and 8, so each pixel can be grey from one
    // line only.
    for (double at : {0.0, 4.0}) {
        EXPECT_TRUE(isGrey(picture.at(at, 6))) << "the vertical line at " << at;
        EXPECT_TRUE(isGrey(picture.at(6, at))) << "the horizontal line at " << at;
    }
    EXPECT_TRUE(isWhite(picture.at(6, 6)));
    EXPECT_TRUE(isWhite(picture.at(8, 6))) << "no third column";
    EXPECT_TRUE(isWhite(picture.at(6, 8))) << "no third row";
    EXPECT_GT(picture.at(4, 6)[0], 150u) << "light grey";
}

TEST_F(PresentationView, CoilsAreAlwaysStrokedTextsAlwaysFilled)
{
    // The coil's torroid belongs to another primitive, so that each picture holds one record.
    auto torroid = newShape(*newPrimitive(), ShapeKindTorroid, rectValue(1, 1, 30, 30));
    struct Case {
        const char* what;
        int kind;
        Ref<Object> data;
        bool fill;
        bool drawnFilled;
    };
    // The coil refers to its torroid by primary key, not by sharing its primitive.
    const Ref<Object> coilData = Dictionary::withEntries({{"torroidKey"_s, torroid->primaryKey()}});
    // fill is what the record says and drawnFilled what must be seen. They part for the coil with
    // fill and the text without; the rectangles show that other kinds follow the record.
    const Case cases[] = {
        {"a coil with fill", ShapeKindCoil, coilData, true, false},
        {"a coil without fill", ShapeKindCoil, coilData, false, false},
        {"a text without fill", ShapeKindText, listOf({pointValue(2, 10), text("Ab")}), false, true},
        {"a rectangle with fill", ShapeKindRect, rectValue(4, 4, 10, 6), true, true},
        {"a rectangle without fill", ShapeKindRect, rectValue(4, 4, 10, 6), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new primitive for each case keeps the earlier shapes out of the picture. With 32 by 32
        // units in 160 points the scale is 5, the one given to the oracle.
        source->primitive = newPrimitive(32, 32);
        auto record = newShape(*source->primitive, c.kind, c.data);
        setNumber(*record, "param1", c.kind == ShapeKindText ? 12 : 0);
        setNumber(*record, "param2", 180);
        record->takeValueForKey(Number::numberWithInt(c.fill).get(), &"fill"_key);
        ASSERT_EQ(view->viewPointsPerSquareGrid(), 5);
        Picture drawn = Picture::of(*view);
        // Guards the comparison below, which two empty pictures would pass as well.
        EXPECT_GT(drawn.count(isBlack), 20u);
        EXPECT_EQ(differingPixels(drawn, oracleOf(*record, 5, c.drawnFilled, *Color::blackColor())), 0u);
        // If filling and stroking looked the same, the equality above would prove nothing about
        // which was used.
        EXPECT_NE(differingPixels(drawn, oracleOf(*record, 5, !c.drawnFilled, *Color::blackColor())), 0u) << "the other way differs";
    }
}

TEST_F(PresentationView, TorroidsAreLightGreySelectedRecordsRedAndLowerKindsLieBelow)
{
    auto primitive = newPrimitive(32, 32);
    source->primitive = primitive;
    auto torroid = newShape(*primitive, ShapeKindTorroid, rectValue(1, 1, 30, 30));
    torroid->takeValueForKey(Number::numberWithInt(1).get(), &"fill"_key);
    // The polyline comes before the filled rectangle in the primitive's list and is drawn after it.
    auto line = newShape(*primitive, ShapeKindPolyline, listOf({pointValue(8, 14), pointValue(22, 14)}));
    auto box = newShape(*primitive, ShapeKindRect, rectValue(10, 10, 10, 10));
    box->takeValueForKey(Number::numberWithInt(1).get(), &"fill"_key);
    auto pin = newConnector(*primitive, 16, 24, "P");
    auto shapes = membersOf(*primitive, "bezierPaths");
    // The polyline must come before the rectangle in the list, or its lying on top could be put
    // down to the list's order instead of the kinds.
    ASSERT_EQ(shapes->indexOfObjectIdenticalTo(line.get()), 1u);
    ASSERT_EQ(shapes->indexOfObjectIdenticalTo(box.get()), 2u);

    // At 5 points a unit: the ring from x 5 to 25, its hole from 25 to 135.
    Picture plain = Picture::of(*view);
    EXPECT_EQ(plain.at(15, 80), (Pixel {170, 170, 170})) << "the ring of the torroid, filled light grey";
    EXPECT_TRUE(isWhite(plain.at(80, 40))) << "its hole stays empty";
    // Pixel 60, 60 is unit 12, 12, inside the box that runs from 10 to 20.
    EXPECT_EQ(plain.at(60, 60), (Pixel {0, 0, 0})) << "the filled rectangle";
    // Pixel 105, 70 is unit 21, 14: still on the line, which ends at 22, but past the box's edge
    // at 20, so the black is the line's own.
    EXPECT_EQ(plain.at(105, 70), (Pixel {0, 0, 0})) << "the unselected polyline is black";
    // The connector at 16, 24 has its middle at pixel 80, 120; four pixels further on is its
    // darker outline.
    EXPECT_TRUE(isGrey(plain.at(80, 120)) && plain.at(80, 120)[0] > 100) << "an unselected connector is filled grey";
    EXPECT_LT(plain.at(80, 124)[0], 100u) << "and outlined black";

    // The design view paints its data source's selection; the presentation view selects nothing.
    source->shapes = Array::withObjects({line, torroid});
    // From here the source offers a selection. The presentation view is drawn again with the same
    // source to show that it takes no notice of it.
    source->connectors = Array::withObjects({pin});
    EXPECT_EQ(Picture::of(*view).at(15, 80), (Pixel {170, 170, 170}));
    auto design = make<PrimitiveDesignView>(makeRect(0, 0, 160, 160));
    design->setDesignViewDataSource(source.get());
    Picture selected = Picture::of(*design);
    EXPECT_TRUE(isRed(selected.at(3 * 4, 16 * 4))) << "the selected torroid, at 4 points a unit";
    // Unit 15, 14 lies on the line and inside the box, so red here means that the line was drawn
    // after the box.
    EXPECT_TRUE(isRed(selected.at(15 * 4, 14 * 4))) << "the selected polyline lies over the rectangle";
    // Unit 15, 17 is in the box but off the line, so the box shows its own black.
    EXPECT_EQ(selected.at(15 * 4, 17 * 4), (Pixel {0, 0, 0})) << "the unselected rectangle";
    EXPECT_TRUE(isRed(selected.at(16 * 4, 24 * 4))) << "the selected connector";
}
