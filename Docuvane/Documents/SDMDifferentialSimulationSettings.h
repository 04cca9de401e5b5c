#pragma once

// What the simulation window works out from a simulation's records, free of windows: its stored
// window settings, the carriers of a set's formula rows, the coefficient and start-value rows
// those formulas need and the values a run takes from them, the caption, the drawn quantities
// with their colours and factors, and the time windows shown one at a time.

#include "Platform/Core/Runtime/Ref.h"

#include <optional>

class Array;
class Dictionary;
class MutableArray;
class MutableDictionary;
class OVObject;
class String;

// `intervalString` "%@;%@;%d;%d": the width ("(null)" when empty), the number of steps, the
// exponent and the number of windows. Fewer than four fields read as 200 steps, width 20,
// exponent -3 and one window; an empty exponent or count field stays empty.
struct SDMSimulationInterval {
    Ref<String> width;
    Ref<String> numberOfSteps;
    Ref<String> exponent;
    Ref<String> count;
};
SDMSimulationInterval readSimulationIntervalString(const String& text);
Ref<String> simulationIntervalString(const String* width, const String* numberOfSteps, int exponent, int count);

// One carrier per formula row with MathML, bound to its formula record (see
// formulaCarriersOfCurveRows), a start-value formula when the row's `startValueVariable` is set.
Ref<MutableArray> formulaCarriersOfSimulationRows(const Array& rows, Dictionary* identifierDic);

// The rows the carriers need. A carrier's assignment identifier without a leading "d" is a
// quantity, which needs a start value when the identifier has the "d" or the carrier is a
// start-value formula. Coefficients are the identifiers the formulas use that are not "t", "dt",
// a quantity (with or without "d") or a well-known constant. Existing rows of such names stay,
// new ones are {coefficient, 1.0, 0} and {variable, 0.0, 0}; other rows go.
void updateSimulationRows(const Array& carriers, MutableArray& coefficientRows, MutableArray& startValueRows);

// name → the decimal of "%@E%@" (value, exponent) of every row holding all three; a row whose
// texts are no number stays out (logged).
Ref<MutableDictionary> simulationValues(const Array& rows, const char* nameKey);

// The caption terms joined by "; ": the coefficients (exponent only when not 0), then
// "Factor %@: %@" for each formula row that has `draw` and `factor`.
Ref<String> simulationCaption(const Array& coefficientRows, const Array& formulaRows);

// The plot's quantities: the labels without a leading "d" of rows with `draw`; colours and
// factors of every row under its label without "d".
struct SDMSimulationCurves {
    Ref<MutableArray> drawn;
    Ref<MutableDictionary> colors;
    Ref<MutableDictionary> factors;
};
SDMSimulationCurves simulationCurves(const Array& formulaRows);

// The width the sets fill one after another (a missing duration counting 10), summed in single
// precision.
float widthOfSets(const Array& sets);

// "%d/%d": the shown window's number and the number of windows.
Ref<String> excerptText(double windowStart, float width, int count);
// The previous window's start, none at the first; the next window's start, at most the last's.
std::optional<double> previousWindowStart(double windowStart, float width);
double nextWindowStart(double windowStart, float width, int count);
