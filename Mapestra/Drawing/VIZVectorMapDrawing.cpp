/*
 * Decodes shape data into lists of paths, labels, shields, locations and lines and paints them as
 * one map picture. The visible section has to be set first, as decoding uses it and the map height
 * derived from it governs line widths, inlays and label styles. Painting goes from bottom to top:
 * background, path frames, inlays, labels and shields, locations, lines and legend. Both path
 * passes rely on the paths being sorted, so that kinds lie in drawing order and each kind forms
 * one run. Labels and shields share a set of covered rectangles, in which the earlier one keeps
 * its place.
 */
#include "Mapestra/Drawing/VIZVectorMapDrawing.h"

#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Drawing/VIZMapLabel.h"
#include "Mapestra/Drawing/VIZMapLine.h"
#include "Mapestra/Drawing/VIZMapLoc.h"
#include "Mapestra/Drawing/VIZMapPath.h"
#include "Mapestra/Drawing/VIZMapShield.h"
#include "Mapestra/Geometry/VIZRectObject.h"
#include "Mapestra/Stream/VIZFlatShapeStream.h"
#include "Mapestra/Styles/VIZMapStyle.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <limits>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

DEFINE_CLASS(VIZVectorMapDrawing, Object);

namespace {

constexpr double legendMargin = 15;
constexpr double legendLineSpacing = 3;
constexpr double legendExtraWidth = 18;
constexpr double legendTextInset = 4;

// Courier 12 for the calling thread (fonts are per thread), in the given colour.
Ref<Dictionary> legendTextStyle(const Color* color)
{
    // The font and the black style are made once for each thread; a style in another colour is
    // built anew at each call around the same font.
    thread_local const Ref<Font> courier = Font::fontWithName(*"Courier"_s, 12);
    thread_local const Ref<Dictionary> black = Dictionary::withEntries(
        {{String::withUTF8(FontAttributeName), courier}, {String::withUTF8(ForegroundColorAttributeName), Color::blackColor()}});
    if (!color)
        return black;
    return Dictionary::withEntries({{String::withUTF8(FontAttributeName), courier},
        {String::withUTF8(ForegroundColorAttributeName), Ref<Color>(const_cast<Color*>(color))}});
}

Ref<String> legendText(const String& key, const Dictionary& entry)
{
    // A nil result makes drawLegendBox leave the entry out.
    return as<String>(nilForNull(entry.objectForKey(key)));
}

// The paths of a list that are no area, stroked, and the areas, filled, in the colour of their
// kind; each run of one kind sets its colour and width once.
template <class Step>
void forEachRunOfKind(const Array& paths, Step step)
{
    // This start value is no way kind, so the first path begins a run even if its kind is -1.
    int32_t runKind = std::numeric_limits<int32_t>::min();
    bool drawsRun = false;
    for (const auto& element : paths.elements()) {
        auto* path = static_cast<VIZMapPath*>(element.get());
        // The step keeps what beginRun set up for all draws of the run. When beginRun returns
        // false, the remaining paths of that kind are skipped without asking again.
        if (path->kind() != runKind) {
            runKind = path->kind();
            drawsRun = step.beginRun(runKind);
        }
        if (drawsRun)
            step.draw(*path);
    }
}

} // namespace

VIZVectorMapDrawing::VIZVectorMapDrawing()
    : mapPaths_(MutableArray::array())
    , mapShields_(MutableArray::array())
    , mapLabels_(MutableArray::array())
    , mapLocs_(MutableArray::array())
    , mapLines_(MutableArray::array())
{
}

VIZVectorMapDrawing::~VIZVectorMapDrawing() = default;

void VIZVectorMapDrawing::setVisibleMapSection(Rect section)
{
    visibleMapSection_ = section;
    // The height in km is derived here only, so line widths, label styles and the inlay mode
    // follow the section without further calls.
    heightOfVisibleMapInKm_ = VIZMapStyle::kmForVisibleHeight(section.size.height);
}

// Only stores the data; the lists change when decodeShapeData runs.
void VIZVectorMapDrawing::setShapeData(Ref<Data> data) { shapeData_ = std::move(data); }

void VIZVectorMapDrawing::setLegendDics(Ref<Array> legendDics) { legendDics_ = std::move(legendDics); }

