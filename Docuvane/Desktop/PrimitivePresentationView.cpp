/*
 * Draws a primitive in three stages: the scale is worked out from the bounds and the primitive's
 * size, each record's path is turned into a placed copy at that scale, and the copies are painted.
 * drawRect drives this and asks the data source for the primitive anew each time, so nothing here
 * holds on to it. Shapes and connectors share one dictionary of placed copies, keyed by object ID,
 * which placedBezierPath fills and the remove methods empty. The selection comes from virtual
 * methods that answer nil here, so red appears only through a subclass that overrides them.
 */
#include "Docuvane/Desktop/PrimitivePresentationView.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Desktop/PrimitiveViewDataSources.h"
#include "Docuvane/Shapes/CachedBezierPathExtension.h"
#include "Docuvane/Shapes/ShapeRecordData.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <algorithm>
#include <array>
#include <cmath>

DEFINE_CLASS(PrimitivePresentationView, GSImageView,
    c.method("setPresentationViewDataSource:", &PrimitivePresentationView::setPresentationViewDataSource);
    c.method("viewPointsPerSquareGrid", &PrimitivePresentationView::viewPointsPerSquareGrid);
    c.method("selectedBezierPaths", &PrimitivePresentationView::selectedBezierPaths);
    c.method("selectedConnectors", &PrimitivePresentationView::selectedConnectors););

namespace {

constexpr double presentationScaleWithoutSize = 5.0;

// How many whole grid squares of the scale fit the length.
int wholeSquares(double length, double scale)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // scales.
    if (!(scale > 0))
        return 0;
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined. A length of 203 at scale 20 gives 10.15, so 10 whole squares.
    return static_cast<int>(std::clamp(std::floor(length / scale), 0.0, 2147483647.0));
}

bool isSelectedRecord(const Array* selection, const OVObject& record)
{
    // Compares by identity, so an equal but distinct record does not count as selected; a nil
    // selection selects nothing.
    return selection && selection->indexOfObjectIdenticalTo(&record) != NotFound;
}

// The size of the primitive in grid squares, as integers; none when either is unset.
std::optional<std::array<int, 2>> primitiveSize(OVObject& primitive)
{
    auto width = as<Number>(nilForNull(primitive.valueForKey("width"_key)));
    auto height = as<Number>(nilForNull(primitive.valueForKey("height"_key)));
    if (!width || !height)
        return std::nullopt;
    return std::array<int, 2> {width->intValue(), height->intValue()};
}

} // namespace

// The dictionary is made here and not replaced in this class, so the other methods use it without
// a nil check.
PrimitivePresentationView::PrimitivePresentationView(Rect frame)
    : GSImageView(frame)
    , placedBezierPathsDic_(MutableDictionary::dictionary())
{
}

PrimitivePresentationView::PrimitivePresentationView() : PrimitivePresentationView(Rect {}) {}

PrimitivePresentationView::~PrimitivePresentationView() = default;

void PrimitivePresentationView::setPresentationViewDataSource(Object* dataSource)
{
    // Nil passes this test and clears the data source. A refused object leaves the previous source
    // in place.
    if (dataSource && !dynamic_cast<PrimitivePresentationViewDataSourceProocol*>(dataSource)) {
        SRLog("%@ does not adopt PrimitivePresentationViewDataSourceProocol and is not set as data source",
            String::withUTF8(dataSource->className()).get());
        return;
    }
    dataSource_ = dataSource;
}

PrimitivePresentationViewDataSourceProocol* PrimitivePresentationView::presentationDataSource() const
{
    // The reference is weak, so this answers nil once the source is gone; callers have to test the
    // result at each use.
    return dynamic_cast<PrimitivePresentationViewDataSourceProocol*>(dataSource_.get());
}

Ref<OVObject> PrimitivePresentationView::primitive() const
{
    PrimitivePresentationViewDataSourceProocol* source = presentationDataSource();
    return source ? source->schematicPrimitiveProtocol() : nullptr;
}

