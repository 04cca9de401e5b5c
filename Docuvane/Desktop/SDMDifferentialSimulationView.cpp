/*
 * Draws a simulation plot from state that the setters store beforehand; storing neither measures
 * nor redraws. The value range is a separate step: determineSmallestAndGreatest starts it afresh
 * from the records, names, factors and measured points then set, and widenSmallestAndGreatest
 * extends it as records are added. drawRect turns that range and the time window into two scales,
 * lays out the axes, then strokes the curves and the crosses over them. It also leaves the scale,
 * the axis positions and the axes path in members, so the accessors for these tell about the last
 * drawing that got that far.
 */
#include "Docuvane/Desktop/SDMDifferentialSimulationView.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMDifferentialSimulationRun.h"
#include "Docuvane/FunctionGraphs/SDMPlotDrawing.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <algorithm>
#include <cmath>
#include <vector>

DEFINE_CLASS(SDMDifferentialSimulationView, GSImageView);

namespace {

// Subtracted from the height of the time axis to place its numbers and its name: with the axis at
// 25 they start at 8.33.
constexpr double NumberDrop = 16.67;

// Lets the loops run over a member that may be null. The result is a plain reference, so the
// caller's own Ref must keep the array alive while it is used.
const Array& elementsOf(const Array* array)
{
    static const Ref<Array> empty = Array::array();
    return array ? *array : *empty;
}

// A missing entry, one that is not a Number, and an infinite or NaN value all give 0 with
// `present` false. Since 0 is also a proper value, callers must test `present` and not the result.
double numberIn(const Dictionary& record, const String& key, bool& present)
{
    auto* number = as<Number>(record.objectForKey(key));
    present = number && std::isfinite(number->doubleValue());
    return present ? number->doubleValue() : 0;
}

// The quantity names among `names`, each once, in their order.
std::vector<Ref<String>> distinctNames(const Array& names)
{
    // The position in this list is the index by which ranges, factors and curves are matched to
    // their quantity, so each user must build it from the same names. The names A, B, A give A, B;
    // elements that are not strings are dropped.
    std::vector<Ref<String>> distinct;
    for (const Ref<Object>& each : names) {
        auto* name = as<String>(each.get());
        if (name && std::none_of(distinct.begin(), distinct.end(), [&](const Ref<String>& known) { return known->isEqual(name); }))
            distinct.emplace_back(name);
    }
    return distinct;
}

} // namespace

SDMDifferentialSimulationView::~SDMDifferentialSimulationView() = default;

// Neither the value range nor the picture follows by itself: the range has to be determined or
// widened afterwards, or the new records are drawn to the old scale.
void SDMDifferentialSimulationView::setSimulationRecords(SDMDifferentialSimulationRunState* records, size_t first, size_t last)
{
    records_ = records;
    firstRecord_ = first;
    lastRecord_ = last;
}

void SDMDifferentialSimulationView::setAbsizzeIdent(String* abscissa, String* ordinate)
{
    abscissaIdent_ = abscissa;
    ordinateIdent_ = ordinate;
}

// The exponent is kept as well as applied, because drawRect chooses the format of the time numbers
// by it. With exponent 3, a start of 1.5 is stored as 1500. The two ends may come in either order,
// as drawRect sorts them.
void SDMDifferentialSimulationView::setFromX(float fromX, float toX, int exponent)
{
    exponent_ = exponent;
    fromX_ = SDMPlotDrawing::valueTimesPowerOfTen(fromX, exponent);
    toX_ = SDMPlotDrawing::valueTimesPowerOfTen(toX, exponent);
}

void SDMDifferentialSimulationView::setXScale(bool xScale, bool yScale)
{
    xScale_ = xScale;
    yScale_ = yScale;
}

// A density counts intervals, not marks: 4 gives five marks. The lower bound of 1 keeps drawRect's
// divisions by the density from dividing by zero.
void SDMDifferentialSimulationView::setXDensity(unsigned xDensity, unsigned yDensity)
{
    xDensity_ = std::max(1u, xDensity);
    yDensity_ = std::max(1u, yDensity);
}