void VIZVectorMapDrawing::setBezierPathsForLand(Ref<Array> paths) { bezierPathsForLand_ = std::move(paths); }

void VIZVectorMapDrawing::addMapLoc(VIZMapLoc& loc)
{
    SRLog("addMapLoc %@", &loc);
    // A later decodeShapeData replaces the whole list, so locations added by hand have to be added
    // after it.
    mapLocs_->addObject(&loc);
}

void VIZVectorMapDrawing::removeAllPathsAndMapLabels()
{
    // The land shapes, the legend entries and the shape data stay, so the background is still
    // drawn as before.
    for (MutableArray* list : {mapPaths_.get(), mapLabels_.get(), mapLocs_.get(), mapLines_.get(), mapShields_.get()})
        list->removeAllObjects();
}

void VIZVectorMapDrawing::decodeShapeData(Size imageSize)
{
    Ref<VIZFlatShapeStream> stream = VIZFlatShapeStream::streamWithData(shapeData_, visibleMapSection_, imageSize);
    // Without a stream the lists keep what they held before.
    if (!stream) {
        SRLog("decodeShapeData without shape data");
        return;
    }
    Ref<Array> land, paths, labels, shields, locs, lines;
    stream->scanData(&land, &paths, &labels, &shields, &locs, &lines);
    bezierPathsForLand_ = land;
    // The lists are copied into mutable arrays because they are sorted and added to later. The
    // land shapes are only read and are kept as they come.
    mapPaths_ = MutableArray::withArray(*paths);
    mapLabels_ = MutableArray::withArray(*labels);
    mapShields_ = MutableArray::withArray(*shields);
    mapLocs_ = MutableArray::withArray(*locs);
    mapLines_ = MutableArray::withArray(*lines);
    // Only the paths are sorted here; the labels keep the order of the stream until sortMapLabels
    // is called.
    sortMapPaths();
}

void VIZVectorMapDrawing::sortMapPaths()
{
    mapPaths_->sortUsingComparator(
        [](Object* left, Object* right) { return static_cast<VIZMapPath*>(left)->compare(*static_cast<VIZMapPath*>(right)); });
}

void VIZVectorMapDrawing::sortMapLabels()
{
    // The order decides who wins a contested place: drawLabelsAndShields goes through the list
    // from the front, so cities come before villages and road names last.
    mapLabels_->sortUsingComparator(
        [](Object* left, Object* right) { return static_cast<VIZMapLabel*>(left)->compare(*static_cast<VIZMapLabel*>(right)); });
}

float VIZVectorMapDrawing::lineWithForKind(int32_t kind) const { return VIZMapStyle::lineWithForKind(kind, heightOfVisibleMapInKm_); }

// The covered rectangles are those of the latest label pass, which empties them at its start and
// fills them as it draws.
bool VIZVectorMapDrawing::writableLabelRect(const Rect& rect) const { return coveredRects_.isFree(rect); }

void VIZVectorMapDrawing::drawRect(const Rect& dirtyRect)
{
    drawBackground(dirtyRect);
    // Has to be settled before drawPaths, which passes the flag on when it asks for the frame
    // colours.
    drawPrimaryInLays_ = drawOtherInLays_ = VIZMapStyle::isInlayMode(heightOfVisibleMapInKm_);
    SRLog("draw _mapPaths ... %d", static_cast<int>(mapPaths_->count()));
    drawPaths();
    if (drawPrimaryInLays_)
        drawInlays();
    drawLabelsAndShields();
    drawLocsAndLines();
    if (drawLegend_)
        drawLegendBox(dirtyRect);
}

void VIZVectorMapDrawing::drawBackground(const Rect& dirtyRect) const
{
    // Without land shapes the whole rectangle is land. Filling it with the sea colour first, as
    // below, would leave nothing but sea.
    if (!bezierPathsForLand_ || bezierPathsForLand_->count() == 0) {
        VIZMapStyle::landColor().setFill();
        BezierPath::fillRect(dirtyRect);
        return;
    }
    VIZMapStyle::seaColor().setFill();
    BezierPath::fillRect(dirtyRect);
    VIZMapStyle::landColor().setFill();
    for (const auto& path : bezierPathsForLand_->elements())
        static_cast<BezierPath*>(path.get())->fill();
}

