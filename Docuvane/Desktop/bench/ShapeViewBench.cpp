// The design view over a primitive of 500 shapes of every kind (20 texts, 10 coils over 10
// torroids) and 10 connectors on a database file, in a shown offscreen window of 1,000 by 800
// points at zoom 1:
// - a redraw of the whole view into a bitmap, the paths built and placed (goal: at most 16 ms);
// - a zoom change, which drops every path, and the redraw that builds and places them again
//   (goal: at most 50 ms);
// - the hit test of a click on empty ground, which tries every record (press and release
//   delivered; goal: at most 1 ms);
// against the anchor of the graphics layer drawing the same prebuilt paths, scaled to the view,
// into the same bitmap.

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Docuvane/Desktop/tests/ShapeViewTestSupport.h"
#include "Docuvane/Shapes/CachedBezierPathExtension.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"

#include <vector>

namespace {

constexpr double viewWidth = 1000;
constexpr double viewHeight = 800;
constexpr int shapeCount = 500;
constexpr int textCount = 20;
constexpr int coilCount = 10;
constexpr int connectorCount = 10;

// The database file, the primitive and the design view drawing it, made once for every benchmark.
class ShapeBenchPrimitive : public ShapeDatabaseTest {
public:
    ShapeBenchPrimitive()
    {
        ensureOffscreenApplication();
        ensureDesktopKits();
        SetUp();
        source = make<ShapeViewSource>();
        source->primitive = newPrimitive(250, 200);
        fillPrimitive(*source->primitive);
        context->saveChanges();
        window = makeShownWindow(makeRect(0, 0, viewWidth, viewHeight));
        design = make<PrimitiveDesignView>(makeRect(0, 0, viewWidth, viewHeight));
        design->setDesignViewDataSource(source.get());
        design->showGrid(true);
        window->setContentView(design.get());
        bitmap = design->bitmapImageRepForCachingDisplayInRect(design->bounds());
    }
    void TestBody() override {}

    void redraw() { design->cacheDisplayInRect(design->bounds(), *bitmap); }

    // The records' paths in grid units, as the view builds them, scaled to its points.
    std::vector<Ref<BezierPath>> placedPaths()
    {
        auto scaling = AffineTransform::transform();
        scaling->scaleBy(design->viewPointsPerSquareGrid());
        std::vector<Ref<BezierPath>> paths;
        for (const auto& element : as<Array>(source->primitive->valueForKey("bezierPaths"_key))->elements()) {
            auto path = BezierPath::bezierPath();
            if (auto built = secureExistenceOfCachedBezierPathForBezierPath(as<OVObject>(element.get()), nullptr))
                path->appendBezierPath(*built);
            path->transformUsingAffineTransform(*scaling);
            paths.push_back(path);
        }
        for (const auto& element : as<Array>(source->primitive->valueForKey("connectors"_key))->elements()) {
            auto path = BezierPath::bezierPath();
            path->appendBezierPath(*secureExistenceOfCachedBezierPathForConnector(as<OVObject>(element.get()), nullptr));
            path->transformUsingAffineTransform(*scaling);
            paths.push_back(path);
        }
        return paths;
    }

