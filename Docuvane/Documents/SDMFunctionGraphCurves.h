#pragma once

// What the graph window works out from a graph's records before its plot draws, free of windows:
// the formula carriers of the curve rows, the coefficient rows they need, the values of
// coefficients and constants, display factors, traces and the abscissa range steps.

#include "Platform/Core/Runtime/Ref.h"

#include <optional>

class Array;
class Data;
class Dictionary;
class MutableArray;
class MutableDictionary;
class OVObject;
class String;

// One carrier per curve row (`SDM_FunctionGraph2DFormula`) whose formula has MathML, bound to the
// formula record, which carries the transient "registerKey" (the assignment identifier without a
// leading "d") and "intermediate" (the row), and the row's colour and label. With drawable, a
// carrier draws exactly when its row's `draw` is true.
Ref<MutableArray> formulaCarriersOfCurveRows(const Array& rows, Dictionary* identifierDic, bool drawable);

// Rows of the free coefficients of the carriers (their identifiers but the mapping's arguments,
// not left of an "=", not a well-known constant): existing rows of such names stay, a new one has
// value 1 and exponent 0; rows of other names go.
void updateCoefficientRows(MutableArray& rows, const Array& carriers);

// The coefficients' values: "%@E%@" of each row's value and exponent, over the animated name's
// argument when a name is given.
Ref<MutableDictionary> coefficientValues(const Array& rows, const String* animatedName, double animationArgument);

// Constants defined by curves without a mapping are evaluated in order into the values and their
// rows' `value`; one that cannot be computed yet is tried after the others, until none succeeds.
// NO when a function does not leave exactly one argument unbound (outside an animation, where
// functions are skipped): then nothing is to be drawn.
bool evaluateConstants(MutableArray& carriers, MutableDictionary& values, bool animating);

// The display factors: a drawn curve row's `factor` by its formula's register key, a drawn
// trace's by its `ordinateKey`.
Ref<MutableDictionary> displayFactors(const Array& curveRows, const Array& traces);

// The coefficient list and, with the graph's `autocaption`, the caption (with the factors of drawn
// curves and traces) written into the graph.
void encodeCoefficients(OVObject& graph, const Array& coefficientRows, const Array& curveRows, const Array& traces);

// The plot's traces: one for each trace with `draw` 1 whose ordinates are as many as the graph's
// abscissas, with "keyValueDics" of the indexes whose ordinate is a number, and "color", "label",
// "factor" where present.
Ref<MutableArray> traceDictionaries(const Data* abscissas, const Array& traces);

// What a graph or simulation is called: its `name`, else its `caption`; nil when both are empty.
Ref<String> figureTitle(OVObject& figure);

// The abscissa range moved by a tenth of its width: zoomed in or out at both ends, or moved by two
// tenths.
struct SDMAbscissaRange {
    float from;
    float to;
};
enum class SDMAbscissaStep { ZoomIn, ZoomOut, MoveLeft, MoveRight };
SDMAbscissaRange steppedAbscissaRange(SDMAbscissaRange range, SDMAbscissaStep step);

// The mark density one lower, none below 3.
std::optional<int> decreasedMarkDensity(int density);
