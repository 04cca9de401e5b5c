#pragma once

#include "Facetta/Controls/GSValueViews.h"
#include "Platform/Core/Geometry/Geometry.h"

#include <cstdint>

class Array;
class Data;
class VIZMapLoc;
class VIZVectorMapDrawing;

// A map in one of two modes. In raster mode it is an image view: its owner sets a map picture
// (without scaling) and the base class draws it. In vector mode it draws the map itself from its
// drawing objects (VIZVectorMapDrawing): for the one drawing after prepareOSMDrawing, or for every
// drawing while always-vector is set (setDrawInDrawRect), which an application ends for good once
// the user default "OSM_USEVECTOR" is not YES.
//
// A client shows a vector map by setVisibleMapSection with the section of the map response, the
// legend and caption switches, setShapeData, decodeShapeData, prepareOSMDrawing and a redisplay.
class VIZMapView : public GSImageView {
    OBJECT_CLASS(VIZMapView)
public:
    // initWithFrame:
    explicit VIZMapView(Rect frame);
    VIZMapView();
    ~VIZMapView() override;

    // What the vector mode draws: the section, the lists, land outlines and legend.
    VIZVectorMapDrawing& vectorDrawing() const noexcept { return *vectorDrawing_; }

    void setVisibleMapSection(Rect section);
    float heightOfVisibleMapInKm() const;
    void setShapeData(Ref<Data> data);
    Data* shapeData() const;
    void setLegendDics(Ref<Array> legendDics);
    Array* legendDics() const;
    void setDrawLegend(bool drawLegend);
    bool drawLegend() const;
    void setDrawTextMarks(bool drawTextMarks);
    bool drawTextMarks() const;
    void setBezierPathsForLand(Ref<Array> paths);
    void setDrawlInLays(bool drawInlays);
    void setDrawInDrawRect(bool drawInDrawRect) noexcept { drawInDrawRect_ = drawInDrawRect; }
    bool drawInDrawRect() const noexcept { return drawInDrawRect_; }
    bool isOSMDrawing() const noexcept { return osmDrawing_; }

    // The next drawing is in vector mode.
    void prepareOSMDrawing() noexcept { osmDrawing_ = true; }
    void addMapLoc(VIZMapLoc& loc);
    void removeAllPathsAndMapLabels();
    // Reads the shape data for an image of the view's frame size.
    void decodeShapeData();
    void sortMapPaths();
    void sortMapLabels();
    float lineWithForKind(int32_t kind) const;
    bool writableLabelRect(const Rect& rect) const;

    void drawRect(const Rect& dirtyRect) override;
    Ref<String> description() const override;

private:
    // Whether this drawing is in vector mode: asks the user default while always-vector is on.
    bool drawsVector();

    Ref<VIZVectorMapDrawing> vectorDrawing_;
    bool osmDrawing_ = false;
    bool drawInDrawRect_ = false;
};