double PrimitivePresentationView::viewPointsPerSquareGrid()
{
    auto shown = primitive();
    auto size = shown ? primitiveSize(*shown) : std::nullopt;
    // A primitive without a positive size scales as one without size, never dividing by zero.
    if (!size || (*size)[0] <= 0 || (*size)[1] <= 0)
        return presentationScaleWithoutSize;
    // The smaller ratio lets the primitive fit both ways. With bounds of 300 by 100 and a size of
    // 20 by 10, the ratios are 15 and 10, so the scale is 10 and the width uses only 200 of the
    // 300 points.
    const float horizontal = static_cast<float>(bounds().size.width / (*size)[0]);
    const float vertical = static_cast<float>(bounds().size.height / (*size)[1]);
    return std::min(horizontal, vertical);
}

// An object that yields no point is treated as the grid origin, so it lands at (0, 0). At scale 10
// the grid point (3, 2) becomes (30, 20).
Point PrimitivePresentationView::pointForGridPoint(const Object* gridPoint)
{
    const Point point = pointOfShapeElement(gridPoint).value_or(Point {});
    const double scale = viewPointsPerSquareGrid();
    return Point {point.x * scale, point.y * scale};
}

void PrimitivePresentationView::setRubberPath(Ref<BezierPath> path) { rubberPath_ = std::move(path); }

// A placed path is kept with the record's path it was made from: [made from, placed].
BezierPath* PrimitivePresentationView::placedBezierPathForRecord(OVObject& record) const
{
    // A record without an object ID can have no placed copy, since the ID is the only key.
    OVObjectID* identity = record.objectID();
    auto* entry = identity ? as<Array>(placedBezierPathsDic_->objectForKey(*identity)) : nullptr;
    return entry ? as<BezierPath>(entry->lastObject()) : nullptr;
}

void PrimitivePresentationView::removePlacedBezierPathForRecord(OVObject& record)
{
    if (OVObjectID* identity = record.objectID())
        placedBezierPathsDic_->removeObjectForKey(*identity);
}

void PrimitivePresentationView::removeAllPlacedBezierPaths() { placedBezierPathsDic_->removeAllObjects(); }

Ref<Array> PrimitivePresentationView::recordsOfPrimitive(OVObject* primitive, const char* key)
{
    auto records = primitive ? as<Array>(nilForNull(primitive->valueForKey(Key::named(key)))) : nullptr;
    return records ? records : Array::array();
}

// Answers the kept copy when it still matches the record's path and otherwise makes a new one. The
// pointer belongs to the dictionary entry, so it must not be used after that entry is removed or
// replaced.
BezierPath* PrimitivePresentationView::placedBezierPath(OVObject& record, bool isConnector, double scale)
{
    bool built = false;
    auto path = isConnector ? secureExistenceOfCachedBezierPathForConnector(&record, &built)
                            : secureExistenceOfCachedBezierPathForBezierPath(&record, &built);
    OVObjectID* identity = record.objectID();
    if (!identity)
        return nullptr;
    // Another view of the primitive may have built the record's path again since this copy was
    // made: the copy follows the path it was made from, not only this view's builds.
    auto* entry = as<Array>(placedBezierPathsDic_->objectForKey(*identity));
    // Both tests are needed: built catches a path made during this call, and the identity test
    // catches one that was replaced since the copy was made. The scale is not compared; it is
    // applied only when a copy is made.
    if (entry && !built && entry->firstObject() == path.get())
        return as<BezierPath>(entry->lastObject());
    // The old entry goes before the path is tested, so a record that has lost its path does not
    // keep an outdated copy.
    placedBezierPathsDic_->removeObjectForKey(*identity);
    if (!path)
        return nullptr;
    // Scaling works in place, so it is done on a copy; the record's own path stays in grid units
    // for other views and other scales.
    auto placed = BezierPath::bezierPath();
    placed->appendBezierPath(*path);
    auto scaling = AffineTransform::transform();
    scaling->scaleBy(scale);
    placed->transformUsingAffineTransform(*scaling);
    // Keeping the source path in the entry also keeps it alive, so a later path cannot reuse its
    // address and pass the identity test by accident.
    placedBezierPathsDic_->setObjectForKey(Array::withObjects({path, placed}).get(), *identity);
    return placed.get();
}

