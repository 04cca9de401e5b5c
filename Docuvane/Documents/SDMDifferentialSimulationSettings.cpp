/*
 * Turns the stored rows and strings of a simulation into what a run and its plot need. Formula
 * rows first become carriers, whose start-value flags and identifiers then decide in
 * updateSimulationRows which coefficient and start-value rows exist, and simulationValues reads
 * those rows into decimals keyed by name. Caption and curves are taken from the formula rows
 * directly. Quantities go by their name without the leading "d" throughout, so "dx" and "x" meet
 * under one key. The functions share no state; what links them is the row keys they read and
 * write.
 */
#include "Docuvane/Documents/SDMDifferentialSimulationSettings.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Documents/SDMFunctionGraphCurves.h"
#include "Docuvane/FunctionGraphs/SDMFunctionGraphFormats.h"
#include "Docuvane/FunctionGraphs/SDMPlotDrawing.h"
#include "Docuvane/Formulas/Text/SDMIdentifierNames.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <cmath>

namespace {

// A stored Null comes back as a null pointer, so callers need a single check for both a missing
// and an unset value.
Object* simulationRowValue(OVObject& record, const char* key) { return nilForNull(record.valueForKey(*String::withUTF8(key))).get(); }

// Compares by text, not by object. The lists stay vectors, since their order becomes the order of
// the rows.
bool contains(const std::vector<Ref<String>>& names, const String& name)
{
    return std::any_of(names.begin(), names.end(), [&](const Ref<String>& each) { return each->isEqualToString(&name); });
}

Ref<String> fieldAt(const Array& fields, size_t index) { return Ref<String>(as<String>(fields.objectAtIndex(index))); }

// The rows of the names, in order: an existing row of the name, else a new one from the maker.
template <class NewRow>
void keepRowsOfNames(MutableArray& rows, const std::vector<Ref<String>>& names, const char* nameKey, NewRow newRow)
{
    // The result is gathered apart because the search below still reads the old rows. Only then
    // are the contents swapped, so the caller keeps the same array object.
    auto kept = MutableArray::array();
    for (const Ref<String>& name : names) {
        // The first row of a name wins, and a second one with that name is dropped. A row that is
        // no dictionary or has no string under the key matches nothing and goes too.
        auto existing = std::find_if(rows.begin(), rows.end(), [&](const Ref<Object>& row) {
            auto* rowName = as<Dictionary>(row.get()) ? as<String>(as<Dictionary>(row.get())->objectForKey(nameKey)) : nullptr;
            return rowName && rowName->isEqualToString(name.get());
        });
        kept->addObject(existing != rows.end() ? existing->get() : newRow(*name).get());
    }
    rows.removeAllObjects();
    rows.addObjectsFromArray(*kept);
}

// Fills all three keys, because simulationValues skips a row that lacks one. The exponent 0 leaves
// the value as it is.
Ref<MutableDictionary> newValueRow(const char* nameKey, const String& name, double value)
{
    auto row = MutableDictionary::dictionary();
    row->setObjectForKey(const_cast<String*>(&name), nameKey);
    row->setObjectForKey(Number::numberWithDouble(value).get(), "value");
    row->setObjectForKey(Number::numberWithInt(0).get(), "exponent");
    return row;
}

} // namespace

SDMSimulationInterval readSimulationIntervalString(const String& text)
{
    Ref<Array> fields = text.componentsSeparatedByString(*";"_s);
    // A short text gives the defaults as a whole: "50;100;-2" has three fields, so even its width
    // 50 is ignored. Fields after the fourth are not read.
    if (fields->count() < 4)
        return {"20"_s, "200"_s, "-3"_s, "1"_s};
    // Passing through an int normalises the text, so "007" becomes "7". The empty field is caught
    // first, or it would turn into a number.
    auto integerText = [&](size_t index) {
        Ref<String> field = fieldAt(*fields, index);
        return field->length() == 0 ? String::string() : Number::numberWithInt(field->intValue())->description();
    };
    Ref<String> width = fieldAt(*fields, 0);
    const float value = width->floatValue();
    // The "(null)" marker and a width that is infinite or not a number all read as empty. The
    // number of steps is handed on unchanged, unlike the other fields.
    return {width->isEqualToString("(null)"_s.get()) || !std::isfinite(value) ? String::string() : Number::numberWithFloat(value)->description(),
        fieldAt(*fields, 1), integerText(2), integerText(3)};
}

