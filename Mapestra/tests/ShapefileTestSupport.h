#pragma once

// Shapefiles written and read back by pyshp (Debian package python3-pyshp), a reader and writer of
// the format independent of the engine's, and land outlines around the towns of the synthetic map.
// The system ships no land outlines, so the tests make their own.

#include "Mapestra/tests/SyntheticMapSupport.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// A polygon's or polyline's parts, each a list of points.
using ShapeParts = std::vector<std::vector<Point>>;

inline const char* pyshpMissing() { return "python3 with pyshp (Debian package python3-pyshp) is not available"; }

// Runs python3 with pyshp on the script; the standard output, or nothing when it did not run.
inline std::optional<std::string> runPyshpScript(const std::string& script, const std::vector<std::string>& arguments = {})
{
    auto list = MutableArray::array();
    list->addObject(String::withUTF8("-c").get());
    list->addObject(String::withUTF8("import shapefile\n" + script).get());
    for (const std::string& argument : arguments)
        list->addObject(String::withUTF8(argument).get());
    Ref<Data> output;
    Ref<Data> error;
    if (Task::run(*String::withUTF8("/usr/bin/python3"), list.get(), nullptr, &output, &error) != 0)
        return std::nullopt;
    return output ? std::string(output->view()) : std::string();
}

inline bool pyshpAvailable()
{
    static const bool available = runPyshpScript("print(shapefile.__version__)").has_value();
    return available;
}

// A number as Python reads it back to the same double, whatever the locale.
inline std::string pythonNumber(double value)
{
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

inline double numberOfPythonText(const std::string& text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

inline std::string pythonParts(const ShapeParts& parts)
{
    std::string text = "[";
    for (const auto& part : parts) {
        text += "[";
        for (const Point& point : part)
            text += "[" + pythonNumber(point.x) + "," + pythonNumber(point.y) + "],";
        text += "],";
    }
    return text + "]";
}

// One shape of a file being written: "w.poly(...)", "w.line(...)", "w.point(x, y)",
// "w.multipoint(...)", "w.null()".
inline std::string pyshpPolygon(const ShapeParts& rings) { return "w.poly(" + pythonParts(rings) + ")"; }
inline std::string pyshpPolyline(const ShapeParts& lines) { return "w.line(" + pythonParts(lines) + ")"; }
inline std::string pyshpPoint(Point point) { return "w.point(" + pythonNumber(point.x) + "," + pythonNumber(point.y) + ")"; }

// Writes the shapes with pyshp into "<path without .shp>.shp" (with its shx and dbf); the shape
// type is pyshp's (1 point, 3 polyline, 5 polygon, 8 multipoint).
inline bool writeShapefileWithPyshp(const std::string& path, int shapeType, const std::vector<std::string>& shapes)
{
    std::string script = "import sys\nw = shapefile.Writer(sys.argv[1], shapeType=" + std::to_string(shapeType) + ")\n"
                         "w.field('name', 'C')\n";
    for (const std::string& shape : shapes)
        script += shape + "\nw.record('')\n";
    script += "w.close()\n";
    return runPyshpScript(script, {path}).has_value();
}

// What pyshp reads back: per shape its type and parts.
struct PyshpShape {
    int type = 0;
    ShapeParts parts;
};

inline std::optional<std::vector<PyshpShape>> readShapefileWithPyshp(const std::string& path)
{
    const char* script = "import sys\n"
                         "r = shapefile.Reader(sys.argv[1])\n"
                         "for shape in r.shapes():\n"
                         "    print('S', shape.shapeType)\n"
                         "    starts = list(getattr(shape, 'parts', [0]))\n"
                         "    for index, point in enumerate(shape.points):\n"
                         "        if index in starts: print('P')\n"
                         "        print('X', repr(point[0]), repr(point[1]))\n";
    auto output = runPyshpScript(script, {path});
    if (!output)
        return std::nullopt;
    std::vector<PyshpShape> shapes;
    std::istringstream lines(*output);
    std::string tag;
    while (lines >> tag) {
        if (tag == "S") {
            shapes.emplace_back();
            lines >> shapes.back().type;
        } else if (tag == "P") {
            shapes.back().parts.emplace_back();
        } else if (tag == "X") {
            std::string x, y;
            lines >> x >> y;
            if (shapes.back().parts.empty())
                shapes.back().parts.emplace_back();
            shapes.back().parts.back().push_back({numberOfPythonText(x), numberOfPythonText(y)});
        }
    }
    return shapes;
}

// The extent of a town's street nodes.
inline Rect syntheticTownBounds(const SyntheticMap& map, int town, int grid)
{
    double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
    for (int row = 0; row < grid; ++row) {
        for (int column = 0; column < grid; ++column) {
            const SyntheticNode& node = map.node(syntheticTownNode(town, row, column));
            left = std::min(left, node.x);
            right = std::max(right, node.x);
            bottom = std::min(bottom, node.y);
            top = std::max(top, node.y);
        }
    }
    return makeRect(left, bottom, right - left, top - bottom);
}

// Land outlines around the towns: per town a polygon reaching the margin beyond its streets, with
// a bay cut into its south-east corner, clockwise as outer rings are.
inline ShapeParts landOutlineAroundTown(const SyntheticMap& map, int town, int grid, double margin)
{
    const Rect bounds = syntheticTownBounds(map, town, grid);
    const double left = bounds.minX() - margin, right = bounds.maxX() + margin;
    const double bottom = bounds.minY() - margin, top = bounds.maxY() + margin;
    const double bayX = right - margin, bayY = bottom + margin;
    return {{{left, bottom}, {left, top}, {right, top}, {right, bayY}, {bayX, bayY}, {bayX, bottom}, {left, bottom}}};
}

inline bool writeLandOutlinesAroundTowns(const std::string& path, const SyntheticMap& map, int towns, int grid, double margin)
{
    std::vector<std::string> shapes;
    for (int town = 0; town < towns; ++town)
        shapes.push_back(pyshpPolygon(landOutlineAroundTown(map, town, grid, margin)));
    return writeShapefileWithPyshp(path, 5, shapes);
}
