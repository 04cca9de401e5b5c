/*
 * Shows a map either through a VIZVectorMapDrawing or through the image drawing of the base class.
 * Most methods hand straight on to the drawing object, which holds the map's data and settings.
 * The view itself keeps two flags, which drawsVector weighs at each drawRect: one lasts for a
 * single vector drawing, the other until the user default ends it.
 */
#include "Mapestra/Desktop/VIZMapView.h"

#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Mapestra/Drawing/VIZMapLoc.h"
#include "Mapestra/Drawing/VIZVectorMapDrawing.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

DEFINE_CLASS(VIZMapView, GSImageView);

VIZMapView::VIZMapView(Rect frame) : GSImageView(frame), vectorDrawing_(make<VIZVectorMapDrawing>()) {}

// Delegates so that vectorDrawing_ is set here too; the forwarding methods use it without a check.
VIZMapView::VIZMapView() : VIZMapView(Rect {}) {}

// Defined here because the header only forward-declares the class of the drawing object that the
// view releases.
VIZMapView::~VIZMapView() = default;

void VIZMapView::setVisibleMapSection(Rect section) { vectorDrawing_->setVisibleMapSection(section); }
float VIZMapView::heightOfVisibleMapInKm() const { return vectorDrawing_->heightOfVisibleMapInKm(); }
void VIZMapView::setShapeData(Ref<Data> data) { vectorDrawing_->setShapeData(std::move(data)); }
Data* VIZMapView::shapeData() const { return vectorDrawing_->shapeData(); }
void VIZMapView::setLegendDics(Ref<Array> legendDics) { vectorDrawing_->setLegendDics(std::move(legendDics)); }
Array* VIZMapView::legendDics() const { return vectorDrawing_->legendDics(); }
void VIZMapView::setDrawLegend(bool drawLegend) { vectorDrawing_->setDrawLegend(drawLegend); }
bool VIZMapView::drawLegend() const { return vectorDrawing_->drawLegend(); }
void VIZMapView::setDrawTextMarks(bool drawTextMarks) { vectorDrawing_->setDrawTextMarks(drawTextMarks); }
bool VIZMapView::drawTextMarks() const { return vectorDrawing_->drawTextMarks(); }
void VIZMapView::setBezierPathsForLand(Ref<Array> paths) { vectorDrawing_->setBezierPathsForLand(std::move(paths)); }
void VIZMapView::setDrawlInLays(bool drawInlays) { vectorDrawing_->setDrawlInLays(drawInlays); }
void VIZMapView::addMapLoc(VIZMapLoc& loc) { vectorDrawing_->addMapLoc(loc); }
void VIZMapView::removeAllPathsAndMapLabels() { vectorDrawing_->removeAllPathsAndMapLabels(); }
// The frame size is taken at this call, so the frame must be set before decoding.
void VIZMapView::decodeShapeData() { vectorDrawing_->decodeShapeData(frame().size); }
void VIZMapView::sortMapPaths() { vectorDrawing_->sortMapPaths(); }
void VIZMapView::sortMapLabels() { vectorDrawing_->sortMapLabels(); }
float VIZMapView::lineWithForKind(int32_t kind) const { return vectorDrawing_->lineWithForKind(kind); }
bool VIZMapView::writableLabelRect(const Rect& rect) const { return vectorDrawing_->writableLabelRect(rect); }

Ref<String> VIZMapView::description() const
{
    // The cast to unsigned long long matches the width that %llx expects, whatever the pointer
    // size.
    return String::format("<VIZMapView: 0x%llx>", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
}

// Not a plain query: it may clear drawInDrawRect_. With that flag on and the default unset outside
// a tool, the flag goes off, and this and later drawings are raster unless osmDrawing_ is set.
bool VIZMapView::drawsVector()
{
    if (drawInDrawRect_ && !isTool()) {
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        if (defaults.boolForKey(*"OSM_USEVECTOR"_s)) {
            SRLog("useVector %d", 1);
        } else {
            // Second chance after a false boolean reading: a stored string YES keeps the flag,
            // while a missing value or another type clears it.
            auto value = as<String>(defaults.objectForKey(*"OSM_USEVECTOR"_s));
            if (!value || !value->isEqualToASCII("YES"))
                drawInDrawRect_ = false;
        }
    }
    if (osmDrawing_)
        SRLog("Someone has explicitly requested OSM drawing. We are cute ...");
    else if (drawInDrawRect_)
        SRLog("We are configured to behave cute");
    else
        SRLog("We are dump and simply pass to super");
    return osmDrawing_ || drawInDrawRect_;
}

void VIZMapView::drawRect(const Rect& dirtyRect)
{
    // Logged before drawsVector runs, so it shows the flags as they were before the default is
    // consulted.
    SRLog("%@ drawRect _drawInDrawRect %d _osmDrawing %d", this, drawInDrawRect_ ? 1 : 0, osmDrawing_ ? 1 : 0);
    if (!drawsVector()) {
        GSImageView::drawRect(dirtyRect);
        return;
    }
    vectorDrawing_->drawRect(dirtyRect);
    // Uses up the request of prepareOSMDrawing. The raster branch needs no reset, since it is
    // reached only with this flag already false.
    osmDrawing_ = false;
}
