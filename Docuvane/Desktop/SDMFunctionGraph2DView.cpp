/*
 * Draws formula curves and measured traces with their axes into an image view. drawRect leads: it
 * samples the curves over the abscissa range, lets trace points widen that range, derives the
 * ordinate range, then strokes the axes, the curves and the traces. The setters do not
 * recalculate, so their input takes effect at the next drawing. Range, scales, zeroLineOffset_ and
 * shift_ are shared state that the range calculation leaves for the drawing steps and for the
 * conversions between pixels and graph values, which therefore fit the last drawing.
 */
#include "Docuvane/Desktop/SDMFunctionGraph2DView.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/FunctionGraphs/SDMPlotDrawing.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Events/Event.h"

#include <cmath>
#include <cstdlib>

DEFINE_NOTIFICATION_NAME(SDMFunctionGraph2DMapViewDoubleClickedNotificationName);
DEFINE_NOTIFICATION_NAME(SDMFunctionGraph2DMapViewChangedFromXToXNotificationName);

DEFINE_CLASS(SDMFunctionGraph2DView, GSImageView);

namespace {

constexpr double PlotPi = 3.1415926;
constexpr double LabelDrop = 16.666666666666664;

// The value rounded to two significant digits, away from zero's side the data lie on: up for an
// upper end, down for a lower one.
double twoDigitsOutwards(double value, bool up)
{
    // Zero has no logarithm, and a value that is not finite has no digits to round.
    if (value == 0 || !std::isfinite(value))
        return value;
    // The power of ten that leaves two digits before the point: 1234 gives scale 100 and 12.34
    // steps, so 1300 upwards and 1200 downwards. Downwards, -1234 becomes -1300, since floor and
    // ceil follow the sign.
    const double scale = std::pow(10.0, std::floor(std::log10(std::fabs(value))) - 1);
    const double steps = value / scale;
    // A quotient a hair above a whole number from rounding stays that number.
    const double whole = std::round(steps);
    const double rounded = std::fabs(steps - whole) < 1e-9 ? whole : (up ? std::ceil(steps) : std::floor(steps));
    return rounded * scale;
}

Object* transientOf(const SDMFormulaCarrier& carrier, const char* key)
{
    OVObject* formula = carrier.formula();
    return formula ? nilForNull(formula->iVarObjectForKey(*String::withUTF8(key)).get()) : nullptr;
}

// A curve's limit: a coefficient's value, else a number text ("," decimal separator, "." between
// thousands) without letters; none otherwise.
std::optional<double> limitOfCurve(OVObject* row, const char* key, const Dictionary* coefficients)
{
    Ref<Object> limit = row ? nilForNull(row->valueForKey(*String::withUTF8(key))) : nullptr;
    auto* text = as<String>(limit.get());
    if (!text)
        return std::nullopt;
    // Coefficient names are tried before the text is read as a number, so a limit can follow a
    // coefficient whose value changes.
    if (auto* value = coefficients ? as<Number>(coefficients->objectForKey(*text)) : nullptr)
        return value->doubleValue();
    std::string number;
    for (char16_t character : text->characters()) {
        // A letter rules the text out as a number, so "1e5" is no limit. "1.234,5" loses its point
        // and has its comma turned, which gives 1234.5.
        if ((character >= u'A' && character <= u'Z') || (character >= u'a' && character <= u'z'))
            return std::nullopt;
        if (character == u',')
            number += '.';
        else if (character != u'.')
            number += static_cast<char>(character < 128 ? character : ' ');
    }
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // If strtod consumed nothing, as with an empty text, there is no limit, which differs from a
    // limit of 0.
    return end != number.c_str() && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

const Array& listOf(const Array* array)
{
    // One shared empty array stands in for a missing list, so callers can loop without testing for
    // null.
    static const Ref<Array> empty = Array::array();
    return array ? *array : *empty;
}

double numberOr(Object* value, double fallback)
{
    auto* number = as<Number>(nilForNull(value));
    return number ? number->doubleValue() : fallback;
}

void strokeInColor(BezierPath& path, Object* color)
{
    auto* shown = as<Color>(color);
    (shown ? shown : Color::blackColor().get())->set();
    path.stroke();
}

void addLabel(BezierPath& path, const String* label, double axisHeight, const Font& font)
{
    if (!label || label->length() == 0 || path.isEmpty())
        return;
    // The label starts 5 to the right of the path's last point, so callers must leave the current
    // point where the label belongs. Within 5 of the zero line it is raised by 7 to clear the
    // axis, otherwise it sits 3 lower: with the line at 25, an end at 28 gives 35 and an end at 80
    // gives 77.
    const Point end = path.currentPoint();
    path.moveToPoint(Point {end.x + 5, std::fabs(end.y - axisHeight) < 5 ? end.y + 7 : end.y - 3});
    SDMPlotDrawing::addPathForString(path, *label, font);
}

} // namespace

SDMFunctionGraph2DView::~SDMFunctionGraph2DView() = default;

void SDMFunctionGraph2DView::setXDensity(unsigned xDensity, unsigned yDensity)
{
    xDensity_ = xDensity;
    yDensity_ = yDensity;
}

void SDMFunctionGraph2DView::setFactorDic(Dictionary* factors) { factors_ = factors; }

void SDMFunctionGraph2DView::setTraceArray(Array* traces) { traces_ = traces; }

void SDMFunctionGraph2DView::setFormulaCarriers(Array* carriers, Dictionary* coefficients)
{
    carriers_ = carriers;
    coefficients_ = coefficients;
}

void SDMFunctionGraph2DView::setXScale(bool xScale, bool yScale, bool pi)
{
    xScale_ = xScale;
    yScale_ = yScale;
    pi_ = pi;
}

void SDMFunctionGraph2DView::setFromY(Number* fromY, Number* toY)
{
    fromY_ = fromY;
    toY_ = toY;
}

void SDMFunctionGraph2DView::setAbsizzeIdent(String* abscissa, String* ordinate)
{
    abscissaIdent_ = abscissa;
    ordinateIdent_ = ordinate;
}

// The range kept here is not fixed: drawRect swaps the ends when they are reversed, and trace
// points outside the range move them.
void SDMFunctionGraph2DView::setFromX(float fromX, float toX, int exponent)
{
    exponent_ = exponent;
    fromX_ = SDMPlotDrawing::valueTimesPowerOfTen(fromX, exponent);
    toX_ = SDMPlotDrawing::valueTimesPowerOfTen(toX, exponent);
}

double SDMFunctionGraph2DView::factorOf(Object* factor) const
{
    // A missing, zero or non-finite factor counts as 1, so valueDicForCurrentIndex can divide by
    // the result.
    const double value = numberOr(factor, 1);
    return value != 0 && std::isfinite(value) ? value : 1;
}

Array* SDMFunctionGraph2DView::samplesOfCarrier(const SDMFormulaCarrier& carrier) const
{
    return curves_ ? as<Array>(curves_->objectForKey(*carrier.dicKey())) : nullptr;
}

// Gives the curves' values at sample currentIndex_ under their assignment names. sampleCurves sets
// that index before each evaluation and hands this view to the formula, so one curve can build on
// another's value at the same argument. Curves not sampled that far are absent from the result.
Ref<Dictionary> SDMFunctionGraph2DView::valueDicForCurrentIndex()
{
    auto values = MutableDictionary::dictionary();
    for (const Ref<Object>& each : listOf(carriers_.get())) {
        auto* carrier = as<SDMFormulaCarrier>(each.get());
        Ref<String> name = carrier ? carrier->assignmentIdentifier() : nullptr;
        if (!name) {
            SRLog("A curve without assignment identifier offers no values");
            continue;
        }
        Array* samples = samplesOfCarrier(*carrier);
        if (!samples || samples->count() <= currentIndex_)
            continue;
        Object* sample = samples->objectAtIndex(currentIndex_);
        auto* number = as<Number>(sample);
        const OVObject* formula = carrier->formula();
        Object* registerKey = transientOf(*carrier, "registerKey");
        Object* factor = number && formula && factors_ && registerKey ? factors_->objectForKey(*registerKey) : nullptr;
        // The stored samples already carry the display factor, so it is divided out again: a
        // sample of 30 with factor 10 is offered as 3. A Null sample is passed on as it is.
        values->setObjectForKey(number && factor ? Number::numberWithDouble(number->doubleValue() / factorOf(factor)).get() : sample, *name);
    }
    return values;
}

// Samples the curves in list order and settles dependencies by retrying. If A needs B but stands
// before it, A fails twice and goes to the end, B is sampled, and A then finds B's values. When
// the last curve in the list fails, or postponing has gone all the way round, the result is false
// and the drawing stops.
bool SDMFunctionGraph2DView::sampleCurves(float width)
{
    // With a width of 440 and a multiplication factor of 2 there are 220 steps, 2 pixels apart,
    // and 221 samples, as both ends are included.
    const auto steps = static_cast<size_t>(std::floor(width / multiplicationFactor_));
    pixelsPerAbscissa_ = width / (static_cast<double>(toX_) - fromX_);
    sampleDistance_ = steps > 0 && width / steps > 1 ? width / steps : 1;
    if (!std::isfinite(pixelsPerAbscissa_) || pixelsPerAbscissa_ <= 0)
        return false;
    // A copy, because postponing reorders it, while carriers_ keeps the order in which the curves
    // are drawn.
    auto list = MutableArray::withArray(listOf(carriers_.get()));
    size_t postponements = 0;
    // Set by any value since the last postponement: a curve whose limits leave it no sample in the
    // range is then kept without values, not postponed.
    bool valueSeen = false;
    for (size_t index = 0; index < list->count();) {
        Ref<SDMFormulaCarrier> carrier(as<SDMFormulaCarrier>(list->objectAtIndex(index)));
        auto* row = carrier ? as<OVObject>(transientOf(*carrier, "intermediate")) : nullptr;
        const std::optional<double> start = limitOfCurve(row, "drawFrom", coefficients_.get());
        const std::optional<double> end = limitOfCurve(row, "drawTo", coefficients_.get());
        int failures = 0;
        auto samples = MutableArray::array();
        if (carrier) {
            carrier->determineArgumentKeyWithCoeefficientDic(coefficients_.get());
            Object* registerKey = transientOf(*carrier, "registerKey");
            const double factor = factorOf(factors_ && registerKey ? factors_->objectForKey(*registerKey) : nullptr);
            for (size_t k = 0; k <= steps && failures < 2; ++k) {
                currentIndex_ = k;
                double x = fromX_ + k * (sampleDistance_ / pixelsPerAbscissa_);
                // With pi_ set the range counts in multiples of pi: 0 to 2 is sampled from 0 to
                // about 6.28. The curve's limits below are compared with the multiplied argument.
                if (pi_)
                    x *= PlotPi;
                // A Null keeps the place, since drawCurves turns the index of a sample into its
                // horizontal position. Being outside the limits does not count as a failure.
                if ((start && x < *start) || (end && x > *end)) {
                    samples->addObject(Null::null());
                    continue;
                }
                Ref<Number> value = carrier->scalarForArgument(Number::numberWithDouble(x).get(), coefficients_.get(), this);
                const double v = value ? value->doubleValue() * factor : NAN;
                if (!std::isfinite(v)) {
                    // One failure is tolerated as a gap, such as 1/x at 0. The second ends the
                    // sampling, because a curve failing repeatedly may depend on one not sampled
                    // yet.
                    if (++failures == 1)
                        samples->addObject(Null::null());
                    continue;
                }
                // Curves that are not drawn are sampled too, as others may need their values, but
                // they must not stretch the ordinate range.
                if (carrier->drawEnabled()) {
                    greatest_ = std::max(greatest_, v);
                    smallest_ = std::min(smallest_, v);
                }
                samples->addObject(Number::numberWithDouble(v).get());
                valueSeen = true;
            }
        }
        if (carrier && valueSeen && failures < 2) {
            // A constant curve would leave a range of height zero: a lone curve of value 5 gives 4
            // to 5 here.
            if (carrier->drawEnabled() && greatest_ <= smallest_)
                smallest_ = greatest_ - 1;
            curves_->setObjectForKey(samples.get(), *carrier->dicKey());
            ++index;
            continue;
        }
        // Postponed: tried again after the others, until every carrier was postponed once.
        if (index + 1 == list->count() || ++postponements >= list->count())
            return false;
        // Holds the carrier while it is out of the list, between the removal and the new
        // insertion.
        Ref<Object> postponed(list->objectAtIndex(index));
        list->removeObjectAtIndex(index);
        list->addObject(postponed.get());
        valueSeen = false;
    }
    return true;
}

// The trace values widen the ordinate range in each pass, but the keys move the abscissa range
// only when the caller allows it. True means that the samples belong to the old range and must be
// taken again.
bool SDMFunctionGraph2DView::widenRangeByTraces(bool mayMoveRange)
{
    bool moved = false;
    for (const Ref<Object>& each : listOf(traces_.get())) {
        auto* trace = as<Dictionary>(each.get());
        auto* points = trace ? as<Array>(trace->objectForKey("keyValueDics")) : nullptr;
        const double factor = trace ? factorOf(trace->objectForKey("factor")) : 1;
        for (const Ref<Object>& point : listOf(points)) {
            auto* pair = as<Dictionary>(point.get());
            auto* key = pair ? as<Number>(pair->objectForKey("key")) : nullptr;
            auto* value = pair ? as<Number>(pair->objectForKey("value")) : nullptr;
            if (mayMoveRange && key && std::isfinite(key->doubleValue())) {
                if (key->doubleValue() > toX_) {
                    // With a range up to 100 and a density of 5, a key of 120 first gives 122, one
                    // percent more rounded up. Below, 122 is raised to 125, a multiple of the
                    // density, and then to 130, two digits.
                    toX_ = static_cast<float>(std::ceil(key->doubleValue() * 1.01));
                    moved = true;
                }
                if (key->doubleValue() < fromX_) {
                    fromX_ = static_cast<float>(std::floor(key->doubleValue() / 1.01));
                    moved = true;
                }
            }
            const double v = value ? value->doubleValue() * factor : NAN;
            if (std::isfinite(v)) {
                greatest_ = std::max(greatest_, v);
                smallest_ = std::min(smallest_, v);
            }
        }
    }
    if (!moved)
        return false;
    const double density = xDensity_ > 0 ? xDensity_ : 1;
    fromX_ = static_cast<float>(twoDigitsOutwards(density * std::floor(fromX_ / density), false));
    toX_ = static_cast<float>(twoDigitsOutwards(density * std::ceil(toX_ / density), true));
    NotificationCenter::defaultCenter().postNotificationName(SDMFunctionGraph2DMapViewChangedFromXToXNotificationName, this,
        Dictionary::withEntries({{"fromX"_s, Number::numberWithFloat(fromX_)}, {"toX"_s, Number::numberWithFloat(toX_)}}).get());
    return true;
}

bool SDMFunctionGraph2DView::findOrdinateRange(Rect rect)
{
    // Fixed limits count only as a pair; with just one of them set the range comes from the
    // values.
    if (fromY_ && toY_) {
        smallest_ = fromY_->doubleValue();
        greatest_ = toY_->doubleValue();
    } else {
        if (smallest_ > 0)
            smallest_ = 0;
        // Makes a range with negative values symmetric, so the zero line runs through its middle:
        // values from -3 to 7 with density 5 give m = 7, then 10, and a range of -10 to 10. A
        // magnitude of 4 or less skips the density step, so 2.345 becomes 2.4.
        double m = std::max(std::fabs(smallest_), std::fabs(greatest_));
        const double density = yDensity_ > 0 ? yDensity_ : 1;
        if (m > 4)
            m = density * std::ceil(m / density);
        m = twoDigitsOutwards(m, true);
        if (smallest_ < 0)
            smallest_ = -m;
        greatest_ = std::max(greatest_, m);
    }
    // The 60 pixels are margins, 25 of them below the plot. A height of 360 with a range of -10 to
    // 10 gives 15 pixels per unit and, further down, a zero line offset of 150.
    pixelsPerOrdinate_ = static_cast<float>((rect.size.height - 60) / (greatest_ - smallest_));
    // Equal limits make the quotient infinite. The small scale stored instead keeps the
    // conversions from dividing by infinity or zero.
    if (!std::isfinite(pixelsPerOrdinate_)) {
        pixelsPerOrdinate_ = 0.1f;
        return false;
    }
    if (smallest_ < 0)
        zeroLineOffset_ = -smallest_ * pixelsPerOrdinate_;
    return std::isfinite(zeroLineOffset_);
}

bool SDMFunctionGraph2DView::determineSmallestAndGreatestValuesWithHorizontalValuePixelRange(float width, Rect rect)
{
    // The ends start reversed, so that the first ordinary value replaces both.
    smallest_ = 10000000;
    greatest_ = -10000000;
    if (width < 0 || !std::isfinite(fromX_) || !std::isfinite(toX_) || !(toX_ > fromX_))
        return false;
    curves_ = curves_ ? curves_ : MutableDictionary::dictionary();
    // Old samples must go before sampling, or a formula could be offered values that belong to
    // another range.
    curves_->removeAllObjects();
    if (!sampleCurves(width))
        return false;
    // Traces may widen the abscissa range once per drawing; the range is then worked out again.
    if (widenRangeByTraces(!rangeWidenedOnce_)) {
        rangeWidenedOnce_ = true;
        return determineSmallestAndGreatestValuesWithHorizontalValuePixelRange(width, rect);
    }
    return findOrdinateRange(rect);
}

// The inverse of pixelPointForPoint: 25 is the margin on both axes. With shift_ 0, fromX_ 0 and 44
// pixels per unit, the abscissa 2 lies at pixel 113, and 113 leads back to 2.
Point SDMFunctionGraph2DView::pointForPixelPoint(Point point) const
{
    return Point {fromX_ + (point.x - 25 - shift_) / pixelsPerAbscissa_, (point.y - 25 - zeroLineOffset_) / pixelsPerOrdinate_};
}

Point SDMFunctionGraph2DView::pixelPointForPoint(Point point) const
{
    return Point {shift_ + 25 + (point.x - fromX_) * pixelsPerAbscissa_, 25 + zeroLineOffset_ + point.y * pixelsPerOrdinate_};
}

void SDMFunctionGraph2DView::drawRect(const Rect&)
{
    const Rect rect = bounds();
    const double W = rect.size.width;
    Ref<Font> font = SDMPlotDrawing::fontForPlottting();
    zeroLineOffset_ = 0;
    shift_ = 0;
    rangeWidenedOnce_ = false;
    double usableWidth = std::ceil(W - 60);
    Color::whiteColor()->set();
    BezierPath::fillRect(rect);
    // Set first, so that each early return below leaves the drawing marked as failed; only the end
    // of the method clears it.
    failure_ = true;
    if ((!carriers_ || carriers_->count() == 0) && (!traces_ || traces_->count() == 0))
        return;
    if (fromX_ > toX_)
        std::swap(fromX_, toX_);
    if (!determineSmallestAndGreatestValuesWithHorizontalValuePixelRange(static_cast<float>(usableWidth), rect))
        return;
    const bool scientific = greatest_ > 999 || greatest_ < 0.1;
    Ref<String> greatestText = SDMPlotDrawing::formattedStringForDouble(greatest_, scientific);
    const double labelWidth = std::max(SDMPlotDrawing::widthOfString(*String::format("-%@", greatestText.get()), *font),
                                  ordinateIdent_ ? SDMPlotDrawing::widthOfString(*ordinateIdent_, *font) : 0.0)
        + 6;
    double axisX = labelWidth > 25 && fromX_ >= 0 ? labelWidth : 25;
    if (fromX_ < 0 && 0 < toX_) {
        // With zero inside the range the ordinate axis stands at zero: for -5 to 5 on 440 pixels,
        // 44 per unit, it stands at 25 + 220 = 245.
        axisX = 25 + (0 - fromX_) * pixelsPerAbscissa_;
    } else if (axisX - 25 > 0) {
        // Labels wider than the margin push the plot to the right: a label width of 40 gives a
        // shift of 15 and 15 pixels less to use. The scale and the samples depend on that width,
        // so both are worked out again.
        shift_ = axisX - 25;
        usableWidth -= shift_;
        zeroLineOffset_ = 0;
        if (!determineSmallestAndGreatestValuesWithHorizontalValuePixelRange(static_cast<float>(usableWidth), rect))
            return;
    }
    // Fixed limits given in reverse order yield a negative but finite scale, which the range
    // calculation accepts, so they are stopped here.
    if (greatest_ <= smallest_)
        return;
    if (!suppressCoordinateSystem_ || !coordinateSystem_) {
        coordinateSystem_ = coordinateSystemPath(rect, axisX, usableWidth, *font);
        if (!coordinateSystem_)
            return;
    }
    Color::blackColor()->set();
    coordinateSystem_->stroke();
    drawCurves(rect, *font);
    drawTraces(rect, *font);
    failure_ = false;
}

std::vector<SDMFunctionGraph2DView::AbscissaMark> SDMFunctionGraph2DView::abscissaMarks(unsigned& count) const
{
    // A range from -10 to 10 with density 5 gets 10 steps of 2. The skip count then drops mark 5,
    // the zero where the ordinate axis stands; a range without negative values drops mark 0
    // instead.
    const unsigned n = xDensity_ * (fromX_ < -0.00001 ? 2 : 1);
    count = n;
    int skip = fromX_ < 0 ? static_cast<int>(n / 2) : 0;
    const bool scientific = toX_ > 999 || toX_ < 0.1;
    std::vector<AbscissaMark> marks;
    for (unsigned k = 0; k <= n && n > 0; ++k) {
        if (skip-- == 0)
            continue;
        Ref<String> number = SDMPlotDrawing::formattedStringForDouble(fromX_ + k * (static_cast<double>(toX_) - fromX_) / n, scientific);
        marks.push_back({k, pi_ ? String::format("%@\u03C0", number.get()) : number});
    }
    return marks;
}

Ref<Array> SDMFunctionGraph2DView::abscissaMarkTexts() const
{
    unsigned count = 0;
    auto texts = MutableArray::array();
    for (const AbscissaMark& mark : abscissaMarks(count))
        texts->addObject(mark.text.get());
    return texts;
}

Ref<BezierPath> SDMFunctionGraph2DView::coordinateSystemPath(Rect rect, double axisX, double usableWidth, const Font& font)
{
    const double W = rect.size.width, H = rect.size.height;
    const double z = zeroLineOffset_ + 25;
    auto path = make<BezierPath>();
    SDMPlotDrawing::addArrow(*path, Point {shift_ + 25, z}, Point {W - 25, z});
    auto addText = [&](const String& text, Point at) {
        path->moveToPoint(at);
        SDMPlotDrawing::addPathForString(*path, text, font);
    };
    if (xScale_ && xDensity_ > 0) {
        unsigned n = 0;
        for (const AbscissaMark& mark : abscissaMarks(n)) {
            const double x = shift_ + 25 + mark.index * usableWidth / n;
            path->moveToPoint(Point {x, z - 3});
            path->lineToPoint(Point {x, z + 3});
            addText(*mark.text, Point {x - 10, z - LabelDrop});
        }
    }
    if (abscissaIdent_ && abscissaIdent_->length() > 0)
        addText(*abscissaIdent_, Point {W - 17.5, z - LabelDrop});
    // Each full 250 pixels of plot height adds another set of yDensity_ steps, with at least one
    // set, and negative values double the number. A height of 360 with density 5 and a range of
    // -10 to 10 gives 10 steps of 2.
    const unsigned N = std::max(1u, static_cast<unsigned>(std::floor((H - 60) / 250))) * (zeroLineOffset_ > 0 ? 2 : 1) * yDensity_;
    const double step = N > 0 ? (greatest_ - smallest_) / N : 0;
    // Written as a negation so that NaN ends here too. A density of 0 also gives no step; drawRect
    // takes the null as a failed drawing.
    if (!(step > 0))
        return nullptr;
    SDMPlotDrawing::addArrow(*path, Point {axisX, 25}, Point {axisX, H - 10});
    if (yScale_) {
        int skip = zeroLineOffset_ > 0 ? static_cast<int>(N / 2) : 0;
        const bool scientific = greatest_ > 999 || greatest_ < 0.1;
        for (unsigned k = 0; k <= N; ++k) {
            if (skip-- == 0)
                continue;
            const double y = 25 + k * (H - 60) / N;
            path->moveToPoint(Point {axisX - 3, y});
            path->lineToPoint(Point {axisX + 3, y});
            // A mark on the zero line keeps its tick but gets no number, which would run into the
            // abscissa axis.
            if (std::fabs(y - z) < 0.001)
                continue;
            Ref<String> number = SDMPlotDrawing::formattedStringForDouble(smallest_ + k * step, scientific);
            addText(*number, Point {axisX - 6 - SDMPlotDrawing::widthOfString(*number, font), y - 3});
        }
    }
    if (ordinateIdent_ && ordinateIdent_->length() > 0)
        addText(*ordinateIdent_, Point {axisX - 6 - SDMPlotDrawing::widthOfString(*ordinateIdent_, font), H - 25});
    return path;
}

void SDMFunctionGraph2DView::drawCurves(Rect rect, const Font& font)
{
    const double H = rect.size.height, z = zeroLineOffset_ + 25;
    for (const Ref<Object>& each : *carriers_) {
        auto* carrier = as<SDMFormulaCarrier>(each.get());
        Array* samples = carrier && carrier->drawEnabled() ? samplesOfCarrier(*carrier) : nullptr;
        if (!samples)
            continue;
        auto path = make<BezierPath>();
        bool lifted = true;
        for (size_t i = 0; i < samples->count(); ++i) {
            auto* value = as<Number>(samples->objectAtIndex(i));
            const double v = value ? value->doubleValue() : NAN;
            const double y = std::trunc(z + v * pixelsPerOrdinate_);
            // A sample outside the plot, or a Null, which became NaN above, lifts the pen. The
            // curve then starts afresh at the next visible sample instead of being joined across
            // the gap.
            if (!std::isfinite(y) || y < 25 || y >= H - 10) {
                lifted = true;
                continue;
            }
            const Point point {shift_ + 25 + i * sampleDistance_, y};
            lifted || i == 0 ? path->moveToPoint(point) : path->lineToPoint(point);
            lifted = false;
        }
        auto* label = as<String>(transientOf(*carrier, "label"));
        OVObject* formula = carrier->formula();
        // A curve without a label of its own is named only when there are two or more curves to
        // tell apart.
        Ref<String> name = !label && carriers_->count() >= 2 && formula ? as<String>(nilForNull(formula->valueForKey(*"functionName"_s)).get()) : nullptr;
        // A label that cannot be drawn is logged, and the curve itself is still stroked below.
        try {
            addLabel(*path, label ? label : name.get(), z, font);
        } catch (const Exception& exception) {
            SRLog("The curve's label cannot be drawn: %@", &exception.reason());
        }
        strokeInColor(*path, transientOf(*carrier, "color"));
    }
}

void SDMFunctionGraph2DView::drawTraces(Rect rect, const Font& font)
{
    const double H = rect.size.height, z = zeroLineOffset_ + 25;
    for (const Ref<Object>& each : listOf(traces_.get())) {
        auto* trace = as<Dictionary>(each.get());
        auto* points = trace ? as<Array>(trace->objectForKey("keyValueDics")) : nullptr;
        if (!points)
            continue;
        const double factor = factorOf(trace->objectForKey("factor"));
        auto path = make<BezierPath>();
        for (const Ref<Object>& point : *points) {
            auto* pair = as<Dictionary>(point.get());
            auto* key = pair ? as<Number>(pair->objectForKey("key")) : nullptr;
            auto* value = pair ? as<Number>(pair->objectForKey("value")) : nullptr;
            if (!key || !value)
                continue;
            const double y = std::trunc(z + std::trunc(value->doubleValue() * factor * pixelsPerOrdinate_));
            const double x = shift_ + 25 + std::trunc((key->doubleValue() - fromX_) * pixelsPerAbscissa_);
            // Unlike in drawCurves, a point left out does not break the line: with connectDots_
            // the next visible point is joined to the last visible one.
            if (!std::isfinite(y) || !std::isfinite(x) || y < 25 || y >= H - 10)
                continue;
            const Point at {x, y};
            connectDots_ && !path->isEmpty() ? path->lineToPoint(at) : path->moveToPoint(at);
            // Two crossing strokes, each reaching 3 pixels to either side, mark the point.
            for (auto [dx, dy] : {std::pair {-3.0, -3.0}, std::pair {-3.0, 3.0}}) {
                path->moveToPoint(Point {x + dx, y + dy});
                path->lineToPoint(Point {x - dx, y - dy});
            }
            // Back to the centre of the cross, because the next connecting line and the label
            // start from the current point.
            path->moveToPoint(at);
        }
        addLabel(*path, as<String>(trace->objectForKey("label")), z, font);
        strokeInColor(*path, trace->objectForKey("color"));
    }
}

void SDMFunctionGraph2DView::mouseDown(Event* event)
{
    if (!event || event->clickCount() != 2 || !(event->modifierFlags() & ControlKeyMask)) {
        GSImageView::mouseDown(event);
        return;
    }
    // The posted location is in the view's pixels; pointForPixelPoint turns such a point into
    // graph values.
    const Point location = convertPointFromView(event->locationInWindow(), nullptr);
    NotificationCenter::defaultCenter().postNotificationName(SDMFunctionGraph2DMapViewDoubleClickedNotificationName, this,
        Dictionary::withEntries({{"mouseDownLoc"_s, textFromPoint(location)}}).get());
}
