/*
 * Turns a graph's curve rows, coefficient rows and traces into what a plot needs, and writes
 * results back into the records. formulaCarriersOfCurveRows comes first: its carriers feed
 * updateCoefficientRows and evaluateConstants, and it leaves transient values on the formula
 * records for later steps. "registerKey" names a curve for displayFactors; "intermediate" leads
 * evaluateConstants to the row whose value it sets. evaluateConstants extends a value dictionary
 * such as coefficientValues returns with the constants it computes. encodeCoefficients writes the
 * readable list and caption back into the graph.
 */
#include "Docuvane/Documents/SDMFunctionGraphCurves.h"

#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/FunctionGraphs/SDMFunctionGraphFormats.h"
#include "Docuvane/FunctionGraphs/SDMPlotDrawing.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>

namespace {

// A stored null object comes back as nullptr, so callers test for a missing value in one way. The
// pointer holds no reference of its own: the record has to keep the value while it is used.
Object* valueOf(OVObject& record, const char* key) { return nilForNull(record.valueForKey(*String::withUTF8(key))).get(); }

bool isTrue(OVObject& record, const char* key)
{
    auto* number = as<Number>(valueOf(record, key));
    return number && number->boolValue();
}

// Takes off one letter at most: "dv" gives "v" and "v" stays "v". nil stays nil.
Ref<String> withoutLeadingD(String* name)
{
    if (!name)
        return nullptr;
    return name->hasPrefix(*"d"_s) ? name->substringFromIndex(1) : Ref<String>(name);
}

bool containsText(const Array& texts, const String& text)
{
    return std::any_of(texts.begin(), texts.end(), [&](const Ref<Object>& each) {
        auto* other = as<String>(each.get());
        return other && other->isEqualToString(&text);
    });
}

// The decimal value of "%@E%@", nil when it is no number.
Ref<Number> decimalValue(Object* mantissa, Object* exponent)
{
    // Mantissa and exponent are joined as text and parsed together: value 1.5 and exponent 3 read
    // "1.5E3", which is 1500. Text that does not parse gives not-a-number, which becomes nil.
    auto number = DecimalNumber::decimalNumberWithString(*String::format("%@E%@", mantissa, exponent));
    return number->isNotANumber() ? nullptr : Ref<Number>(number);
}

} // namespace

Ref<MutableArray> formulaCarriersOfCurveRows(const Array& rows, Dictionary* identifierDic, bool drawable)
{
    auto carriers = MutableArray::array();
    for (const Ref<Object>& each : rows) {
        auto* row = as<OVObject>(each.get());
        auto* formula = row ? as<OVObject>(valueOf(*row, "formula")) : nullptr;
        auto* mathml = formula ? as<String>(valueOf(*formula, "mathxml")) : nullptr;
        // Rows without usable MathML are passed over, so the carriers can be fewer than the rows
        // and an index into one array does not fit the other. The way back from a carrier to its
        // row is the "intermediate" value of its formula.
        if (!mathml || mathml->length() == 0)
            continue;
        auto carrier = SDMFormulaCarrier::formulaCarrierForMathML(*mathml, identifierDic);
        if (!carrier)
            continue;
        carrier->setFormula(formula);
        // Set again on each call, as the assignment may have changed since. displayFactors finds
        // the curve's factor under this key, so it must run after this.
        formula->setIVarObject(withoutLeadingD(carrier->assignmentIdentifier().get()).get(), *"registerKey"_s);
        formula->setIVarObject(row, *"intermediate"_s);
        SDMFormulaCarrier::colorForFormulaIntermediate(*row);
        if (drawable)
            carrier->setDrawEnabled(isTrue(*row, "draw"));
        carriers->addObject(carrier.get());
    }
    return carriers;
}

// Collects names in order of first use, then rebuilds the rows in that order. With one curve using
// a, b and c and another defining c = 2a, rows for a and b remain and c gets none.
void updateCoefficientRows(MutableArray& rows, const Array& carriers)
{
    auto names = MutableArray::array();
    auto leftNames = MutableArray::array();
    for (const Ref<Object>& each : carriers) {
        auto* carrier = as<SDMFormulaCarrier>(each.get());
        if (!carrier)
            continue;
        if (Ref<Array> coefficients = carrier->functionCoefficients())
            for (const Ref<Object>& name : *coefficients)
                if (as<String>(name.get()) && !containsText(*names, *as<String>(name.get())))
                    names->addObject(name.get());
        if (Ref<Array> left = carrier->leftIdentifiers())
            leftNames->addObjectsFromArray(*left);
    }
    auto kept = MutableArray::array();
    for (const Ref<Object>& each : *names) {
        auto& name = *as<String>(each.get());
        // The left sides of all carriers were gathered before this test, so a definition counts
        // even when it comes after the curve that uses it.
        if (containsText(*leftNames, name))
            continue;
        auto existing = std::find_if(rows.begin(), rows.end(), [&](const Ref<Object>& row) {
            auto* dictionary = as<Dictionary>(row.get());
            auto* rowName = dictionary ? as<String>(dictionary->objectForKey("coefficient")) : nullptr;
            return rowName && rowName->isEqualToString(&name);
        });
        // The existing row is looked for before the well-known names, so a row that already gives
        // such a constant its own value is kept; only the making of a new row is held back.
        if (existing != rows.end()) {
            kept->addObject(existing->get());
        } else if (!SDMFormulaCarrier::valueForWellKnownCoefficientWithName(name)) {
            auto row = MutableDictionary::dictionary();
            row->setObjectForKey(&name, "coefficient");
            row->setObjectForKey(Number::numberWithFloat(1).get(), "value");
            row->setObjectForKey(Number::numberWithInt(0).get(), "exponent");
            kept->addObject(row.get());
        }
    }
    // The kept array holds references to the surviving rows, so emptying the caller's array does
    // not lose them or the values entered in them.
    rows.removeAllObjects();
    rows.addObjectsFromArray(*kept);
}