void VIZVectorMapDrawing::drawPaths() const
{
    struct FramePass {
        const VIZVectorMapDrawing& drawing;
        float width = 0;
        bool beginRun(int32_t kind)
        {
            // The width belongs to the run and is kept for its draws; only the paths that are
            // lines use it.
            width = drawing.lineWithForKind(kind);
            Color* color = VIZMapStyle::colorForKind(kind, drawing.drawPrimaryInLays_);
            if (!color) {
                SRLog("We are not drawing ways of kind %@", VIZMapPath::stringForWaykind(kind));
                return false;
            }
            // Sets fill and stroke colour together, since a run may consist of areas or of lines.
            color->set();
            return true;
        }
        void draw(VIZMapPath& path) const
        {
            BezierPath& bezierPath = path.bezierPath();
            if (path.isClosedPath()) {
                bezierPath.fill();
                return;
            }
            // The inlay pass dashes railways; the frame is whole.
            if (!bezierPath.lineDash().empty())
                bezierPath.setLineDash({}, 0);
            // Set for every path, because the paths are shared with the inlay pass, which leaves
            // its own width on them.
            bezierPath.setLineWidth(width);
            bezierPath.stroke();
        }
    };
    forEachRunOfKind(*mapPaths_, FramePass {*this});
}

void VIZVectorMapDrawing::drawInlays() const
{
    struct InlayPass {
        const VIZVectorMapDrawing& drawing;
        std::optional<VIZMapStyle::Inlay> inlay;
        bool beginRun(int32_t kind)
        {
            // The inlay is chosen from the width of the frame below it, so both passes have to use
            // the same km height.
            inlay = VIZMapStyle::inlayForKind(kind, drawing.lineWithForKind(kind));
            if (!inlay)
                return false;
            inlay->color->set();
            return true;
        }
        void draw(VIZMapPath& path) const
        {
            // Areas are already filled and have no frame to lay anything into.
            if (path.isClosedPath())
                return;
            BezierPath& bezierPath = path.bezierPath();
            bezierPath.setLineWidth(inlay->width);
            // Also set when the inlay is not dashed, which clears a pattern the path may still
            // carry. Both branches are written as spans because the conditional needs one common
            // type.
            bezierPath.setLineDash(inlay->dashed ? std::span<const double>(VIZMapStyle::inlayDashPattern) : std::span<const double>(), 0);
            bezierPath.stroke();
        }
    };
    // Inlays are a second pass over all paths and not drawn together with their frames: this way
    // they lie above every frame, and the edge of one road does not cut through the inlay of
    // another where they cross.
    forEachRunOfKind(*mapPaths_, InlayPass {*this, std::nullopt});
}

void VIZVectorMapDrawing::drawLabelsAndShields()
{
    // Emptied for each picture; otherwise the labels would collide with their own places from the
    // last drawing.
    coveredRects_.clear();
    for (const auto& element : mapLabels_->elements()) {
        auto* label = static_cast<VIZMapLabel*>(element.get());
        // The style is class-wide, so it has to be chosen anew for each label, before attributes,
        // labelRect and drawLabel read it. Preparing all labels in a loop of their own would
        // measure and draw them in the style of the last one.
        label->prepareForMapWithKm(heightOfVisibleMapInKm_);
        if (!label->attributes())
            continue;
        const Rect rect = label->labelRect();
        // The comparison is written negated so that a width that is not a number is turned away as
        // well. The rectangle object only serves as a test here and is not kept.
        if (!(rect.size.width > 0) || !writableLabelRect(rect) || !VIZRectObject::initWithRect(rect))
            continue;
        coveredRects_.add(rect);
        label->drawLabel();
    }
    // Shields come after all labels and so give way to them; among themselves the earlier one
    // stays.
    for (const auto& element : mapShields_->elements()) {
        auto* shield = static_cast<VIZMapShield*>(element.get());
        const Rect rect = shield->labelRect();
        if (!(rect.size.width > 0) || !writableLabelRect(rect))
            continue;
        if (!VIZRectObject::initWithRect(rect)) {
            SRLog("Creating RectObject failed!");
            continue;
        }
        shield->drawShield();
        coveredRects_.add(rect);
    }
}

