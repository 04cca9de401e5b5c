#pragma once

#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Facetta/Controls/GSValueViews.h"
#include "Platform/Core/Notifications/NotificationName.h"

#include <optional>
#include <vector>

class BezierPath;
class Font;
class MutableDictionary;

// Posted with the view as object: a double click with Control held ("mouseDownLoc", the point as
// text), and a range widened by traces ("fromX", "toX").
DECLARE_NOTIFICATION_NAME(SDMFunctionGraph2DMapViewDoubleClickedNotificationName);
DECLARE_NOTIFICATION_NAME(SDMFunctionGraph2DMapViewChangedFromXToXNotificationName);

// The plot of the graph window: samples every curve (formula carriers, given with the values of
// coefficients and constants) across the abscissa range, finds the ordinate range, and draws axes
// with marks and numbers, the curves, the measured traces with their dots and the labels, all
// texts as glyph outlines. A curve may use the values of curves sampled before it at the same
// sample (valueDicForCurrentIndex); one that cannot be computed yet is tried after the others. A
// curve whose limits (its row's drawFrom, drawTo) leave it no sample in the range draws nothing.
//
// A drawing that yields no graph leaves the white background and sets the failure flag: no
// curves nor traces, a curve that cannot be computed even last, an empty or not finite abscissa
// range, or an empty value range. No coordinate that is not finite reaches a path: a curve value
// that is none lifts the pen and does not widen the range.
class SDMFunctionGraph2DView : public GSImageView, public SDMCurveDicGenerator {
    OBJECT_CLASS(SDMFunctionGraph2DView)
public:
    using GSImageView::GSImageView;
    ~SDMFunctionGraph2DView() override;

    void setXDensity(unsigned xDensity, unsigned yDensity);
    // Pixels per sample step: 1 with fine sampling, else 10.
    void setFine(bool fine) { multiplicationFactor_ = fine ? 1 : 10; }
    void setConnectDots(bool connect) { connectDots_ = connect; }
    // Display factors by the curve's register key (a trace has its own "factor"); 0 or a factor
    // that is not finite counts as none.
    void setFactorDic(Dictionary* factors);
    // Traces: "keyValueDics" (dictionaries of "key" and "value"), optional "color", "label",
    // "factor".
    void setTraceArray(Array* traces);
    Array* traceArray() const noexcept { return traces_.get(); }
    void setFormulaCarriers(Array* carriers, Dictionary* coefficients);
    void setXScale(bool xScale, bool yScale, bool pi);
    // nil for either: the ordinate range follows the values.
    void setFromY(Number* fromY, Number* toY);
    void setAbsizzeIdent(String* abscissa, String* ordinate);
    void setSuppressCoordinateSystemCalculation(bool suppress) { suppressCoordinateSystem_ = suppress; }
    // Each end is the value times ten to the exponent, read back from its decimal text.
    void setFromX(float fromX, float toX, int exponent);

    float fromX() const noexcept { return fromX_; }
    float toX() const noexcept { return toX_; }
    bool failure() const noexcept { return failure_; }
    double smallestValue() const noexcept { return smallest_; }
    double greatestValue() const noexcept { return greatest_; }
    // The sampled values of the carrier in the last drawing (numbers and the null value), or nil.
    Array* samplesOfCarrier(const SDMFormulaCarrier& carrier) const;

    Ref<Dictionary> valueDicForCurrentIndex() override;
    // Samples the curves and finds the value range for the usable width; NO when no graph can be
    // drawn.
    bool determineSmallestAndGreatestValuesWithHorizontalValuePixelRange(float width, Rect rect);
    // The texts of the abscissa marks drawn for the range, from left to right (one mark is left
    // out: the first when the range starts at 0 or above, else the middle one).
    Ref<Array> abscissaMarkTexts() const;
    // The graph point under a view point: the inverse of the mapping of trace points.
    Point pointForPixelPoint(Point point) const;
    // Where a graph point is drawn (the mapping of curve samples, unrounded).
    Point pixelPointForPoint(Point point) const;

    void drawRect(const Rect& dirtyRect) override;
    void mouseDown(Event* event) override;

private:
    bool sampleCurves(float width);
    // The values of the traces widen the value range; with mayMoveRange their keys the abscissa range
    // too (YES when they did, posted).
    bool widenRangeByTraces(bool mayMoveRange);
    bool findOrdinateRange(Rect rect);
    struct AbscissaMark {
        unsigned index;
        Ref<String> text;
    };
    // The marks drawn of `count` steps across the range.
    std::vector<AbscissaMark> abscissaMarks(unsigned& count) const;
    Ref<BezierPath> coordinateSystemPath(Rect rect, double axisX, double usableWidth, const Font& font);
    void drawCurves(Rect rect, const Font& font);
    void drawTraces(Rect rect, const Font& font);
    double factorOf(Object* factor) const;

    Ref<Array> traces_;
    Ref<Array> carriers_;
    Ref<BezierPath> coordinateSystem_;
    float fromX_ = -1;
    float toX_ = 1;
    int exponent_ = 0;
    Ref<Number> fromY_, toY_;
    Ref<String> abscissaIdent_, ordinateIdent_;
    Ref<Dictionary> coefficients_;
    Ref<Dictionary> factors_;
    Ref<MutableDictionary> curves_;
    double smallest_ = 0;
    double greatest_ = 0;
    float pixelsPerOrdinate_ = 0;
    double pixelsPerAbscissa_ = 0;
    double sampleDistance_ = 1;
    double multiplicationFactor_ = 10;
    double zeroLineOffset_ = 0;
    double shift_ = 0;
    size_t currentIndex_ = 0;
    bool xScale_ = false;
    bool yScale_ = false;
    bool pi_ = false;
    unsigned xDensity_ = 4;
    unsigned yDensity_ = 4;
    bool connectDots_ = false;
    bool failure_ = false;
    bool suppressCoordinateSystem_ = false;
    bool rangeWidenedOnce_ = false;
};
