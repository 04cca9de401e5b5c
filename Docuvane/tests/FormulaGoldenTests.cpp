// Formulas laid out and drawn on the real fonts: per fixture formula, a dump of every part's frame,
// lines and decorations, and a drawing at four pixels per point, compared with the files in
// tests/fixtures/formulas; exact probes look into bars and glyph interiors.
//
// To write the golden files anew:
//   TESSARINE_REGENERATE_GOLDEN=1 build/bin/DocuvaneTests --gtest_filter='FormulaGoldens.*'
#include "Docuvane/tests/FormulaTestSupport.h"

#include "Docuvane/Formulas/Decorations/SDMGlyphObject.h"
#include "Docuvane/Formulas/Decorations/SDMPathObject.h"
#include "Docuvane/Formulas/Kinds/SDMBlockParts.h"
#include "Docuvane/Formulas/Kinds/SDMBracketParts.h"
#include "Docuvane/Formulas/Kinds/SDMDerivationParts.h"
#include "Docuvane/Formulas/Kinds/SDMFactorialPart.h"
#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"
#include "Docuvane/Formulas/Kinds/SDMFunctionParts.h"
#include "Docuvane/Formulas/Kinds/SDMIntegralParts.h"
#include "Docuvane/Formulas/Kinds/SDMPhysicalValuePart.h"
#include "Docuvane/Formulas/Kinds/SDMRootPart.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Docuvane/Formulas/Kinds/SDMStackParts.h"
#include "Docuvane/Formulas/Kinds/SDMSumParts.h"
#include "Docuvane/Formulas/MathML/SDMPartGeneration.h"
#include "Docuvane/Formulas/Tables/SDMFunction.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Graphics/Drawing/GraphicsContext.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Drawing tests never open a display.
const int goldenOffscreenPlatform = setenv("QT_QPA_PLATFORM", "offscreen", 1);

constexpr double PixelsPerPoint = 4;
constexpr double PixelMargin = 8;

std::string fixturePath(const std::string& name) { return std::string(TEST_FIXTURES_DIR) + "/formulas/" + name; }

bool regenerating() { return std::getenv("TESSARINE_REGENERATE_GOLDEN") != nullptr; }

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return std::string(text) == "-0.00" ? "0.00" : text;
}

std::string rectText(const Rect& rect)
{
    return "{" + number(rect.origin.x) + ", " + number(rect.origin.y) + ", " + number(rect.size.width) + ", " + number(rect.size.height) + "}";
}

// One line per part, children indented below it, at the frames they are drawn in.
void dumpPart(SDMPart& part, Point origin, int depth, std::ostringstream& out)
{
    const std::string indent(static_cast<size_t>(2 * depth), ' ');
    const Size size = part.size();
    out << indent << part.objectClass().name();
    if (auto* text = as<SDMTextPart>(&part)) {
        const SDMFont font = text->font();
        out << " \"" << text->contents()->utf8() << "\" kind " << text->kind() << " " << font.name->utf8() << " " << number(font.size);
    }
    out << " frame " << rectText(Rect {origin, size});
    out << (part.hasAscender() ? " ascender " + number(part.ascender()) : " middleline " + number(part.middleline())) << "\n";
    auto* scheme = as<SDMSchemePart>(&part);
    if (scheme) {
        for (const Ref<SDMPathObject>& path : scheme->pathObjects()) {
            out << indent << "  path";
            for (size_t index = 0; index < path->bezierPath()->elementCount(); ++index) {
                std::span<const Point> points;
                path->bezierPath()->elementAtIndex(index, points);
                for (const Point& point : points)
                    out << " (" << number(point.x + path->offset().x) << ", " << number(point.y + path->offset().y) << ")";
            }
            out << "\n";
        }
        for (const Ref<SDMGlyphObject>& glyph : scheme->glyphObjects())
            out << indent << "  glyph " << glyph->glyph() << " " << number(glyph->font().size) << " at (" << number(glyph->location().x) << ", "
                << number(glyph->location().y) << ")\n";
    }
    auto* parent = as<SDMParentPart>(&part);
    if (!parent)
        return;
    for (size_t index = 0; index < parent->parts().size() && index < parent->rects().size(); ++index) {
        const Rect rect = parent->rects()[index]->rect();
        dumpPart(*parent->parts()[index], Point {origin.x + rect.origin.x, origin.y + rect.origin.y}, depth + 1, out);
    }
}