Ref<MutableDictionary> coefficientValues(const Array& rows, const String* animatedName, double animationArgument)
{
    auto values = MutableDictionary::dictionary();
    // Entered before the rows: a row of the same name with a usable value replaces the animation
    // argument.
    if (animatedName)
        values->setObjectForKey(Number::numberWithDouble(animationArgument).get(), *animatedName);
    for (const Ref<Object>& each : rows) {
        auto* row = as<Dictionary>(each.get());
        auto* name = row ? as<String>(row->objectForKey("coefficient")) : nullptr;
        Object* mantissa = row ? nilForNull(row->objectForKey("value")) : nullptr;
        Object* exponent = row ? nilForNull(row->objectForKey("exponent")) : nullptr;
        // A row lacking its name, value or exponent, or whose number does not parse, adds no
        // entry, so its coefficient stays unbound instead of counting as zero.
        Ref<Number> value = name && mantissa && exponent ? decimalValue(mantissa, exponent) : nullptr;
        if (value)
            values->setObjectForKey(value.get(), *name);
    }
    return values;
}

// Works through the array as a queue and reorders it. For a = 2b followed by b = 3, a fails and
// goes to the back, b gives 3, and then a gives 6; the array ends as b, a.
bool evaluateConstants(MutableArray& carriers, MutableDictionary& values, bool animating)
{
    size_t index = 0;
    size_t failures = 0;
    while (index < carriers.count()) {
        // This reference keeps the carrier alive between its removal from the array and its return
        // at the end.
        Ref<SDMFormulaCarrier> carrier(as<SDMFormulaCarrier>(carriers.objectAtIndex(index)));
        // Comes before the argument key is asked for, and again on each visit, because the values
        // may have grown since the last one.
        carrier->determineArgumentKeyWithCoeefficientDic(&values);
        if (carrier->hasMappingPart()) {
            if (!animating && !carrier->argumentKey())
                return false;
            ++index;
            continue;
        }
        Ref<String> name = carrier->assignmentIdentifier();
        if (!name) {
            ++index;
            continue;
        }
        if (Ref<Number> value = carrier->scalarForArgument(nullptr, &values, nullptr)) {
            values.setObjectForKey(value.get(), *name);
            OVObject* formula = carrier->formula();
            // The result also goes into the curve row, found through the formula's "intermediate",
            // so the record shows the constant's value. Without a formula or row only the
            // dictionary gets it.
            if (auto* row = formula ? as<OVObject>(nilForNull(formula->iVarObjectForKey(*"intermediate"_s).get())) : nullptr)
                row->takeValueForKey(value.get(), "value"_s.get());
            failures = 0;
            ++index;
            continue;
        }
        // Counts failures since the last success. Once they reach the number of carriers, no
        // remaining constant can gain from another try, and the loop ends; the result is still
        // true, with those constants missing from the values.
        if (++failures >= carriers.count())
            break;
        carriers.removeObjectAtIndex(index);
        // The index stays where it is, since the next carrier has moved into this place.
        carriers.addObject(carrier.get());
    }
    return true;
}

Ref<MutableDictionary> displayFactors(const Array& curveRows, const Array& traces)
{
    auto factors = MutableDictionary::dictionary();
    for (const Ref<Object>& each : curveRows) {
        auto* row = as<OVObject>(each.get());
        auto* formula = row && valueOf(*row, "draw") ? as<OVObject>(valueOf(*row, "formula")) : nullptr;
        Object* key = formula ? nilForNull(formula->iVarObjectForKey(*"registerKey"_s).get()) : nullptr;
        if (Object* factor = key ? valueOf(*row, "factor") : nullptr)
            factors->setObjectForKey(factor, *as<String>(key));
    }
    // Traces come second, so a trace whose ordinate key equals a curve's register key sets the
    // factor used for both.
    for (const Ref<Object>& each : traces) {
        auto* trace = as<OVObject>(each.get());
        auto* key = trace && valueOf(*trace, "draw") ? as<String>(valueOf(*trace, "ordinateKey")) : nullptr;
        if (Object* factor = key ? valueOf(*trace, "factor") : nullptr)
            factors->setObjectForKey(factor, *key);
    }
    return factors;
}