// The counterpart of readSimulationIntervalString: no width, "200", -3 and 1 give
// "(null);200;-3;1". A missing number of steps leaves its field empty, which keeps the count of
// fields at four.
Ref<String> simulationIntervalString(const String* width, const String* numberOfSteps, int exponent, int count)
{
    return String::format("%@;%@;%d;%d", width && width->length() > 0 ? width : "(null)"_s.get(), numberOfSteps ? numberOfSteps : String::string().get(),
        exponent, count);
}

Ref<MutableArray> formulaCarriersOfSimulationRows(const Array& rows, Dictionary* identifierDic)
{
    Ref<MutableArray> carriers = formulaCarriersOfCurveRows(rows, identifierDic, false);
    // The cast is unchecked, so formulaCarriersOfCurveRows must deliver nothing but
    // SDMFormulaCarrier objects, each with a formula. A missing row or flag sets false.
    for (const Ref<Object>& each : *carriers) {
        auto& carrier = static_cast<SDMFormulaCarrier&>(*each);
        Ref<OVObject> row = as<OVObject>(carrier.formula()->iVarObjectForKey(*"intermediate"_s));
        auto* flag = row ? as<Number>(simulationRowValue(*row, "startValueVariable")) : nullptr;
        carrier.setStartValueFormula(flag && flag->boolValue());
    }
    return carriers;
}

// Works in two passes, since a formula may use a quantity that only a later one assigns. With
// assignments "dx" and "dv" and the used names v, k and x, the quantities are x and v, both need
// start values, and k alone remains a coefficient.
void updateSimulationRows(const Array& carriers, MutableArray& coefficientRows, MutableArray& startValueRows)
{
    std::vector<Ref<String>> quantities, needingStartValues, candidates;
    for (const Ref<Object>& each : carriers) {
        auto* carrier = as<SDMFormulaCarrier>(each.get());
        if (!carrier)
            continue;
        if (Ref<String> name = carrier->assignmentIdentifier()) {
            Ref<String> quantity = stringAfterRemovingLeadingD(*name);
            if (!contains(quantities, *quantity))
                quantities.push_back(quantity);
            // The prefix is tested on the full name, as the quantity has already lost its "d". A
            // plain "x" without the flag is a quantity but gets no start value here.
            if ((name->hasPrefix(*"d"_s) || carrier->startValueFormula()) && !contains(needingStartValues, *quantity))
                needingStartValues.push_back(quantity);
        }
        Ref<Array> coefficients = carrier->functionCoefficients();
        for (const Ref<Object>& name : *coefficients)
            if (auto* text = as<String>(name.get()); text && !contains(candidates, *text))
                candidates.emplace_back(text);
    }
    std::vector<Ref<String>> coefficients;
    for (const Ref<String>& name : candidates) {
        // The name is tested as it stands and without its "d", so that a formula using "dx" does
        // not create a coefficient when x is a quantity.
        if (name->isEqualToString("t"_s.get()) || name->isEqualToString("dt"_s.get()) || contains(quantities, *name)
            || contains(quantities, *stringAfterRemovingLeadingD(*name)) || SDMFormulaCarrier::valueForWellKnownCoefficientWithName(*name))
            continue;
        coefficients.push_back(name);
    }
    // Both lists must be complete by now, because keepRowsOfNames discards the rows, with their
    // entered values, of names not listed.
    keepRowsOfNames(coefficientRows, coefficients, "coefficient", [](const String& name) { return newValueRow("coefficient", name, 1.0); });
    keepRowsOfNames(startValueRows, needingStartValues, "variable", [](const String& name) { return newValueRow("variable", name, 0.0); });
}