std::string layoutDump(SDMPart& formula)
{
    std::ostringstream out;
    dumpPart(formula, Point {}, 0, out);
    return out.str();
}

// The formula drawn in black on white, the formula's y downwards as in the document views.
Ref<BitmapImageRep> drawnFormula(SDMPart& formula)
{
    const Size size = formula.size();
    const size_t wide = static_cast<size_t>(std::ceil(size.width * PixelsPerPoint + 2 * PixelMargin));
    const size_t high = static_cast<size_t>(std::ceil(size.height * PixelsPerPoint + 2 * PixelMargin));
    auto bitmap = BitmapImageRep::imageRepWithPixelsWide(wide, high, false);
    auto context = GraphicsContext::graphicsContextWithBitmapImageRep(*bitmap);
    {
        CurrentGraphicsContext current(*context);
        context->concatTransform(AffineTransformStruct {PixelsPerPoint, 0, 0, -PixelsPerPoint, PixelMargin, static_cast<double>(high) - PixelMargin});
        formula.drawWithFrame(Rect {Point {}, size}, nullptr);
        context->flushGraphics();
    }
    return bitmap;
}

using Pixel = std::array<unsigned, 3>;

Pixel pixelOf(const BitmapImageRep& bitmap, size_t x, size_t yFromTop)
{
    unsigned samples[4] = {};
    bitmap.getPixel(samples, x, yFromTop);
    return {samples[0], samples[1], samples[2]};
}

// The pixel holding a point of the formula.
Pixel pixelAtPoint(const BitmapImageRep& bitmap, Point point)
{
    return pixelOf(bitmap, static_cast<size_t>(point.x * PixelsPerPoint + PixelMargin), static_cast<size_t>(point.y * PixelsPerPoint + PixelMargin));
}