    Ref<ShapeViewSource> source;
    Ref<Window> window;
    Ref<PrimitiveDesignView> design;
    Ref<BitmapImageRep> bitmap;

private:
    // Shapes in cells of 10 by 8 grid units, 25 a row, the texts and coils spread among them.
    void fillPrimitive(OVObject& primitive)
    {
        std::vector<Ref<OVObject>> torroids;
        for (int index = 0; index < shapeCount; ++index) {
            const double x = (index % 25) * 10 + 1;
            const double y = (index / 25) * 10 + 1;
            if (index % (shapeCount / textCount) == 1) {
                auto text = newShape(primitive, ShapeKindText, listOf({gridPoint(x, y), Ref<Object>(String::withUTF8("R" + std::to_string(index)))}));
                setNumber(*text, "param1", 3);
            } else if (index % (shapeCount / coilCount) == 2 && !torroids.empty()) {
                auto coil = newShape(primitive, ShapeKindCoil, Dictionary::withEntries({{"torroidKey"_s, torroids.back()->primaryKey()}}));
                setNumber(*coil, "param1", 0);
                setNumber(*coil, "param2", 180);
            } else if (index % (shapeCount / coilCount) == 0) {
                torroids.push_back(newShape(primitive, ShapeKindTorroid, rectValue(x, y, 7, 7)));
            } else {
                switch (index % 4) {
                case 0: newShape(primitive, ShapeKindRect, rectValue(x, y, 8, 6)); break;
                case 1: newShape(primitive, ShapeKindOval, rectValue(x, y, 8, 6)); break;
                case 2: newShape(primitive, ShapeKindPolyline, listOf({gridPoint(x, y), gridPoint(x + 4, y + 6), gridPoint(x + 8, y)})); break;
                default:
                    newShape(primitive, ShapeKindCurve, listOf({gridPoint(x, y), gridPoint(x + 2, y + 6), gridPoint(x + 6, y + 6), gridPoint(x + 8, y)}));
                    break;
                }
            }
        }
        for (int index = 0; index < connectorCount; ++index)
            newConnector(primitive, index * 20 + 5, 199, ("C" + std::to_string(index)).c_str());
    }
};

ShapeBenchPrimitive& benchPrimitive()
{
    static ShapeBenchPrimitive* primitive = new ShapeBenchPrimitive();
    return *primitive;
}

void BM_DesignViewRedraw(benchmark::State& state)
{
    ShapeBenchPrimitive& bench = benchPrimitive();
    bench.design->setZoomLevel(1);
    bench.redraw();
    for (auto _ : state)
        bench.redraw();
}
BENCHMARK(BM_DesignViewRedraw)->Unit(benchmark::kMillisecond);

void BM_DesignViewZoomChangeRebuildingEveryPath(benchmark::State& state)
{
    ShapeBenchPrimitive& bench = benchPrimitive();
    int zoom = 1;
    for (auto _ : state) {
        zoom = zoom == 1 ? 2 : 1;
        bench.design->setZoomLevel(zoom);
        bench.redraw();
    }
    bench.design->setZoomLevel(1);
}
BENCHMARK(BM_DesignViewZoomChangeRebuildingEveryPath)->Unit(benchmark::kMillisecond);

void BM_DesignViewClickHitTest(benchmark::State& state)
{
    ShapeBenchPrimitive& bench = benchPrimitive();
    bench.design->setZoomLevel(1);
    bench.redraw();
    // Between the cells' shapes, where nothing is hit, so every record is tried.
    const double x = 9.5 * 4;
    const double y = viewHeight - 9.5 * 4;
    for (auto _ : state) {
        postMousePress(*bench.window, x, y);
        postMouseRelease(*bench.window, x, y);
        deliverPostedInput();
    }
}
BENCHMARK(BM_DesignViewClickHitTest)->Unit(benchmark::kMicrosecond);

// The anchor: the same paths and the grid, built and scaled beforehand, drawn by the graphics layer
// alone as the view draws them (the grid's thinnest lines, texts filled, the rest stroked 2 wide)
// over white.
void BM_GraphicsLayerDrawingThePrebuiltPaths(benchmark::State& state)
{
    ShapeBenchPrimitive& bench = benchPrimitive();
    bench.design->setZoomLevel(1);
    const std::vector<Ref<BezierPath>> paths = bench.placedPaths();
    for (const auto& path : paths)
        path->setLineWidth(2);
    auto grid = BezierPath::bezierPath();
    for (double x = 0; x < viewWidth; x += 4) {
        grid->moveToPoint({x, 0});
        grid->lineToPoint({x, viewHeight});
    }
    for (double y = 0; y < viewHeight; y += 4) {
        grid->moveToPoint({0, y});
        grid->lineToPoint({viewWidth, y});
    }
    grid->setLineWidth(0);
    auto canvas = GraphicsContext::graphicsContextWithBitmapImageRep(*bench.bitmap);
    for (auto _ : state) {
        CurrentGraphicsContext current(*canvas);
        Color::whiteColor()->set();
        BezierPath::fillRect(makeRect(0, 0, viewWidth, viewHeight));
        Color::lightGrayColor()->set();
        grid->stroke();
        Color::blackColor()->set();
        for (size_t index = 0; index < paths.size(); ++index) {
            if (index % (shapeCount / textCount) == 1)
                paths[index]->fill();
            else
                paths[index]->stroke();
        }
    }
}
BENCHMARK(BM_GraphicsLayerDrawingThePrebuiltPaths)->Unit(benchmark::kMillisecond);

} // namespace