Ref<MutableDictionary> simulationValues(const Array& rows, const char* nameKey)
{
    auto values = MutableDictionary::dictionary();
    for (const Ref<Object>& each : rows) {
        auto* row = as<Dictionary>(each.get());
        auto* name = row ? as<String>(row->objectForKey(nameKey)) : nullptr;
        Object* value = row ? nilForNull(row->objectForKey("value")) : nullptr;
        Object* exponent = row ? nilForNull(row->objectForKey("exponent")) : nullptr;
        // Incomplete rows are passed over without a log entry. If two rows share a name, the later
        // one overwrites the earlier in the result.
        if (!name || !value || !exponent)
            continue;
        // Joining the texts lets the decimal be read directly, without a multiplication in binary:
        // value 2.5 with exponent -3 becomes "2.5E-3", which is 0.0025.
        Ref<DecimalNumber> number = DecimalNumber::decimalNumberWithString(*String::format("%@E%@", value->description().get(), exponent->description().get()));
        if (number->isNotANumber()) {
            SRLog("The value %@E%@ of %@ is no number and stays out of the simulation", value, exponent, name);
            continue;
        }
        values->setObjectForKey(number.get(), *name);
    }
    return values;
}

Ref<String> simulationCaption(const Array& coefficientRows, const Array& formulaRows)
{
    Ref<MutableArray> terms = captionTermsForRows(coefficientRows);
    for (const Ref<Object>& each : formulaRows) {
        auto* row = as<OVObject>(each.get());
        auto* label = row ? as<String>(simulationRowValue(*row, "label")) : nullptr;
        auto* draw = row ? as<Number>(simulationRowValue(*row, "draw")) : nullptr;
        auto* factor = row ? as<Number>(simulationRowValue(*row, "factor")) : nullptr;
        // The `draw` entry need only be a number here; its truth is not consulted, whereas
        // simulationCurves tests it.
        if (label && draw && factor)
            terms->addObject(String::format("Factor %@: %@", stringAfterRemovingLeadingD(*label).get(),
                                 SDMPlotDrawing::formattedStringForDouble(factor->doubleValue(), false).get())
                                 .get());
    }
    return terms->componentsJoinedByString(*"; "_s);
}

// Colours and factors are recorded for undrawn rows as well. Rows labelled "dx" and "x" share the
// key "x": the later colour and factor replace the earlier ones, while `drawn` lists x once for
// each drawn row.
SDMSimulationCurves simulationCurves(const Array& formulaRows)
{
    SDMSimulationCurves curves {MutableArray::array(), MutableDictionary::dictionary(), MutableDictionary::dictionary()};
    for (const Ref<Object>& each : formulaRows) {
        auto* row = as<OVObject>(each.get());
        auto* label = row ? as<String>(simulationRowValue(*row, "label")) : nullptr;
        if (!label)
            continue;
        Ref<String> quantity = stringAfterRemovingLeadingD(*label);
        auto* draw = as<Number>(simulationRowValue(*row, "draw"));
        if (draw && draw->boolValue())
            curves.drawn->addObject(quantity.get());
        if (Ref<Color> color = SDMFormulaCarrier::colorForFormulaIntermediate(*row))
            curves.colors->setObjectForKey(color.get(), *quantity);
        if (auto* factor = as<Number>(simulationRowValue(*row, "factor")))
            curves.factors->setObjectForKey(factor, *quantity);
    }
    return curves;
}

float widthOfSets(const Array& sets)
{
    float width = 0;
    for (const Ref<Object>& each : sets) {
        auto* set = as<OVObject>(each.get());
        auto* duration = set ? as<Number>(simulationRowValue(*set, "duration")) : nullptr;
        // An entry that is no record counts 10 as well, so durations 5, none and 20 add up to 35.
        width += duration ? duration->floatValue() : 10.0f;
    }
    return width;
}

Ref<String> excerptText(double windowStart, float width, int count)
{
    // The width is cut to a whole number before dividing: start 41 and width 20.5 give floor(41 /
    // 20) + 1 = 3. A width below 1 would divide by zero and therefore shows window 1.
    const int window = static_cast<int>(width) > 0 ? static_cast<int>(std::floor(windowStart / static_cast<int>(width))) + 1 : 1;
    return String::format("%d/%d", window, count);
}

std::optional<double> previousWindowStart(double windowStart, float width)
{
    // Written as a negated comparison so that a start that is not a number also has no previous
    // window.
    if (!(windowStart > 0))
        return std::nullopt;
    // A start that is off the grid stops at 0: from 10 with width 20 it goes to 0, not -10.
    return std::max(0.0, windowStart - width);
}

double nextWindowStart(double windowStart, float width, int count)
{
    // With width 20 and 3 windows the last start is 40, so 20 moves to 40 and 40 stays there. This
    // needs a count of at least 1.
    const float last = width * static_cast<float>(count) - width;
    return std::min<double>(windowStart + width, last);
}