// Pixels whose colour differs by more than a faint edge from the golden drawing.
size_t differingPixels(const BitmapImageRep& drawn, const BitmapImageRep& golden)
{
    size_t differing = 0;
    for (size_t y = 0; y < drawn.pixelsHigh(); ++y) {
        for (size_t x = 0; x < drawn.pixelsWide(); ++x) {
            const Pixel a = pixelOf(drawn, x, y);
            const Pixel b = pixelOf(golden, x, y);
            for (size_t channel = 0; channel < 3; ++channel) {
                if (std::abs(static_cast<int>(a[channel]) - static_cast<int>(b[channel])) > 48) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return differing;
}

void expectGoldenDump(const std::string& dump, const std::string& name)
{
    const std::string path = fixturePath(name + ".layout");
    if (regenerating())
        std::ofstream(path, std::ios::binary) << dump;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream stored;
    stored << file.rdbuf();
    EXPECT_EQ(file ? stored.str() : "(missing " + path + ")", dump);
}

void expectGoldenDrawing(const BitmapImageRep& drawn, const std::string& name)
{
    const std::string path = fixturePath(name + ".png");
    if (regenerating()) {
        Ref<Data> png = drawn.representationUsingType(BitmapImageFileType::PNG, nullptr);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->bytes()), static_cast<std::streamsize>(png->length()));
    }
    Ref<Data> stored = Data::withContentsOfFile(*String::withUTF8(path));
    Ref<BitmapImageRep> golden = stored ? BitmapImageRep::imageRepWithData(*stored) : nullptr;
    ASSERT_TRUE(golden) << "no drawing at " << path;
    ASSERT_EQ(golden->pixelsWide(), drawn.pixelsWide());
    ASSERT_EQ(golden->pixelsHigh(), drawn.pixelsHigh());
    // Antialiased edges may shade differently elsewhere; the shapes may not move.
    EXPECT_LE(differingPixels(drawn, *golden), drawn.pixelsWide() * drawn.pixelsHigh() / 200) << name;
}

// Where every glyph and line of the formula lies, with the part that owns it.
struct Decoration {
    SDMSchemePart* part;
    Rect frame;
};

void collectDecorated(SDMPart& part, Point origin, std::vector<Decoration>& found)
{
    const Size size = part.size();
    if (auto* scheme = as<SDMSchemePart>(&part); scheme && (!scheme->glyphObjects().empty() || !scheme->pathObjects().empty()))
        found.push_back(Decoration {scheme, Rect {origin, size}});
    auto* parent = as<SDMParentPart>(&part);
    if (!parent)
        return;
    for (size_t index = 0; index < parent->parts().size() && index < parent->rects().size(); ++index) {
        const Rect rect = parent->rects()[index]->rect();
        collectDecorated(*parent->parts()[index], Point {origin.x + rect.origin.x, origin.y + rect.origin.y}, found);
    }
}

// The glyph's outline where it is drawn in the formula's space.
Ref<BezierPath> drawnOutline(const SDMGlyphObject& glyph, const Rect& frame)
{
    Ref<Font> font = Font::fontWithName(*glyph.font().name, glyph.font().size);
    auto outline = BezierPath::bezierPath();
    if (!font)
        return outline;
    font->appendOutlineOfGlyph(glyph.glyph(), Point {}, *outline);
    const double x = std::ceil(frame.origin.x + glyph.location().x);
    const double y = std::ceil(frame.origin.y + frame.size.height - glyph.location().y);
    auto place = AffineTransform::transform();
    place->setTransformStruct(AffineTransformStruct {1, 0, 0, -1, x, y});
    outline->transformUsingAffineTransform(*place);
    return outline;
}

// A point of the formula whose whole pixel, and the pixels around it, lie inside the outline: a
// pixel there is covered completely, so it must be exactly black.
std::optional<Point> pointDeepInside(const BezierPath& outline)
{
    const Rect bounds = outline.bounds();
    const double step = 1 / PixelsPerPoint;
    for (double y = bounds.minY(); y < bounds.maxY(); y += step) {
        for (double x = bounds.minX(); x < bounds.maxX(); x += step) {
            const double left = std::floor(x * PixelsPerPoint) / PixelsPerPoint;
            const double top = std::floor(y * PixelsPerPoint) / PixelsPerPoint;
            bool inside = true;
            for (double dy = -step; dy <= 2 * step && inside; dy += step / 2)
                for (double dx = -step; dx <= 2 * step && inside; dx += step / 2)
                    inside = outline.containsPoint(Point {left + dx, top + dy});
            if (inside)
                return Point {left + step / 2, top + step / 2};
        }
    }
    return std::nullopt;
}

// Every glyph has ink deep inside it, and every horizontal line ink at its middle: the glyph
// and line positions of the layout are where the pixels are.
void expectInkInsideDecorations(SDMPart& formula, const BitmapImageRep& drawn, const std::string& name)
{
    std::vector<Decoration> decorated;
    collectDecorated(formula, Point {}, decorated);
    int probes = 0;
    for (const Decoration& decoration : decorated) {
        for (const Ref<SDMGlyphObject>& glyph : decoration.part->glyphObjects()) {
            std::optional<Point> inside = pointDeepInside(*drawnOutline(*glyph, decoration.frame));
            ASSERT_TRUE(inside) << name << ": glyph " << glyph->glyph() << " has no interior";
            EXPECT_EQ(pixelAtPoint(drawn, *inside), (Pixel {0, 0, 0})) << name << ": glyph " << glyph->glyph() << " at " << inside->x << ", " << inside->y;
            ++probes;
        }
        for (const Ref<SDMPathObject>& path : decoration.part->pathObjects()) {
            const BezierPath& line = *path->bezierPath();
            for (size_t index = 1; index < line.elementCount(); ++index) {
                std::span<const Point> from;
                std::span<const Point> to;
                line.elementAtIndex(index - 1, from);
                line.elementAtIndex(index, to);
                if (from.empty() || to.empty() || from.back().y != to.back().y || std::abs(to.back().x - from.back().x) < 2)
                    continue;
                const Point middle {decoration.frame.origin.x + path->offset().x + (from.back().x + to.back().x) / 2,
                    decoration.frame.origin.y + path->offset().y + from.back().y};
                EXPECT_EQ(pixelAtPoint(drawn, middle), (Pixel {0, 0, 0})) << name << ": line at y " << middle.y;
                ++probes;
            }
        }
    }
    EXPECT_GT(probes, 0) << name << " has nothing to probe";
}

// The fixture formulas.

Ref<SDMExpressionPart> fractionFormula()
{
    auto fraction = kindWith<SDMFractionPart>({{identifierLeaf("a"), operatorLeaf("+"), identifierLeaf("b")}, {numberLeaf("2"), identifierLeaf("c")}});
    return rowWith({identifierLeaf("y"), operatorLeaf("="), fraction});
}

Ref<SDMExpressionPart> rootWithDegreeFormula()
{
    auto root = kindWith<SDMRootPart>({{identifierLeaf("x"), operatorLeaf("+"), numberLeaf("1")}, {numberLeaf("3")}});
    return rowWith({identifierLeaf("y"), operatorLeaf("="), root});
}

Ref<SDMExpressionPart> fencedPowerFormula()
{
    auto power = kindWith<SDMSuperPart>({{identifierLeaf("a"), operatorLeaf("+"), identifierLeaf("b")}, {numberLeaf("2")}});
    return rowWith({power, operatorLeaf("="), identifierLeaf("c")});
}

Ref<SDMExpressionPart> sumWithLimitsFormula()
{
    auto term = kindWith<SDMSubPart>({{identifierLeaf("x")}, {identifierLeaf("i")}});
    const std::vector<SDMPartList> argument {{term}};
    const SDMQualifiedPartLists qualified {{"bvar"_s, {identifierLeaf("i")}}, {"lowlimit"_s, {numberLeaf("1")}}, {"uplimit"_s, {identifierLeaf("n")}}};
    auto sum = SDMSchemePart::createPart<SDMSumPart>(&argument, &qualified);
    return rowWith({identifierLeaf("s"), operatorLeaf("="), sum});
}

Ref<SDMExpressionPart> matrixFormula()
{
    auto matrix = SDMBlockPart::blockWithMatrixRows<SDMMatrixPart>(
        {{{identifierLeaf("a")}, {identifierLeaf("b")}}, {{identifierLeaf("c")}, {kindWith<SDMFractionPart>({{numberLeaf("1")}, {numberLeaf("2")}})}}});
    return rowWith({identifierLeaf("M"), operatorLeaf("="), matrix});
}

Ref<SDMExpressionPart> caseStructureFormula()
{
    auto cases = SDMBlockPart::blockWithMatrixRows<SDMCaseStructurePart>({{{identifierLeaf("x")}, {identifierLeaf("x"), operatorLeaf("≥"), numberLeaf("0")}},
        {{operatorLeaf("-"), identifierLeaf("x")}, {identifierLeaf("x"), operatorLeaf("<"), numberLeaf("0")}}});
    return rowWith({identifierLeaf("f"), operatorLeaf("="), cases});
}

Ref<SDMExpressionPart> vectorAndBinomialFormula()
{
    auto vector = make<SDMVectorPart>();
    vector->initWithNumberOfRows(3);
    const char* entries[] = {"1", "2", "3"};
    for (size_t row = 0; row < 3; ++row)
        static_cast<SDMExpressionPart&>(*vector->parts()[row]).appendPart(numberLeaf(entries[row]));
    auto binomial = kindWith<SDMNOverKPart>({{identifierLeaf("n")}, {identifierLeaf("k")}});
    return rowWith({identifierLeaf("v"), operatorLeaf("="), vector, operatorLeaf("+"), binomial});
}

Ref<SDMExpressionPart> physicalValueFormula()
{
    auto unit = kindWith<SDMFractionPart>({{identifierLeaf("m")}, {kindWith<SDMSuperPart>({{identifierLeaf("s")}, {numberLeaf("2")}})}});
    auto value = kindWith<SDMPhysicalValuePart>({{numberLeaf("9.81")}, {unit}});
    return rowWith({identifierLeaf("g"), operatorLeaf("="), value});
}

Ref<SDMExpressionPart> productAndSquareRootFormula()
{
    const std::vector<SDMPartList> factor {{kindWith<SDMSubPart>({{identifierLeaf("a")}, {identifierLeaf("k")}})}};
    const SDMQualifiedPartLists limits {{"bvar"_s, {identifierLeaf("k")}}, {"lowlimit"_s, {numberLeaf("1")}}, {"uplimit"_s, {identifierLeaf("N")}}};
    auto product = SDMSchemePart::createPart<SDMProductPart>(&factor, &limits);
    auto root = kindWith<SDMRootPart>({{identifierLeaf("x")}});
    return rowWith({product, operatorLeaf("-"), root});
}

Ref<SDMExpressionPart> inlineFractionFormula()
{
    auto formula = rowWith({identifierLeaf("y"), operatorLeaf("="), kindWith<SDMFractionPart>({{identifierLeaf("a")}, {identifierLeaf("b")}})});
    formula->setTextFormula(true);
    return formula;
}

Ref<SDMExpressionPart> functionAndMappingFormula()
{
    auto sine = make<SDMFunctionPart>();
    sine->initWithFunction(SDMFunctionManager::functionForScreen(*"sin"_s).get());
    sine->setSubParts({identifierLeaf("a"), operatorLeaf("+"), identifierLeaf("b")});
    auto mapping = make<SDMMappingPart>();
    mapping->initWithName(*"f"_s, SDMPartList {identifierLeaf("x"), identifierLeaf("y")});
    auto limit = make<SDMFunctionPart>();
    const SDMPartList approach {identifierLeaf("n")};
    limit->initWithFunction(SDMFunctionManager::functionForScreen(*"lim"_s).get(), &approach);
    limit->setSubParts({kindWith<SDMFractionPart>({{numberLeaf("1")}, {identifierLeaf("n")}})});
    return rowWith({identifierLeaf("y"), operatorLeaf("="), sine, operatorLeaf("+"), mapping, operatorLeaf("+"), limit});
}

Ref<SDMExpressionPart> integralWithLimitsFormula()
{
    const std::vector<SDMPartList> slots {{kindWith<SDMSuperPart>({{identifierLeaf("x")}, {numberLeaf("2")}})}, {identifierLeaf("x")}};
    const SDMQualifiedPartLists limits {{"lowlimit"_s, {numberLeaf("0")}}, {"uplimit"_s, {numberLeaf("1")}}};
    auto integral = SDMSchemePart::createPart<SDMIntegralPart>(&slots, &limits);
    auto line = kindWith<SDMLIntegralPart>({{identifierLeaf("E"), identifierLeaf("ds")}});
    return rowWith({identifierLeaf("I"), operatorLeaf("="), integral, operatorLeaf("+"), line});
}

Ref<SDMExpressionPart> derivativeFormula()
{
    Ref<SDMPart> derivative = SDMPartGeneration::partForSequence(
        *"<apply><diff/><bvar><ci>x</ci><degree><cn>2</cn></degree></bvar><apply><sin/><ci>x</ci></apply></apply>"_s, nullptr);
    return rowWith({identifierLeaf("y"), operatorLeaf("="), derivative});
}

Ref<SDMExpressionPart> bracketsFormula()
{
    auto absolute = SDMSchemePart::createPart<SDMAbsolutePart>();
    absolute->argument()->setParts({identifierLeaf("x")});
    auto evaluation = SDMSchemePart::createPart<SDMDeterminedPart>();
    evaluation->integrand()->setParts({kindWith<SDMFractionPart>({{identifierLeaf("x")}, {numberLeaf("2")}})});
    evaluation->bvar()->setParts({identifierLeaf("x")});
    evaluation->lowlimit()->setParts({numberLeaf("0")});
    evaluation->uplimit()->setParts({numberLeaf("1")});
    auto angle = SDMSchemePart::createPart<SDMSpikyBracketPart>();
    angle->argument()->setParts({identifierLeaf("a")});
    angle->suffix()->setParts({identifierLeaf("s")});
    auto factorial = make<SDMFactorialPart>();
    factorial->takeOverTextPart(*numberLeaf("5"));
    return rowWith({absolute, operatorLeaf("+"), evaluation, operatorLeaf("+"), angle, operatorLeaf("+"), factorial});
}

struct Fixture {
    const char* name;
    std::function<Ref<SDMExpressionPart>()> formula;
    bool drawn;
};

const Fixture fixtures[] = {
    {"fraction", fractionFormula, true},
    {"root-with-degree", rootWithDegreeFormula, true},
    {"fenced-power", fencedPowerFormula, true},
    {"sum-with-limits", sumWithLimitsFormula, true},
    {"matrix", matrixFormula, true},
    {"case-structure", caseStructureFormula, true},
    {"vector-and-binomial", vectorAndBinomialFormula, false},
    {"physical-value", physicalValueFormula, false},
    {"product-and-square-root", productAndSquareRootFormula, false},
    {"inline-fraction", inlineFractionFormula, false},
    {"function-and-mapping", functionAndMappingFormula, true},
    {"integral-with-limits", integralWithLimitsFormula, true},
    {"derivative", derivativeFormula, true},
    {"brackets", bracketsFormula, true},
};

} // namespace

