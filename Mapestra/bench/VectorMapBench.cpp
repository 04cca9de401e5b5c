// Vector maps: a full redraw of a city-size section (p50 and p99 beside QPainter drawing the same
// paths, fills and texts at the same places), the flat shape stream written and read, tile
// fetches of map presentations from the database and from tile files, and loading a shapefile.

#include "Mapestra/tests/ShapefileTestSupport.h"
#include "Mapestra/tests/SyntheticShapeStreamSupport.h"

#include "Mapestra/bench/MapDatabaseBenchSupport.h"
#include "Mapestra/Drawing/VIZCoveredRects.h"
#include "Mapestra/Drawing/VIZMapLabel.h"
#include "Mapestra/Drawing/VIZMapPath.h"
#include "Mapestra/Drawing/VIZMapShield.h"
#include "Mapestra/Drawing/VIZVectorMapDrawing.h"
#include "Mapestra/Presentation/VIZMapPresentation.h"
#include "Mapestra/Styles/VIZMapStyle.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs benchmarks over shared input that cityStream, presentationData and outlinesFile each build
// once, at their first call, which their users make before the timed loop. decodedCity turns the
// stream into a drawing; RedrawCitySection draws it, while qtSceneOf copies its paths, labels and
// shields into plain Qt values that paintQtScene paints, so both redraws show the same content.
// The two stream readers go over the same bytes, once into objects and once into bare pixels.
// Building the presentation data moves the process to a new root prefix, and the order of steps in
// its constructor matters for that.
constexpr double pictureWide = 1280;
constexpr double pictureHigh = 800;
// The densest towns the generator makes (25 × 25 streets, nearly touching), and a section of
// about 0.1 × 0.07 degrees over four of them.
constexpr int denseGrid = 25;
// Longitude and latitude of the corner, then width and height in degrees. The stream is written
// for this rectangle, and the drawing and both readers map with it too, so they must keep sharing
// it.
constexpr Rect citySection = makeRect(8.51, 50.11, 0.1, 0.07);

// The city's stream: land outlines around its towns, the ways, roads and places of the section.
const Ref<MutableData>& cityStream()
{
    // The lambda runs at the first call and the result lives until the program ends, so the
    // returned reference stays valid and later benchmarks reuse the same bytes.
    static const Ref<MutableData> stream = [] {
        SyntheticMap map = generateSyntheticMap(5, 20, denseGrid);
        SyntheticShapeStream shapes;
        // The loop goes over the 20 towns asked of the generator above, and the outlines take the
        // same grid number as the map. Change these numbers together.
        for (int town = 0; town < 20; ++town) {
            const ShapeParts outline = landOutlineAroundTown(map, town, denseGrid, 0.003);
            // The first part of the outline is the one used, so there must be at least one part.
            std::vector<Point> points(outline.front().begin(), outline.front().end());
            shapes.addBody(VIZFlatShapeFormat::PolylineChunk, make<VIZFlatPolyline>(points, VIZFlatShapeFormat::LandOutlineKind)->serializedData().get());
        }
        shapes.addTile(*syntheticMapTile(map), citySection);
        return shapes.data();
    }();
    return stream;
}

Ref<VIZVectorMapDrawing> decodedCity()
{
    // The section and the data are set before decoding, which works them into pixels of the given
    // size. That size has to match the bitmap and the QImage drawn into, or the two redraws would
    // not cover the same picture.
    auto drawing = make<VIZVectorMapDrawing>();
    drawing->setVisibleMapSection(citySection);
    drawing->setShapeData(cityStream());
    drawing->decodeShapeData(makeSize(pictureWide, pictureHigh));
    return drawing;
}