// A quantity without a factor, or with an entry that is not a Number, is drawn unscaled.
double SDMDifferentialSimulationView::factorOf(const String& name) const
{
    auto* factor = factors_ ? as<Number>(factors_->objectForKey(name)) : nullptr;
    return factor ? factor->doubleValue() : 1;
}

// Measured values enter the range without a display factor, just as drawRect places their crosses,
// while the quantities' ranges are multiplied by theirs.
void SDMDifferentialSimulationView::determineSmallestAndGreatest()
{
    // The range starts inside out so that the first value replaces both ends. With no values at
    // all, smallest_ is brought down to 0 and greatest_ stays at -100000, which drawRect then
    // shows as 0 to 1.
    smallest_ = 100000;
    greatest_ = -100000;
    widenSmallestAndGreatest(firstRecord_, lastRecord_);
    for (const Ref<Object>& each : elementsOf(points_.get())) {
        bool present = false;
        const double value = as<Dictionary>(each.get()) ? numberIn(*as<Dictionary>(each.get()), *"value"_s, present) : 0;
        if (present) {
            smallest_ = std::min(smallest_, value);
            greatest_ = std::max(greatest_, value);
        }
    }
    if (smallest_ > 0)
        smallest_ = 0;
}

// Only ever widens: what earlier calls found stays, so a run can pass just its new records.
// Changed names or factors need determineSmallestAndGreatest instead, since old extremes would
// otherwise remain.
void SDMDifferentialSimulationView::widenSmallestAndGreatest(size_t from, size_t to)
{
    // The plot's own numbers, from the blocks of extremes they keep: a report's range costs little
    // whatever the number of records it brings.
    const std::vector<Ref<String>> quantities = distinctNames(elementsOf(names_.get()));
    // Stays empty without records, so the loop below does nothing. Otherwise it has one entry per
    // quantity, in the order of `quantities`.
    SDMSimulationRecords::Ranges ranges;
    if (records_)
        records_->useColumns(quantities, from, to, [&](const SDMSimulationColumns& columns) { ranges = columns.ranges(); });
    for (size_t index = 0; index < ranges.size(); ++index) {
        const std::optional<std::pair<double, double>>& range = ranges[index];
        if (!range)
            continue;
        const double factor = factorOf(*quantities[index]);
        // A negative factor swaps the ends, hence the min and max below: a range of 1 to 3 with
        // factor -2 gives low -2 and high -6, and widens the plot to -6 and -2.
        const double low = range->first * factor, high = range->second * factor;
        smallest_ = std::min(smallest_, std::min(low, high));
        greatest_ = std::max(greatest_, std::max(low, high));
    }
    if (smallest_ > 0)
        smallest_ = 0;
}