TEST(FormulaGoldens, LayoutDumpsOnTheRealFonts)
{
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        Ref<SDMExpressionPart> formula = fixture.formula();
        expectGoldenDump(layoutDump(*formula), fixture.name);
    }
}

TEST(FormulaGoldens, DrawingsMatchAndInkFillsBarsAndGlyphs)
{
    (void)goldenOffscreenPlatform;
    for (const Fixture& fixture : fixtures) {
        if (!fixture.drawn)
            continue;
        SCOPED_TRACE(fixture.name);
        Ref<SDMExpressionPart> formula = fixture.formula();
        Ref<BitmapImageRep> drawn = drawnFormula(*formula);
        expectGoldenDrawing(*drawn, fixture.name);
        expectInkInsideDecorations(*formula, *drawn, fixture.name);
    }
}

TEST(FormulaGoldens, EveryFormulaIsFreedWhenDroppedAfterLayoutDrawingAndObservation)
{
    if (!Class::liveCountsKept())
        GTEST_SKIP() << "this build keeps no live counts";
    const char* const classNames[] = {"SDMTextPart", "SDMExpressionPart", "SDMFractionPart", "SDMRootPart", "SDMSubPart", "SDMSuperPart", "SDMVectorPart",
        "SDMNOverKPart", "SDMSumPart", "SDMProductPart", "SDMMatrixPart", "SDMCaseStructurePart", "SDMPhysicalValuePart", "SDMFunctionPart",
        "SDMMappingPart", "SDMIntegralPart", "SDMLIntegralPart", "SDMDerivationPart", "SDMDerivationEnumerator", "SDMDerivationDenominator",
        "SDMAbsolutePart", "SDMDeterminedPart", "SDMSpikyBracketPart", "SDMFactorialPart", "SDMFencer", "SDMRectObject",
        "SDMGlyphObject", "SDMPathObject"};
    const auto liveParts = [&] {
        long live = 0;
        for (const char* name : classNames) {
            const Class* cls = Class::named(name);
            live += cls ? cls->liveCount() : 0;
        }
        return live;
    };
    const long before = liveParts();
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        {
            Ref<SDMExpressionPart> formula = fixture.formula();
            formula->addObserversInParts();
            drawnFormula(*formula);
            // A change deep inside posts up the tree and re-lays the path out.
            SDMExpressionPart* deepest = formula.get();
            for (SDMParentPart* parent = formula.get(); parent;) {
                auto found = std::find_if(parent->parts().begin(), parent->parts().end(), [](const Ref<SDMPart>& child) { return as<SDMParentPart>(child.get()); });
                parent = found == parent->parts().end() ? nullptr : as<SDMParentPart>(found->get());
                if (auto* row = as<SDMExpressionPart>(parent))
                    deepest = row;
            }
            ASSERT_NE(deepest, formula.get());
            deepest->appendPart(identifierLeaf("z"));
            drawnFormula(*formula);
            EXPECT_GT(liveParts(), before);
        }
        EXPECT_EQ(liveParts(), before) << "observation, fences and decorations keep nothing alive";
    }
}
