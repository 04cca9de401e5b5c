#pragma once

#include "Mapestra/Drawing/VIZCoveredRects.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

class Array;
class Data;
class MutableArray;
class VIZMapLoc;

// A map drawn from its drawing objects into the current graphics context: land outlines, way
// paths in two passes (frame, then inlay), labels and road shields that keep clear of each
// other, location marks, hint lines and a legend. The map view draws its vector mode with it, and
// the map server draws pictures into a bitmap without any window.
//
// The lists are filled by decodeShapeData (from a flat shape stream) or by whoever builds a
// picture, and replaced or emptied by them. Label text styles and map colours are class-wide, so
// one drawing runs at a time per process; a drawing leaves the style of its last label current.
class VIZVectorMapDrawing : public Object {
    OBJECT_CLASS(VIZVectorMapDrawing)
public:
    VIZVectorMapDrawing();
    ~VIZVectorMapDrawing() override;

    // The area shown, in degrees (origin: west and south edge), and its height in km.
    void setVisibleMapSection(Rect section);
    Rect visibleMapSection() const noexcept { return visibleMapSection_; }
    float heightOfVisibleMapInKm() const noexcept { return heightOfVisibleMapInKm_; }

    // The flat shape stream last received.
    void setShapeData(Ref<Data> data);
    Data* shapeData() const noexcept { return shapeData_.get(); }
    // Legend entries: dictionaries with "denotation" and "colorString" (entries lacking either
    // are not drawn, but count for the box's height).
    void setLegendDics(Ref<Array> legendDics);
    Array* legendDics() const noexcept { return legendDics_.get(); }
    void setDrawLegend(bool drawLegend) noexcept { drawLegend_ = drawLegend; }
    bool drawLegend() const noexcept { return drawLegend_; }
    void setDrawTextMarks(bool drawTextMarks) noexcept { drawTextMarks_ = drawTextMarks; }
    bool drawTextMarks() const noexcept { return drawTextMarks_; }
    // Land outlines in pixels; without any the whole map is land.
    void setBezierPathsForLand(Ref<Array> paths);
    Array* bezierPathsForLand() const noexcept { return bezierPathsForLand_.get(); }
    // Inlay mode for roads 0 to 5 and for the other inlay kinds; every drawing sets both anew.
    void setDrawlInLays(bool drawInlays) noexcept { drawOtherInLays_ = drawInlays; }
    bool drawPrimaryInLays() const noexcept { return drawPrimaryInLays_; }
    bool drawOtherInLays() const noexcept { return drawOtherInLays_; }

    // The drawing objects: VIZMapPath, VIZMapShield, VIZMapLabel, VIZMapLoc, VIZMapLine.
    MutableArray& mapPaths() const noexcept { return *mapPaths_; }
    MutableArray& mapShields() const noexcept { return *mapShields_; }
    MutableArray& mapLabels() const noexcept { return *mapLabels_; }
    MutableArray& mapLocs() const noexcept { return *mapLocs_; }
    MutableArray& mapLines() const noexcept { return *mapLines_; }
    void addMapLoc(VIZMapLoc& loc);
    // Empties the path, label, location, line and shield lists.
    void removeAllPathsAndMapLabels();
    // Reads the shape data for an image of the size: its land outlines, and paths, labels,
    // shields, locations and lines in place of those held; paths sorted, labels in stream order.
    void decodeShapeData(Size imageSize);
    void sortMapPaths();
    void sortMapLabels();

    // The width a kind is stroked with at the visible height.
    float lineWithForKind(int32_t kind) const;
    // Whether a label's rectangle keeps clear of the labels and shields drawn so far.
    bool writableLabelRect(const Rect& rect) const;

    // Draws the map into the current graphics context, for the dirty rectangle.
    void drawRect(const Rect& dirtyRect);

private:
    void drawBackground(const Rect& dirtyRect) const;
    void drawPaths() const;
    void drawInlays() const;
    void drawLabelsAndShields();
    void drawLocsAndLines() const;
    void drawLegendBox(const Rect& dirtyRect) const;

    Rect visibleMapSection_;
    float heightOfVisibleMapInKm_ = 0;
    Ref<Array> bezierPathsForLand_;
    Ref<Data> shapeData_;
    Ref<Array> legendDics_;
    Ref<MutableArray> mapPaths_;
    Ref<MutableArray> mapShields_;
    Ref<MutableArray> mapLabels_;
    Ref<MutableArray> mapLocs_;
    Ref<MutableArray> mapLines_;
    VIZCoveredRects coveredRects_;
    bool drawPrimaryInLays_ = false;
    bool drawOtherInLays_ = false;
    bool drawTextMarks_ = false;
    bool drawLegend_ = false;
};