// Percentiles of the iterations' times, in milliseconds.
void reportPercentiles(benchmark::State& state, std::vector<double> milliseconds)
{
    std::sort(milliseconds.begin(), milliseconds.end());
    // Takes the sorted time at the fraction of the count, rounded down and held to the last index.
    // With 300 times, p50 is index 150 and p99 is index 297, leaving two slower ones above it. The
    // list must hold at least one time.
    auto at = [&](double fraction) { return milliseconds[std::min(milliseconds.size() - 1, static_cast<size_t>(fraction * static_cast<double>(milliseconds.size())))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
}

void RedrawCitySection(benchmark::State& state)
{
    Ref<VIZVectorMapDrawing> drawing = decodedCity();
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(static_cast<size_t>(pictureWide), static_cast<size_t>(pictureHigh), false);
    auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    std::vector<double> times;
    for (auto _ : state) {
        // Each redraw is timed by hand because percentiles need the single times, which the
        // library's own total does not give.
        const auto start = std::chrono::steady_clock::now();
        {
            // The inner scope ends before the clock is read, so making the context current and
            // giving it up again both count in the sample.
            CurrentGraphicsContext current(*context);
            drawing->drawRect(makeRect(0, 0, pictureWide, pictureHigh));
        }
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    reportPercentiles(state, times);
    state.SetLabel(std::to_string(drawing->mapPaths().count()) + " paths, " + std::to_string(drawing->mapLabels().count()) + " labels, "
        + std::to_string(drawing->mapShields().count()) + " shields, " + std::to_string(drawing->bezierPathsForLand()->count()) + " outlines");
}
// The fixed count gives the percentiles here and those of the QPainter run the same number of
// samples.
BENCHMARK(RedrawCitySection)->Unit(benchmark::kMillisecond)->Iterations(300);

// What the anchor draws: the same paths, fills and texts, taken from the decoded drawing.
struct QtText {
    QPointF point;
    // In degrees, counted counterclockwise; paintQtScene negates it because QPainter turns
    // clockwise.
    float angle;
    QString text;
    QFont font;
    QColor color;
};
// Holds Qt values and no references into the drawing, so painting it calls nothing of the map
// classes except for the sea and land colours.
struct QtScene {
    std::vector<QPainterPath> land;
    struct Stroke {
        QPainterPath path;
        QColor color;
        double width;
        // Set for closed paths, which are filled with the colour; the width then goes unused.
        bool fill;
        bool dashed;
    };
    // Kept in painting order: the base strokes and fills first, then the inlays that lie on top of
    // them.
    std::vector<Stroke> strokes;
    std::vector<QtText> texts;
    // Goes with shieldColors index by index, so the two lists must grow together.
    std::vector<QRectF> shields;
    std::vector<QColor> shieldColors;
};

QColor qtColor(const Color& color)
{
    // The components are read as red, green and blue, so the colour is converted first. When the
    // conversion gives nothing, the colour is used as it is. The Ref keeps the converted colour
    // alive while its components are read.
    Ref<Color> rgb = color.colorUsingColorSpaceName(*"NSCalibratedRGBColorSpace"_s);
    const Color& used = rgb ? *rgb : color;
    return QColor::fromRgbF(static_cast<float>(used.redComponent()), static_cast<float>(used.greenComponent()),
        static_cast<float>(used.blueComponent()), static_cast<float>(used.alphaComponent()));
}

// In the picture's pixels, rows from the top.
QPointF qtPoint(Point point) { return {point.x, pictureHigh - point.y}; }

// Rebuilds the path element by element, turning heights into rows on the way: a point at height
// 100 lands in row 700 of 800. A curve brings three points, its two control points and then its
// end, in the order cubicTo takes them.
QPainterPath qtPath(const BezierPath& path)
{
    QPainterPath qt;
    for (size_t index = 0; index < path.elementCount(); ++index) {
        std::span<const Point> points;
        switch (path.elementAtIndex(index, points)) {
        case BezierPathElement::MoveTo:
            qt.moveTo(qtPoint(points[0]));
            break;
        case BezierPathElement::LineTo:
            qt.lineTo(qtPoint(points[0]));
            break;
        case BezierPathElement::CurveTo:
            qt.cubicTo(qtPoint(points[0]), qtPoint(points[1]), qtPoint(points[2]));
            break;
        case BezierPathElement::ClosePath:
            qt.closeSubpath();
            break;
        }
    }
    return qt;
}

QtScene qtSceneOf(VIZVectorMapDrawing& drawing)
{
    QtScene scene;
    for (const auto& path : drawing.bezierPathsForLand()->elements())
        scene.land.push_back(qtPath(*static_cast<BezierPath*>(path.get())));
    const float km = drawing.heightOfVisibleMapInKm();
    const bool inlays = VIZMapStyle::isInlayMode(km);
    for (const auto& element : drawing.mapPaths().elements()) {
        auto* path = static_cast<VIZMapPath*>(element.get());
        const float width = drawing.lineWithForKind(path->kind());
        // A kind without a colour adds no stroke or fill.
        if (Color* color = VIZMapStyle::colorForKind(path->kind(), inlays))
            scene.strokes.push_back({qtPath(path->bezierPath()), qtColor(*color), width, path->isClosedPath(), false});
    }
    // Inlays get a second pass of their own. Added together with the base strokes, the inlay of
    // one road would be painted over by the wide stroke of a later road crossing it.
    for (const auto& element : drawing.mapPaths().elements()) {
        auto* path = static_cast<VIZMapPath*>(element.get());
        // Closed paths get no inlay, and neither does any path when the section's scale is outside
        // the inlay mode.
        auto inlay = inlays && !path->isClosedPath() ? VIZMapStyle::inlayForKind(path->kind(), drawing.lineWithForKind(path->kind())) : std::nullopt;
        if (inlay)
            scene.strokes.push_back({qtPath(path->bezierPath()), qtColor(*inlay->color), inlay->width, false, inlay->dashed});
    }
    // The labels and shields the drawing draws, the same way kept clear of each other.
    VIZCoveredRects covered;
    // Labels claim their rectangles in list order: one that overlaps a rectangle already taken is
    // dropped, so an earlier label wins over a later one.
    for (const auto& element : drawing.mapLabels().elements()) {
        auto* label = static_cast<VIZMapLabel*>(element.get());
        label->prepareForMapWithKm(km);
        Ref<Dictionary> style = label->attributes();
        const Rect rect = label->labelRect();
        // Written as a negated test so that a width or height that is not a number is refused
        // along with zero and negative ones.
        if (!style || !(rect.size.width > 0 && rect.size.height > 0) || !covered.isFree(rect))
            continue;
        covered.add(rect);
        auto* font = as<Font>(style->objectForKey(FontAttributeName));
        QFont qtFont("DejaVu Sans");
        // The cast drops fractions, so a size of 10.5 becomes 10 pixels; a style without a font
        // gets 10.
        qtFont.setPixelSize(static_cast<int>(font ? font->pointSize() : 10));
        scene.texts.push_back({qtPoint(label->point()), label->kind() == VIZMapLabel::RoadNameKind ? label->angle() : 0.0f,
            QString::fromStdString(label->name()->utf8()), qtFont, QColor(64, 64, 64)});
    }
    // Shields go through the same covered rectangles after the labels, so a shield gives way to a
    // label at the same place.
    for (const auto& element : drawing.mapShields().elements()) {
        auto* shield = static_cast<VIZMapShield*>(element.get());
        const Rect rect = shield->labelRect();
        if (!(rect.size.width > 0 && rect.size.height > 0) || !covered.isFree(rect))
            continue;
        covered.add(rect);
        // QRectF starts at the top left, so the upper edge is flipped: a shield from height 100 to
        // 120 starts at row 680.
        scene.shields.push_back(QRectF(rect.minX(), pictureHigh - rect.maxY(), rect.size.width, rect.size.height));
        scene.shieldColors.push_back(qtColor(*shield->color()));
        QFont bold("DejaVu Sans");
        bold.setPixelSize(11);
        bold.setBold(true);
        // The shield's text joins the other texts, which paintQtScene paints after the ellipses;
        // painted earlier it would disappear under them.
        scene.texts.push_back({qtPoint(shield->origin()), 0.0f, QString::fromStdString(shield->ref()->utf8()), bold, Qt::white});
    }
    return scene;
}

void paintQtScene(QPainter& painter, const QtScene& scene)
{
    // Filling the whole picture covers what the last round left in the image, which all rounds
    // share.
    painter.fillRect(QRectF(0, 0, pictureWide, pictureHigh), qtColor(VIZMapStyle::seaColor()));
    // drawPath uses both pen and brush, so the pen is switched off to leave the land without an
    // outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(qtColor(VIZMapStyle::landColor()));
    for (const QPainterPath& path : scene.land)
        painter.drawPath(path);
    for (const auto& stroke : scene.strokes) {
        if (stroke.fill) {
            painter.fillPath(stroke.path, stroke.color);
            continue;
        }
        QPen pen(stroke.color, stroke.width);
        // Qt counts dash lengths in pen widths. Dividing by the width keeps dashes and gaps 4
        // pixels long: a pen 2 wide gets the pattern 2, 2.
        if (stroke.dashed)
            pen.setDashPattern({4 / stroke.width, 4 / stroke.width});
        painter.strokePath(stroke.path, pen);
    }
    for (size_t index = 0; index < scene.shields.size(); ++index) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(scene.shieldColors[index]);
        // The filled ellipse is 2 pixels larger on each side than the white ring drawn next, which
        // leaves a coloured rim around the ring.
        painter.drawEllipse(scene.shields[index].adjusted(-2, -2, 2, 2));
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(scene.shields[index]);
    }
    for (const QtText& text : scene.texts) {
        // Saving and restoring keeps one text's move and turn from adding to the next one's. The
        // move comes before the turn, so a text turns about its own starting point.
        painter.save();
        painter.setFont(text.font);
        painter.setPen(text.color);
        painter.translate(text.point);
        painter.rotate(-text.angle);
        painter.drawText(QPointF(0, 0), text.text);
        painter.restore();
    }
}

void QPainterAnchorOfTheSameSection(benchmark::State& state)
{
    Ref<VIZVectorMapDrawing> drawing = decodedCity();
    // Decoding and converting happen here, ahead of the loop, so the samples hold nothing but
    // painting.
    const QtScene scene = qtSceneOf(*drawing);
    QImage image(static_cast<int>(pictureWide), static_cast<int>(pictureHigh), QImage::Format_RGB32);
    // Declared after the image so that the painter is destroyed first, as Qt asks of a painter and
    // its device.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        paintQtScene(painter, scene);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    reportPercentiles(state, times);
    state.SetLabel(std::to_string(scene.strokes.size()) + " strokes and fills, " + std::to_string(scene.texts.size()) + " texts");
}
BENCHMARK(QPainterAnchorOfTheSameSection)->Unit(benchmark::kMillisecond)->Iterations(300);

void WriteShapeStream(benchmark::State& state)
{
    auto tile = syntheticMapTile(generateSyntheticMap(5, 20, denseGrid));
    size_t bytes = 0;
    for (auto _ : state) {
        // A new stream each round, so writing starts from empty. Unlike cityStream, this one takes
        // the tile without a section and has no land outlines.
        SyntheticShapeStream stream;
        stream.addTile(*tile);
        bytes = stream.data()->length();
        benchmark::DoNotOptimize(bytes);
    }
    // Multiplies the length of the last round's stream, which counts on each round writing the
    // same tile to the same length.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.SetLabel(std::to_string(bytes) + " bytes");
}
BENCHMARK(WriteShapeStream)->Unit(benchmark::kMillisecond);

// Reading into drawing objects (paths, labels measured in their fonts, shields) ...
void ReadShapeStreamIntoDrawingObjects(benchmark::State& state)
{
    const Data& stream = *cityStream();
    for (auto _ : state) {
        // Declared inside the loop, so releasing the objects of a round is part of its time.
        Ref<Array> land, paths, labels, shields, locs, lines;
        // The cast removes a const that the reference above added; the object itself is a
        // MutableData. Other benchmarks read the same stream, so nothing may change it here.
        VIZFlatShapeStream::streamWithData(Ref<Data>(const_cast<Data*>(&stream)), citySection, makeSize(pictureWide, pictureHigh))
            ->scanData(&land, &paths, &labels, &shields, &locs, &lines);
        benchmark::DoNotOptimize(paths->count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.length()));
}
BENCHMARK(ReadShapeStreamIntoDrawingObjects)->Unit(benchmark::kMillisecond);

// ... beside the bare pass over its bodies and points into pixels.
void ReadShapeStreamBodiesOnly(benchmark::State& state)
{
    const Data& stream = *cityStream();
    const VIZFlatShapeFormat::PixelMapping mapping(citySection, makeSize(pictureWide, pictureHigh));
    for (auto _ : state) {
        VIZFlatShapeFormat::ChunkReader reader({stream.bytes(), stream.length()});
        VIZFlatShapeFormat::Chunk chunk {};
        // Gives the pixels a use, so the compiler cannot drop the work of computing them.
        double sum = 0;
        while (reader.next(chunk)) {
            if (chunk.type != VIZFlatShapeFormat::PolylineChunk)
                continue;
            if (auto polyline = VIZFlatShapeFormat::readPolylineBody(chunk.body)) {
                // A point that maps to no pixel adds 0 to the sum.
                for (uint32_t index = 0; index < polyline->count; ++index)
                    sum += mapping.pixel(polyline->point(index)).value_or(Point {}).x;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    // Counts the whole stream, with the chunks that are stepped over, so the rate compares
    // directly with reading into objects.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.length()));
}
BENCHMARK(ReadShapeStreamBodiesOnly)->Unit(benchmark::kMillisecond);

// A root prefix of its own holding the map database of 120 towns (12 rows of 10, covering 6 × 6
// fine tiles and more) and its tile folders.
struct PresentationData {
    PresentationData()
    {
        folder = FileManager::defaultManager().createPrivateTemporaryDirectory();
        const std::string root = folder->utf8();
        std::filesystem::create_directories(root + "/Library/SQLite/Databases");
        // The path is asked for before setRootPrefix below. Afterwards it would be looked up under
        // the new folder, and the link would point at itself.
        std::filesystem::create_directory_symlink(ProcessInfo::pathUnderRoot(*"/Library/Bundles"_s)->utf8(), root + "/Library/Bundles");
        // Holds for the whole process and is not set back here, so benchmarks run after this one
        // keep the new root.
        ProcessInfo::setRootPrefix(*folder);
        auto context = createMapDatabase(*String::withUTF8(root + "/Library/SQLite/Databases/VIZ.sqlite"));
        storeSyntheticMap(*context, generateSyntheticMap(3, 120, 6));
        // Shut down before the presentation opens the same database file.
        context->shutdown();
        database = VIZMapPresentation::presentationWithDatabase(&*"VIZ.sqlite"_s, &*"localhost"_s, &*"root"_s, &*""_s, 2);
        if (!database)
            throw std::runtime_error("no database presentation");
        const Ref<String> fine = folder->stringByAppendingPathComponent(*"S_0.1"_s);
        FileManager::defaultManager().createDirectoryAtPath(*fine, true);
        // Both ends count and the numbers are tenths of a degree: 84 to 91 and 500 to 507 are 8 ×
        // 8 = 64 tiles. The largest fetch asks for 85 to 90 and 501 to 506, so the files reach one
        // tile beyond it on each side. They are written from the database's own tiles, which gives
        // both presentations the same map.
        const Ref<Array> tiles = database->mapTilesForLeftRoughX(84, 500, 91, 507, 1);
        for (const auto& tile : tiles->elements())
            static_cast<VIZMapTile*>(tile.get())->writeNewTileToDirectory(*fine);
        files = VIZMapPresentation::presentationWithPath(fine.get());
    }

    Ref<String> folder;
    Ref<VIZMapPresentation> database;
    Ref<VIZMapPresentation> files;
};

PresentationData& presentationData()
{
    // If the constructor throws, the object does not count as built, and the next call tries
    // again.
    static PresentationData data;
    return data;
}

// The tiles of a square of 1, 3 × 3 or 6 × 6 fine tiles from 8.5_50.1, with an empty cache each
// time: argument 0 the database, 1 the tile files.
void FetchTilesOfAPresentation(benchmark::State& state)
{
    PresentationData& data = presentationData();
    VIZMapPresentation& presentation = state.range(0) == 0 ? *data.database : *data.files;
    const auto side = static_cast<int32_t>(state.range(1));
    size_t ways = 0;
    for (auto _ : state) {
        // Emptying the cache lies inside the timed loop and counts in the result. Without it,
        // later rounds could be answered from tiles already held.
        presentation.releaseAllCachedTiles();
        Ref<Array> tiles = presentation.mapTilesForLeftRoughX(85, 501, 85 + side - 1, 501 + side - 1, 1);
        // Reset each round so that the label tells the ways of one fetch and not their sum over
        // the rounds.
        ways = 0;
        for (const auto& tile : tiles->elements())
            ways += static_cast<VIZMapTile*>(tile.get())->highways().count() + static_cast<VIZMapTile*>(tile.get())->ways().count();
    }
    state.SetLabel(std::string(state.range(0) == 0 ? "database, " : "files, ") + std::to_string(side * side) + " tiles, "
        + std::to_string(ways) + " ways");
}
BENCHMARK(FetchTilesOfAPresentation)->ArgsProduct({{0, 1}, {1, 3, 6}})->Unit(benchmark::kMillisecond);

// World-size land outlines: 4,000 polygons of 250 points each, made and written by pyshp.
const std::string& outlinesFile()
{
    static const std::string path = [] {
        const std::string file = FileManager::defaultManager().createPrivateTemporaryDirectory()->utf8() + "/outlines.shp";
        // The 80 columns by 50 rows of ellipses reach from about -171.5 to 163.3 and from -76.2 to
        // 73.2 degrees without touching each other. The negative angle makes the rings clockwise,
        // as shapefiles want outer rings, and repeating the first point closes them, so 251 points
        // are stored for each. The script uses the shapefile module without importing it, so
        // runPyshpScript has to supply that.
        const char* script = "import math, sys\n"
                             "w = shapefile.Writer(sys.argv[1], shapeType=5)\n"
                             "w.field('name', 'C')\n"
                             "for polygon in range(4000):\n"
                             "    x, y = -170 + (polygon % 80) * 4.2, -75 + (polygon // 80) * 3.0\n"
                             "    ring = [(x + 1.5 * math.cos(-2 * math.pi * i / 250), y + 1.2 * math.sin(-2 * math.pi * i / 250)) for i in range(250)]\n"
                             "    w.poly([ring + [ring[0]]])\n"
                             "    w.record('')\n"
                             "w.close()\n";
        if (!runPyshpScript(script, {file}))
            throw std::runtime_error(pyshpMissing());
        return file;
    }();
    return path;
}

void LoadShapefile(benchmark::State& state)
{
    const std::string& path = outlinesFile();
    for (auto _ : state) {
        // A new object each round, so that nothing loaded before is reused.
        auto file = make<VIZShapeFile>(String::withUTF8(path));
        // The section is the whole world, so the streamed run has the same 4,000 polygons before
        // it as the whole one.
        const bool loaded = state.range(0) == 0 ? file->loadShapeFile() : file->loadShapeFileWithVisibleMapSection(makeRect(-180, -90, 360, 180));
        if (!loaded)
            state.SkipWithError("the shapefile did not load");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
    state.SetLabel(state.range(0) == 0 ? "whole" : "streamed");
}
BENCHMARK(LoadShapefile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The anchor: the same file's bytes read.
void ReadTheShapefilesBytes(benchmark::State& state)
{
    const std::string& path = outlinesFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(Data::withContentsOfFile(*String::withUTF8(path))->length());
    // The same byte count as in LoadShapefile, so the two rates can be set side by side to see
    // what parsing adds to reading.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(ReadTheShapefilesBytes)->Unit(benchmark::kMillisecond);

} // namespace
