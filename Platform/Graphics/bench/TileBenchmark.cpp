// One map tile: 10,000 antialiased stroked segments and 500 labels into a 256 by 256 bitmap.
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int WayCount = 500;
constexpr int SegmentsPerWay = 20;
constexpr int LabelCount = 500;

struct Way {
    Ref<BezierPath> path;
    Ref<Color> color;
};

struct Label {
    Ref<String> text;
    Point point;
    double angle;
};

struct Tile {
    std::vector<Way> ways;
    std::vector<Label> labels;
    Ref<Dictionary> labelAttributes;
};

// Ways of 20 segments wandering across the tile, each step up to maximumStep points in x and y,
// with round caps and joins (every fifth dashed): seven in ten 1 point wide, two 2 to 3, one 5 to 6
// like a map's paths, streets and main roads. Street names, a third of them turned along their
// street.
Tile makeTile(double maximumStep)
{
    std::mt19937 random(47);
    std::uniform_real_distribution<double> coordinate(0, 256);
    std::uniform_real_distribution<double> step(-maximumStep, maximumStep);
    std::uniform_real_distribution<double> angle(-80, 80);
    std::uniform_int_distribution<int> narrow(2, 3);
    std::uniform_int_distribution<int> wide(5, 6);
    auto width = [&](int way) { return way % 10 < 7 ? 1 : way % 10 < 9 ? narrow(random) : wide(random); };
    const char* names[] = {"Hauptstraße", "Am Markt", "Bahnhofstr.", "Lindenweg", "Kirchgasse", "B 27", "Mühlbach"};
    Tile tile;
    for (int way = 0; way < WayCount; ++way) {
        Ref<BezierPath> path = BezierPath::bezierPath();
        Point point {coordinate(random), coordinate(random)};
        path->moveToPoint(point);
        for (int segment = 0; segment < SegmentsPerWay; ++segment) {
            point = {point.x + step(random), point.y + step(random)};
            path->lineToPoint(point);
        }
        path->setLineWidth(width(way));
        path->setLineCapStyle(LineCapStyle::Round);
        path->setLineJoinStyle(LineJoinStyle::Round);
        if (way % 5 == 0) {
            const double dashes[] = {4, 4};
            path->setLineDash(dashes, 0);
        }
        tile.ways.push_back({path, Color::colorWithCalibratedRed(way % 7 / 7.0, 0.5, 1 - way % 3 / 3.0, 1)});
    }
    for (int label = 0; label < LabelCount; ++label)
        tile.labels.push_back({String::withUTF8(names[label % 7]), {coordinate(random), coordinate(random)}, label % 3 == 0 ? angle(random) : 0});
    tile.labelAttributes = Dictionary::withEntries({{String::withUTF8(FontAttributeName), Font::systemFontOfSize(11)},
        {String::withUTF8(ForegroundColorAttributeName), Color::darkGrayColor()}});
    return tile;
}

void drawWays(const Tile& tile)
{
    Color::whiteColor()->setFill();
    BezierPath::fillRect(makeRect(0, 0, 256, 256));
    for (const Way& way : tile.ways) {
        way.color->setStroke();
        way.path->stroke();
    }
}

void drawLabels(const Tile& tile)
{
    for (const Label& label : tile.labels) {
        if (label.angle == 0) {
            drawAtPoint(*label.text, label.point, tile.labelAttributes.get());
            continue;
        }
        GraphicsContext::saveGraphicsState();
        Ref<AffineTransform> transform = AffineTransform::transform();
        transform->translateXBy(label.point.x, label.point.y);
        transform->rotateByDegrees(label.angle);
        transform->concat();
        drawAtPoint(*label.text, {0, 0}, tile.labelAttributes.get());
        GraphicsContext::restoreGraphicsState();
    }
}

template <void (*Draw)(const Tile&)>
void drawIntoTile(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const Tile tile = makeTile(static_cast<double>(state.range(0)));
    Ref<BitmapImageRep> bitmap = BitmapImageRep::imageRepWithPixelsWide(256, 256, false);
    Ref<GraphicsContext> context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    CurrentGraphicsContext current(*context);
    for (auto _ : state) {
        Draw(tile);
        benchmark::ClobberMemory();
    }
}

void drawTile(const Tile& tile)
{
    drawWays(tile);
    drawLabels(tile);
}

void BM_MapTile(benchmark::State& state)
{
    drawIntoTile<drawTile>(state);
    state.counters["segments"] = WayCount * SegmentsPerWay;
    state.counters["labels"] = LabelCount;
}
// Steps of up to 6 points give segments of about 3.5 points, as in a detailed map; steps of up to
// 20 points about 11 points, which paint the tile over several times.
BENCHMARK(BM_MapTile)->Arg(6)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_MapTileWaysOnly(benchmark::State& state) { drawIntoTile<drawWays>(state); }
BENCHMARK(BM_MapTileWaysOnly)->Arg(6)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_MapTileLabelsOnly(benchmark::State& state) { drawIntoTile<drawLabels>(state); }
BENCHMARK(BM_MapTileLabelsOnly)->Arg(6)->Unit(benchmark::kMillisecond);

// The anchor: the same ways as plain arrays of points, only transformed to pixels, no drawing.
void BM_MapTileGeometryOnly(benchmark::State& state)
{
    const Tile tile = makeTile(static_cast<double>(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        for (const Way& way : tile.ways) {
            for (const Point& point : way.path->points())
                sum += point.x * 1.0001 + (256 - point.y);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MapTileGeometryOnly)->Arg(6)->Unit(benchmark::kMillisecond);

} // namespace