void VIZVectorMapDrawing::drawLocsAndLines() const
{
    SRLog("Draw %lu mapLocs ... _drawTextMarks %d", static_cast<unsigned long>(mapLocs_->count()), drawTextMarks_ ? 1 : 0);
    std::set<std::pair<double, double>> taken;
    for (const auto& element : mapLocs_->elements()) {
        auto* loc = static_cast<VIZMapLoc*>(element.get());
        if (drawTextMarks_)
            loc->enableMark();
        else
            loc->disableMark();
        // Three locations at (100, 100) end up at (100, 100), (103, 103) and (106, 106). Only
        // exactly equal points count as taken. The shift stays in the location, so the next
        // drawing finds them apart and moves none of them again.
        while (taken.count({loc->point().x, loc->point().y}) > 0)
            loc->driftPoint();
        taken.insert({loc->point().x, loc->point().y});
    }
    // Drawn in a loop of its own once all places are settled; the lines follow and lie over the
    // marks.
    for (const auto& element : mapLocs_->elements())
        static_cast<VIZMapLoc*>(element.get())->drawLoc();
    for (const auto& element : mapLines_->elements())
        static_cast<VIZMapLine*>(element.get())->drawLine();
}

void VIZVectorMapDrawing::drawLegendBox(const Rect& dirtyRect) const
{
    const Ref<String> denotationKey = "denotation"_s;
    const Ref<String> colorKey = "colorString"_s;
    const size_t entries = legendDics_ ? legendDics_->count() : 0;
    Ref<String> longest = String::string();
    std::vector<std::pair<Ref<String>, Ref<String>>> usable;
    for (size_t index = 0; index < entries; ++index) {
        auto* entry = as<Dictionary>(legendDics_->objectAtIndex(index));
        Ref<String> denotation = entry ? legendText(*denotationKey, *entry) : nullptr;
        Ref<String> color = entry ? legendText(*colorKey, *entry) : nullptr;
        if (!denotation || !color)
            continue;
        usable.emplace_back(denotation, color);
        // The number of characters is enough to find the widest text, as all characters of Courier
        // have the same width.
        if (denotation->length() > longest->length())
            longest = denotation;
    }
    const Ref<String> bullet = String::withCharacter(u'\u2022');
    const Ref<Dictionary> style = legendTextStyle(nullptr);
    const Size measured = sizeWithAttributes(*String::format("%@ %@", bullet, longest), style.get());
    const double lineHeight = measured.height + legendLineSpacing;
    const double boxWidth = measured.width + legendExtraWidth;
    // One line more than there are entries, for the title. With 3 entries and a text height of 14
    // a line takes 17 and the box 68.
    const double boxHeight = static_cast<double>(entries + 1) * lineHeight;
    // The box hangs 15 left of the right edge of the rectangle being drawn: with an edge at 800
    // and a text 120 wide it is 138 wide and starts at x 647. Its y is fixed at 15.
    const Rect box = makeRect(dirtyRect.minX() + dirtyRect.size.width - legendMargin - boxWidth, legendMargin, boxWidth, boxHeight);
    Color::whiteColor()->setFill();
    BezierPath::fillRect(box);
    Color::blackColor()->setStroke();
    Ref<BezierPath> frame = BezierPath::bezierPathWithRect(makeRect(box.minX() + 0.5, box.minY() + 0.5, box.size.width - 1, box.size.height - 1));
    frame->setLineWidth(1);
    frame->stroke();
    const double textX = box.minX() + legendTextInset;
    drawAtPoint(*"Legende:"_s, {textX, boxHeight}, style.get());
    // Lines are placed by decreasing y, from the title downwards. In the example the title is at
    // 68 and the entries at 51, 34 and 17, inside the box from 15 to 83.
    double y = boxHeight;
    for (const auto& [denotation, colorText] : usable) {
        y -= lineHeight;
        Ref<Color> color = Color::colorWithString(*colorText);
        // Where the colour text yields no colour, the entry is written in black.
        drawAtPoint(*String::format("%@ %@", bullet, denotation), {textX, y}, legendTextStyle(color.get()).get());
    }
}
