#pragma once

#include "Facetta/Controls/GSValueViews.h"
#include "Platform/Core/Runtime/WeakRef.h"

class Array;
class BezierPath;
class MutableDictionary;
class OVObject;
class PrimitivePresentationViewDataSourceProocol;
class SRSortOrdering;

// Draws one primitive of the design module (a schematic symbol or a PCB footprint): its grid, its
// shape records and its connector records, scaled so that the primitive fits the view. Read-only;
// the design view derives from it. The primitive comes from the data source at every drawing.
//
// Each record's path (grid units, kept on the record) is drawn through a placed copy scaled to
// view points, kept per record's object ID until the record's path is built again (by this view or
// another view of the primitive) or the design view drops it: a redraw neither rebuilds nor
// rescales unchanged shapes.
class PrimitivePresentationView : public GSImageView {
    OBJECT_CLASS(PrimitivePresentationView)
public:
    // initWithFrame:
    explicit PrimitivePresentationView(Rect frame);
    PrimitivePresentationView();
    ~PrimitivePresentationView() override;

    // The data source must adopt PrimitivePresentationViewDataSourceProocol; another object is
    // refused with a log line. Not retained.
    void setPresentationViewDataSource(Object* dataSource);
    // The primitive the data source answers now; nil without one.
    Ref<OVObject> primitive() const;

    // View points per grid unit: the smaller of bounds width / width and bounds height / height
    // of the primitive (each in single precision); 5 without a primitive, without a size, or with
    // a size that is not positive.
    virtual double viewPointsPerSquareGrid();
    // The grid point's (or point value's) coordinates times the scale.
    Point pointForGridPoint(const Object* gridPoint);
    // Nothing is selected in this view; the design view answers its data source's selection.
    virtual Ref<Array> selectedBezierPaths() { return nullptr; }
    virtual Ref<Array> selectedConnectors() { return nullptr; }

    int numberOfColumns() const noexcept { return numberOfColumns_; }
    int numberOfRows() const noexcept { return numberOfRows_; }
    BezierPath* rubberPath() const { return rubberPath_.get(); }

    // White, the grid when shown, the rubber path dashed, the shapes by ascending kind (texts
    // filled, other shapes filled when "fill" is set, coils and the rest stroked; torroids light
    // grey, others black, selected ones red), then the connectors (filled grey or, selected, red,
    // outlined black).
    void drawRect(const Rect& dirtyRect) override;

protected:
    PrimitivePresentationViewDataSourceProocol* presentationDataSource() const;
    void setDataSourceObject(Object* dataSource) { dataSource_ = dataSource; }
    void setRubberPath(Ref<BezierPath> path);
    void setShowsGrid(bool showGrid) { showGrid_ = showGrid; }
    // The record's placed path (view points); nil before its first drawing or after it was dropped.
    BezierPath* placedBezierPathForRecord(OVObject& record) const;
    void removePlacedBezierPathForRecord(OVObject& record);
    void removeAllPlacedBezierPaths();
    // The list of the primitive's records under the key ("bezierPaths", "connectors"); empty
    // without one.
    static Ref<Array> recordsOfPrimitive(OVObject* primitive, const char* key);

private:
    // The record's placed path, made from its path (grid units) when missing; nil without a path.
    BezierPath* placedBezierPath(OVObject& record, bool isConnector, double scale);
    void drawGrid(double scale);
    void drawShapes(OVObject& primitive, double scale);
    void drawConnectors(OVObject& primitive, double scale);

    WeakRef<Object> dataSource_;
    int numberOfColumns_ = 0;
    int numberOfRows_ = 0;
    Ref<BezierPath> rubberPath_;
    bool showGrid_ = false;
    // Object ID → [the record's path, its placed copy].
    Ref<MutableDictionary> placedBezierPathsDic_;
    Ref<SRSortOrdering> kindOrdering_;
    // The shape records of the last drawing: when they change, paths given up on are tried again.
    Ref<Array> drawnShapes_;
};