void PrimitivePresentationView::drawGrid(double scale)
{
    const Rect area = bounds();
    auto grid = BezierPath::bezierPath();
    // Each position is multiplied out from its index, so rounding does not add up across the view.
    // Ten columns at scale 20 give lines at 0, 20 and so on up to 180.
    for (int column = 0; column < numberOfColumns_; ++column) {
        const double x = static_cast<float>(column * scale);
        grid->moveToPoint({x, 0});
        grid->lineToPoint({x, area.size.height});
    }
    for (int row = 0; row < numberOfRows_; ++row) {
        const double y = static_cast<float>(row * scale);
        grid->moveToPoint({0, y});
        grid->lineToPoint({area.size.width, y});
    }
    Color::lightGrayColor()->set();
    // All lines were gathered in one path, so a single stroke draws the whole grid.
    grid->setLineWidth(0);
    grid->stroke();
}

void PrimitivePresentationView::drawShapes(OVObject& primitive, double scale)
{
    // The comparison with the last drawing has to come before the loop below, which is where paths
    // given up on get another try. On the first drawing there is nothing to compare.
    auto shapes = recordsOfPrimitive(&primitive, "bezierPaths");
    // A shape added or removed may be the torroid a coil looked for.
    if (drawnShapes_ && !drawnShapes_->isEqualToArray(*shapes))
        dropUnbuiltBezierPaths(*shapes);
    drawnShapes_ = shapes;
    if (!kindOrdering_)
        kindOrdering_ = SRSortOrdering::sortOrderingWithKey("kind"_key, true);
    // The order decides what covers what: a shape of a higher kind is painted later and lies over
    // the lower ones.
    auto ordered = sortedArrayUsingSortOrderings(*shapes, Array::withObjects({kindOrdering_}).get());
    auto selection = selectedBezierPaths();
    for (const auto& element : ordered->elements()) {
        auto* record = as<OVObject>(element.get());
        BezierPath* placed = record ? placedBezierPath(*record, false, scale) : nullptr;
        if (!placed)
            continue;
        const int32_t kind = record->integerForKey("kind"_key);
        // Selection is tested first, so a selected torroid is red rather than light grey.
        if (isSelectedRecord(selection.get(), *record))
            Color::redColor()->set();
        else if (kind == ShapeKindTorroid)
            Color::lightGrayColor()->set();
        else
            Color::blackColor()->set();
        // A text is filled whatever its "fill" says, and a coil is stroked even when "fill" is
        // set.
        if (kind == ShapeKindText || (kind != ShapeKindCoil && record->boolForKey("fill"_key))) {
            placed->fill();
        } else {
            placed->setLineWidth(2);
            placed->stroke();
        }
    }
}

void PrimitivePresentationView::drawConnectors(OVObject& primitive, double scale)
{
    auto selection = selectedConnectors();
    for (const auto& element : recordsOfPrimitive(&primitive, "connectors")->elements()) {
        auto* record = as<OVObject>(element.get());
        BezierPath* placed = record ? placedBezierPath(*record, true, scale) : nullptr;
        if (!placed)
            continue;
        (isSelectedRecord(selection.get(), *record) ? Color::redColor() : Color::grayColor())->set();
        // Filling comes first so that the outline stays whole on top of it. Both use the current
        // color, which is why black is set in between.
        placed->fill();
        Color::blackColor()->set();
        placed->setLineWidth(1);
        placed->stroke();
    }
}

void PrimitivePresentationView::drawRect(const Rect& dirtyRect)
{
    Color::whiteColor()->set();
    BezierPath::fillRect(dirtyRect);
    const double scale = viewPointsPerSquareGrid();
    // The counts are updated even while the grid is hidden, because the public accessors answer
    // them; drawGrid relies on them being current.
    numberOfColumns_ = wholeSquares(bounds().size.width, scale);
    numberOfRows_ = wholeSquares(bounds().size.height, scale);
    if (showGrid_)
        drawGrid(scale);
    // Drawn before the primitive is looked up, so the rubber path shows even without one, and
    // beneath the shapes when there is one.
    if (rubberPath_) {
        Color::blackColor()->set();
        const double dash[] = {4, 2};
        rubberPath_->setLineDash(dash, 0);
        rubberPath_->stroke();
    }
    auto shown = primitive();
    if (!shown)
        return;
    // Both calls get the same scale, which keeps connectors aligned with the shapes; connectors
    // come second and lie on top.
    drawShapes(*shown, scale);
    drawConnectors(*shown, scale);
}