void SDMDifferentialSimulationView::drawRect(const Rect&)
{
    // The whole view is laid out and painted whatever part was asked for, because both scales
    // depend on the full bounds.
    const Rect rect = bounds();
    const double w = rect.size.width, h = rect.size.height;
    Color::whiteColor()->set();
    BezierPath::fillRect(rect);
    // The background is already white here, so a plot without names is blank. The members
    // describing the last drawing keep their former values.
    if (!names_ || names_->count() == 0 || !std::isfinite(smallest_) || !std::isfinite(greatest_))
        return;
    const double greatest = greatest_ > smallest_ ? greatest_ : smallest_ + 1;
    // The range fills the height less 25 below and 35 above. With h = 380 and values from -2 to 8
    // there are 320 / 10 = 32 points per value, the time axis stands at 25 + 64 = 89, and the
    // value 8 reaches 89 + 256 = 345, which is h - 35.
    pixelsPerValue_ = (h - 60) / (greatest - smallest_);
    timeAxis_ = smallest_ < 0 ? 25 - static_cast<float>(pixelsPerValue_ * smallest_) : 25;
    const double y0 = timeAxis_;
    Ref<Font> font = SDMPlotDrawing::fontForPlottting();
    const bool ordinateScientific = greatest > 999 || greatest < 0.1;
    // The value axis stands right of its widest number: the smallest value may have more digits
    // than the greatest.
    std::vector<Ref<String>> valueNumbers;
    // Formatted once, for the width below and for the marks later, which use the same index.
    // Without marks the list stays empty, so it may be read only under yScale_.
    for (unsigned i = 0; yScale_ && i <= yDensity_; ++i)
        valueNumbers.push_back(SDMPlotDrawing::formattedStringForDouble(static_cast<float>(smallest_ + i * (greatest - smallest_) / yDensity_), ordinateScientific));
    double labelWidth = std::max(SDMPlotDrawing::widthOfString(*String::format("-%@", SDMPlotDrawing::formattedStringForDouble(greatest, ordinateScientific).get()), *font),
        ordinateIdent_ ? SDMPlotDrawing::widthOfString(*ordinateIdent_, *font) : 0.0);
    for (const Ref<String>& number : valueNumbers)
        labelWidth = std::max(labelWidth, SDMPlotDrawing::widthOfString(*number, *font));
    // Numbers end 6 left of the axis, so the widest still starts inside the view: a width of 30
    // puts the axis at 36 and the number at 0.
    valueAxis_ = std::max(25.0, labelWidth + 6);
    const double L = valueAxis_;
    // What a wider label column takes is subtracted here, so the end of the window stays about 50
    // from the right edge. With w = 480 and L = 36 this is 405 - 11 = 394, and 36 + 394 = 430.
    const double usable = std::ceil(w - 75) - (L - 25);
    const double from = std::min(fromX_, toX_), to = std::max(fromX_, toX_);
    const double timeScale = usable / (to - from);
    // Start and end being equal divides by zero, which gives infinity or NaN. Leaving here keeps
    // such coordinates out of the paths, and axes_ stays that of the previous drawing.
    if (!std::isfinite(timeScale))
        return;

    axes_ = make<BezierPath>();
    auto addText = [&](const String& text, Point at) {
        axes_->moveToPoint(at);
        SDMPlotDrawing::addPathForString(*axes_, text, *font);
    };
    SDMPlotDrawing::addArrow(*axes_, Point {L, y0}, Point {w - 25, y0});
    if (xScale_) {
        for (unsigned i = 0; i <= xDensity_; ++i) {
            const double x = L + i * usable / xDensity_;
            axes_->moveToPoint(Point {x, y0 - 3});
            axes_->lineToPoint(Point {x, y0 + 3});
            const double time = from + i * (to - from) / xDensity_;
            // Without an exponent the times have two decimals, such as 2.50. With one, the end of
            // the window alone decides the format for all marks, so they look alike.
            addText(exponent_ != 0 ? *SDMPlotDrawing::formattedStringForDouble(time, to > 999 || to < 0.1) : *String::format("%.2f", time),
                Point {x - 10, y0 - NumberDrop});
        }
    }
    if (abscissaIdent_ && abscissaIdent_->length() > 0)
        addText(*abscissaIdent_, Point {w - 25, y0 - NumberDrop});
    SDMPlotDrawing::addArrow(*axes_, Point {L, 25}, Point {L, h - 10});
    if (yScale_) {
        for (unsigned i = 0; i <= yDensity_; ++i) {
            const double y = 25 + i * (h - 60) / yDensity_;
            axes_->moveToPoint(Point {L - 3, y});
            axes_->lineToPoint(Point {L + 3, y});
            // The mark on the time axis gets no number, which would run into that axis: with
            // values from -2 to 8 and density 5, mark 1 lies at 25 + 64 = 89, the axis itself. The
            // comparison has a tolerance because the axis height went through a float.
            if (std::fabs(y - y0) < 0.001)
                continue;
            addText(*valueNumbers[i], Point {L - 6 - SDMPlotDrawing::widthOfString(*valueNumbers[i], *font), y - 3});
        }
    }
    if (ordinateIdent_ && ordinateIdent_->length() > 0)
        addText(*ordinateIdent_, Point {L - 6 - SDMPlotDrawing::widthOfString(*ordinateIdent_, *font), h - 25});
    Color::blackColor()->set();
    // Stroked before the curves, so that these lie over the axes and numbers.
    axes_->stroke();

    // One curve per quantity, through the points of its pixel columns.
    const std::vector<Ref<String>> quantities = distinctNames(elementsOf(names_.get()));
    std::vector<double> factors;
    for (const Ref<String>& quantity : quantities)
        factors.push_back(factorOf(*quantity));
    std::vector<Ref<BezierPath>> curves(quantities.size());
    if (records_) {
        // The start of the window falls on the value axis. The same function is given to
        // visitPoints and used for the points, so that its columns and the drawn positions agree.
        const auto xOf = [&](double t) { return L + (t - from) * timeScale; };
        records_->useColumns(quantities, firstRecord_, lastRecord_, [&](const SDMSimulationColumns& columns) {
            columns.visitPoints(xOf, [&](size_t index, double t, double value) {
                const Point point {xOf(t), y0 + value * factors[index] * pixelsPerValue_};
                Ref<BezierPath>& path = curves[index];
                if (path) {
                    path->lineToPoint(point);
                    return;
                }
                // A path is made only at a quantity's first point, so a quantity without points
                // keeps a null entry and is passed over below, name included.
                path = make<BezierPath>();
                path->moveToPoint(point);
            });
        });
    }
    for (size_t index = 0; index < quantities.size(); ++index) {
        const String& quantity = *quantities[index];
        if (!curves[index])
            continue;
        BezierPath& path = *curves[index];
        // The name joins the curve's own path and so takes its colour. An exception here costs
        // only the name: the curve is still stroked below.
        try {
            const Point end = path.currentPoint();
            // A name close to the time axis is raised clear of it: with the axis at 89, a curve
            // ending at 90 has its name at 97, one ending at 200 has it at 197.
            path.moveToPoint(Point {end.x + 5, std::fabs(end.y - y0) < 5 ? end.y + 7 : end.y - 3});
            SDMPlotDrawing::addPathForString(path, quantity, *font);
        } catch (const Exception& exception) {
            SRLog("The name of %@ cannot be drawn: %@", &quantity, &exception.reason());
        }
        auto* color = colors_ ? as<Color>(colors_->objectForKey(quantity)) : nullptr;
        (color ? color : Color::blackColor().get())->set();
        path.stroke();
    }

    // Crosses appear only in a window that starts at 0 or earlier; a window from 10 to 20 shows
    // none.
    if (from > 0)
        return;
    auto crosses = make<BezierPath>();
    for (const Ref<Object>& each : elementsOf(points_.get())) {
        auto* point = as<Dictionary>(each.get());
        bool hasKey = false, hasValue = false;
        const double key = point ? numberIn(*point, *"key"_s, hasKey) : 0;
        const double value = point ? numberIn(*point, *"value"_s, hasValue) : 0;
        if (!hasKey || !hasValue)
            continue;
        // Centres are cut to whole coordinates, the scaled value before the axis height is added:
        // 2.6 at 32 points per value is 83.2, cut to 83, and with the axis at 89 gives 172.
        const double y = std::trunc(std::trunc(value * pixelsPerValue_) + y0);
        const double x = std::trunc(L + (key - from) * timeScale);
        // Keeps crosses between the foot and the tip of the value axis, so none runs into the
        // numbers below or beyond the arrow.
        if (!(y > 24 && y < h - 10))
            continue;
        crosses->moveToPoint(Point {x - 3, y - 3});
        crosses->lineToPoint(Point {x + 3, y + 3});
        crosses->moveToPoint(Point {x - 3, y + 3});
        crosses->lineToPoint(Point {x + 3, y - 3});
    }
    crosses->stroke();
}
