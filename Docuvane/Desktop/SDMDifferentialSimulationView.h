#pragma once

#include "Facetta/Controls/GSValueViews.h"

class Array;
class BezierPath;
class Dictionary;
class SDMDifferentialSimulationRunState;
class String;

// The plot of the simulation window: a time axis, a value axis with optional marks and numbers,
// one curve per drawn quantity in its colour and scaled by its display factor, each with its name
// at its end, and measured points as crosses. It draws only the records handed to it, per pixel
// column from the numbers the run state keeps for its plot (SDMSimulationColumns, extended by the
// run as it goes), so drawing it again costs the plot's width. Texts are glyph outlines, so the
// whole plot is a set of paths.
//
// A value range whose greatest equals its smallest value is drawn as smallest … smallest + 1;
// mark densities below 1 count as 1.
class SDMDifferentialSimulationView : public GSImageView {
    OBJECT_CLASS(SDMDifferentialSimulationView)
public:
    using GSImageView::GSImageView;
    ~SDMDifferentialSimulationView() override;

    // The run's records from `first` up to, not including, `last`: "t" and one number per
    // quantity name.
    void setSimulationRecords(SDMDifferentialSimulationRunState* records, size_t first, size_t last);
    void setSimulationVariables(Array* names) { names_ = names; }
    // Measured points: "key" (time) and "value".
    void setKeyValueDics(Array* points) { points_ = points; }
    void setColorDic(Dictionary* colors) { colors_ = colors; }
    void setFactorDic(Dictionary* factors) { factors_ = factors; }
    void setAbsizzeIdent(String* abscissa, String* ordinate);
    // Start and end in time units, each times ten to the exponent through its decimal text.
    void setFromX(float fromX, float toX, int exponent);
    void setXScale(bool xScale, bool yScale);
    void setXDensity(unsigned xDensity, unsigned yDensity);

    void determineSmallestAndGreatest();
    // Widens the value range by the drawn quantities' ranges among the records from `from` up to,
    // not including, `to` (a run's records as they come); the range still includes 0.
    void widenSmallestAndGreatest(size_t from, size_t to);
    float smallestValue() const noexcept { return static_cast<float>(smallest_); }
    float greatestValue() const noexcept { return static_cast<float>(greatest_); }
    double pixelsPerValue() const noexcept { return pixelsPerValue_; }
    // The height of the time axis in the last drawing.
    double timeAxisHeight() const noexcept { return timeAxis_; }
    // Where the value axis stands in the last drawing.
    double valueAxisX() const noexcept { return valueAxis_; }
    BezierPath* axesPath() const noexcept { return axes_.get(); }

    void drawRect(const Rect& dirtyRect) override;

private:
    double factorOf(const String& name) const;

    Ref<SDMDifferentialSimulationRunState> records_;
    size_t firstRecord_ = 0;
    size_t lastRecord_ = 0;
    Ref<Array> points_, names_;
    Ref<BezierPath> axes_;
    float fromX_ = 0;
    float toX_ = 1;
    int exponent_ = 0;
    Ref<String> abscissaIdent_, ordinateIdent_;
    Ref<Dictionary> colors_, factors_;
    double smallest_ = 0;
    double greatest_ = 0;
    double pixelsPerValue_ = 0;
    double timeAxis_ = 25;
    double valueAxis_ = 25;
    bool xScale_ = false;
    bool yScale_ = false;
    unsigned xDensity_ = 1;
    unsigned yDensity_ = 1;
};