void encodeCoefficients(OVObject& graph, const Array& coefficientRows, const Array& curveRows, const Array& traces)
{
    Ref<MutableArray> captions = captionTermsForRows(coefficientRows);
    // Adds a caption term for a drawn row or trace with a numeric factor. These terms go into the
    // caption only; the coefficient list is made from the coefficient rows alone.
    auto addFactor = [&](OVObject& row, String* label) {
        auto* factor = as<Number>(valueOf(row, "factor"));
        if (isTrue(row, "draw") && factor)
            captions->addObject(String::format("Factor %@: %@", withoutLeadingD(label).get(),
                SDMPlotDrawing::formattedStringForDouble(factor->doubleValue(), false).get()).get());
    };
    for (const Ref<Object>& each : curveRows)
        if (auto* row = as<OVObject>(each.get()))
            addFactor(*row, as<String>(valueOf(*row, "label")));
    for (const Ref<Object>& each : traces)
        if (auto* trace = as<OVObject>(each.get()))
            addFactor(*trace, as<String>(valueOf(*trace, "label")));
    graph.takeValueForKey(coefficientListForRows(coefficientRows).get(), "coefficientList"_s.get());
    if (isTrue(graph, "autocaption"))
        graph.takeValueForKey(captions->componentsJoinedByString(*"; "_s).get(), "caption"_s.get());
}

Ref<MutableArray> traceDictionaries(const Data* abscissaData, const Array& traces)
{
    auto dictionaries = MutableArray::array();
    Ref<MutableArray> abscissas = numberArrayFromData(abscissaData);
    for (const Ref<Object>& each : traces) {
        auto* trace = as<OVObject>(each.get());
        auto* draw = trace ? as<Number>(valueOf(*trace, "draw")) : nullptr;
        if (!draw || draw->intValue() != 1)
            continue;
        Ref<MutableArray> ordinates = numberArrayFromData(as<Data>(valueOf(*trace, "ordinateValues")));
        // Ordinates and abscissas belong together by index alone, so a trace of another length
        // cannot be paired and is left out.
        if (ordinates->count() != abscissas->count())
            continue;
        auto points = MutableArray::array();
        for (size_t index = 0; index < ordinates->count(); ++index) {
            auto* ordinate = as<Number>(ordinates->objectAtIndex(index));
            auto* abscissa = as<Number>(abscissas->objectAtIndex(index));
            // An index without a number on either side gives no point, and the later points keep
            // their own abscissas. For ordinates 1, null, 3 over 0, 1, 2 the points are (0, 1) and
            // (2, 3).
            if (ordinate && abscissa)
                points->addObject(Dictionary::withEntries({{"key"_s, Ref<Object>(abscissa)}, {"value"_s, Ref<Object>(ordinate)}}).get());
        }
        auto dictionary = MutableDictionary::dictionary();
        dictionary->setObjectForKey(points.get(), "keyValueDics");
        auto* colorText = as<String>(valueOf(*trace, "colorString"));
        if (Ref<Color> color = colorText ? Color::colorWithString(*colorText) : nullptr)
            dictionary->setObjectForKey(color.get(), "color");
        for (const char* key : {"label", "factor"})
            if (Object* value = valueOf(*trace, key))
                dictionary->setObjectForKey(value, *String::withUTF8(key));
        dictionaries->addObject(dictionary.get());
    }
    return dictionaries;
}

// For 0 to 10 a tenth is 1: zooming in gives 1 to 9, zooming out -1 to 11, moving left -2 to 8 and
// moving right 2 to 12. The tenth is taken from the current width, so zooming in and then out
// gives 0.2 to 9.8, not the old range.
SDMAbscissaRange steppedAbscissaRange(SDMAbscissaRange range, SDMAbscissaStep step)
{
    const float tenth = 0.1f * (range.to - range.from);
    switch (step) {
    case SDMAbscissaStep::ZoomIn:
        return {range.from + tenth, range.to - tenth};
    case SDMAbscissaStep::ZoomOut:
        return {range.from - tenth, range.to + tenth};
    case SDMAbscissaStep::MoveLeft:
        return {range.from - 2 * tenth, range.to - 2 * tenth};
    case SDMAbscissaStep::MoveRight:
        return {range.from + 2 * tenth, range.to + 2 * tenth};
    }
    return range;
}

// 4 becomes 3, while 3 and anything lower give no value.
std::optional<int> decreasedMarkDensity(int density) { return density >= 4 ? std::optional<int>(density - 1) : std::nullopt; }

Ref<String> figureTitle(OVObject& figure)
{
    // The order of the keys is the order of preference; an empty text or a value that is no string
    // passes on to the next key.
    for (const char* key : {"name", "caption"})
        if (auto* text = as<String>(valueOf(figure, key)); text && text->length() > 0)
            return Ref<String>(text);
    return nullptr;
}
