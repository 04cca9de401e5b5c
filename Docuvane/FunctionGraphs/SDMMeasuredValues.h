#pragma once

// The measured values of a function graph record (`SDM_FunctionGraph2D`): measurement records are
// dictionaries from measurement names to numbers. The graph's `abscissaKey` names the abscissa of
// every record, each of its `pointTraces` names its ordinate with its `ordinateKey`. The graph keeps
// the abscissas in `absciassaValues`, every trace its ordinates in `ordinateValues` (number arrays,
// SDMFunctionGraphFormats.h). While records arrive the decoded arrays live as the transient
// "cachedArrayOfNumbers" of the graph and of each trace and are stored only when asked.
//
// After every import that succeeds all arrays have the same length, index i of each belongs to the
// same record, and the abscissas ascend (records of equal abscissa in the order they came). A
// record that cannot be imported changes no array. Main thread only (the records are the
// editing context's).

#include "Platform/Core/Runtime/Ref.h"

#include <vector>

class Array;
class Dictionary;
class MutableArray;
class Object;
class OVObject;
class String;

enum class SDMMeasurementImport {
    // The record's values were put in place (or, where the arrays were out of step or the graph
    // has no traces, every measured value was cleared).
    Imported,
    // The record has no value for the abscissa key: nothing changed.
    WithoutAbscissa,
    // The graph has no abscissa key: nothing changed.
    NoAbscissaKey,
    // A trace (the result's trace) has no ordinate key: nothing changed.
    NoOrdinateKey,
};

struct SDMMeasurementImportResult {
    SDMMeasurementImport outcome = SDMMeasurementImport::Imported;
    OVObject* traceWithoutKey = nullptr;
    bool succeeded() const noexcept { return outcome == SDMMeasurementImport::Imported || outcome == SDMMeasurementImport::WithoutAbscissa; }
};

// A record as it came from outside (a dictionary): its finite numbers under texts; every other
// entry left out. nil for anything but a dictionary.
Ref<Dictionary> measurementRecord(Object* received);
// Display exponents as they came from outside: the whole numbers from −300 to 300 under texts;
// every other entry left out. An empty dictionary for anything but a dictionary.
Ref<Dictionary> displayExponents(Object* received);

// The graph's traces, in order.
std::vector<Ref<OVObject>> measurementTraces(OVObject& graph);
// The graph's `abscissaKey` or the trace's `ordinateKey`; nil when empty.
Ref<String> measurementKey(OVObject& record);
// The keys the graph's values are shown under: its abscissa key, then every trace's ordinate key,
// empty ones left out.
std::vector<Ref<String>> measurementKeys(OVObject& graph);
// The key becomes the trace's ordinate key and the trace is drawn; a trace without label takes the
// key with its first letter capitalised.
void takeOrdinateKey(OVObject& trace, String& key);

// The graph's or the trace's transient array, else its stored one decoded, else a new empty one;
// it becomes the transient array.
MutableArray& cachedArrayOfNumbers(OVObject& record);

// Puts the record's abscissa after the abscissas not greater than it and each trace's value (the
// null value where the record has none) at the same index.
SDMMeasurementImportResult importMeasurementRecord(OVObject& graph, const Dictionary& record);
// Writes the transient arrays into `absciassaValues` and every trace's `ordinateValues`.
void storeMeasuredValues(OVObject& graph);
// Empties the stored and the transient arrays of the graph and of every trace.
void clearMeasuredValues(OVObject& graph);

// The rows of a values table: per abscissa index a dictionary of every key (the abscissa key and
// each trace's ordinate key) whose array has a number there, ascending by the abscissa.
Ref<MutableArray> measuredValueRows(OVObject& graph);
