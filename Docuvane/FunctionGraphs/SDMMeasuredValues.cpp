/*
 * Collects measured points for a graph and its point traces: one array of abscissae on the graph
 * and one array of ordinates on each trace, matched by index. A record's array is decoded from its
 * stored data on first use and then cached on the record, where imports change it. Nothing reaches
 * the stored attributes until storeMeasuredValues writes the arrays back, while
 * clearMeasuredValues drops both forms. Imports keep the arrays equally long and ordered by
 * abscissa, and the table of rows is built from the same cached arrays.
 */
#include "Docuvane/FunctionGraphs/SDMMeasuredValues.h"

#include "Baserik/Strings/SRStringExtension.h"
#include "Docuvane/FunctionGraphs/SDMFunctionGraphFormats.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// Checked before the conversion to int in displayExponents, so the cast stays in range.
constexpr int LargestDisplayExponent = 300;

const String& cacheKey()
{
    static const Ref<String> key = "cachedArrayOfNumbers"_s;
    return *key;
}

// Point traces store ordinates; a record of any other entity is treated as the graph with its
// abscissae. Reading, storing and clearing all take the attribute from here, so they agree on it.
const String& storedKeyOf(const OVObject& record)
{
    static const Ref<String> abscissas = "absciassaValues"_s;
    static const Ref<String> ordinates = "ordinateValues"_s;
    static const Ref<String> traceEntity = "SDM_FunctionGraph2DPointTrace"_s;
    return record.isKindOfEntityNamed(*traceEntity) ? *ordinates : *abscissas;
}

// Gives nil for anything but a finite number. The result is the received object itself, borrowed
// from its owner.
Number* finiteNumber(Object* value)
{
    auto* number = as<Number>(value);
    return number && std::isfinite(number->doubleValue()) ? number : nullptr;
}

// Missing values come first, then the numbers by their own comparison.
bool abscissaLess(Object* left, Object* right)
{
    auto* leftNumber = as<Number>(left);
    auto* rightNumber = as<Number>(right);
    // Two missing values compare as equal, not as less in both directions, which the sort and
    // search algorithms require of their ordering.
    if (!leftNumber || !rightNumber)
        return !leftNumber && rightNumber;
    return leftNumber->compare(*rightNumber) == ComparisonResult::Ascending;
}

// Arrays read back from a record that were not stored in ascending order are put in order once,
// every array alike, records of equal abscissa keeping their order.
void orderByAbscissa(MutableArray& abscissas, const std::vector<MutableArray*>& ordinates)
{
    const std::vector<Ref<Object>>& values = abscissas.elements();
    if (std::is_sorted(values.begin(), values.end(), [](const Ref<Object>& left, const Ref<Object>& right) { return abscissaLess(left.get(), right.get()); }))
        return;
    // Sorts positions instead of values, so that one permutation can be applied to every array.
    // The abscissae 3, 1, 2 give the order 1, 2, 0, and ordinates a, b, c become b, c, a.
    std::vector<size_t> order(values.size());
    std::iota(order.begin(), order.end(), size_t {0});
    std::stable_sort(order.begin(), order.end(), [&values](size_t left, size_t right) { return abscissaLess(values[left].get(), values[right].get()); });
    auto reorder = [&order](MutableArray& array) {
        // A copy is needed because the loop overwrites elements that later positions still have to
        // read. The array must be as long as the abscissae, which the import checks before it
        // calls.
        const std::vector<Ref<Object>> before = array.elements();
        for (size_t index = 0; index < order.size(); ++index)
            array.replaceObjectAtIndex(index, before[order[index]].get());
    };
    reorder(abscissas);
    for (MutableArray* each : ordinates)
        reorder(*each);
}

} // namespace

// Keeps only entries with a string key and a finite number. A dictionary without such entries
// gives an empty record, while nil is returned only for something that is not a dictionary.
Ref<Dictionary> measurementRecord(Object* received)
{
    auto* dictionary = as<Dictionary>(received);
    if (!dictionary)
        return nullptr;
    auto record = MutableDictionary::dictionaryWithCapacity(dictionary->count());
    for (const auto& entry : dictionary->entries())
        if (as<String>(entry.first.get()) && finiteNumber(entry.second.get()))
            record->setObjectForKey(entry.second.get(), *entry.first);
    return record;
}

// Entries that are no whole number within the limit are dropped one by one: 3.0 is kept as 3, but
// 2.5 and 301 are left out. Anything other than a dictionary gives an empty result.
Ref<Dictionary> displayExponents(Object* received)
{
    auto exponents = MutableDictionary::dictionary();
    if (auto* dictionary = as<Dictionary>(received))
        for (const auto& entry : dictionary->entries()) {
            Number* number = finiteNumber(entry.second.get());
            const double value = number ? number->doubleValue() : 0;
            if (as<String>(entry.first.get()) && number && value == std::trunc(value) && std::fabs(value) <= LargestDisplayExponent)
                exponents->setObjectForKey(Number::numberWithInt(static_cast<int>(value)).get(), *entry.first);
        }
    return exponents;
}

// The returned references keep the traces alive while callers loop over them. An absent relation
// gives an empty list.
std::vector<Ref<OVObject>> measurementTraces(OVObject& graph)
{
    std::vector<Ref<OVObject>> traces;
    Ref<Array> related = as<Array>(nilForNull(graph.valueForKey(*"pointTraces"_s)));
    if (related)
        for (const Ref<Object>& each : related->elements())
            if (auto* trace = as<OVObject>(each.get()))
                traces.emplace_back(trace);
    return traces;
}

// An empty text counts as no key, so callers need to test only for nil.
Ref<String> measurementKey(OVObject& record)
{
    static const Ref<String> abscissaKey = "abscissaKey"_s;
    static const Ref<String> ordinateKey = "ordinateKey"_s;
    static const Ref<String> traceEntity = "SDM_FunctionGraph2DPointTrace"_s;
    Ref<String> text = as<String>(nilForNull(record.valueForKey(record.isKindOfEntityNamed(*traceEntity) ? *ordinateKey : *abscissaKey)));
    return text && text->length() > 0 ? text : nullptr;
}

// The abscissa key comes first if there is one. Records without a key are skipped, so a position
// in this list does not identify a trace.
std::vector<Ref<String>> measurementKeys(OVObject& graph)
{
    std::vector<Ref<String>> keys;
    if (Ref<String> key = measurementKey(graph))
        keys.push_back(key);
    for (const Ref<OVObject>& trace : measurementTraces(graph))
        if (Ref<String> key = measurementKey(*trace))
            keys.push_back(key);
    return keys;
}

void takeOrdinateKey(OVObject& trace, String& key)
{
    static const Ref<String> labelKey = "label"_s;
    trace.takeValueForKey(&key, "ordinateKey"_s.get());
    Ref<String> label = as<String>(nilForNull(trace.valueForKey(*labelKey)));
    // A label that is already set is kept; only a missing or empty one is derived from the key.
    if (!label || label->length() == 0)
        trace.takeValueForKey(stringAfterCapitalizingFirstCharatcer(key).get(), labelKey.get());
    trace.takeValueForKey(Number::numberWithInt(1).get(), "draw"_s.get());
}

// The reference points at the array the record keeps, so changes through it are seen by later
// calls. It must not be used after clearMeasuredValues, which removes that array from the record.
MutableArray& cachedArrayOfNumbers(OVObject& record)
{
    if (auto* cached = as<MutableArray>(record.iVarObjectForKey(cacheKey()).get()))
        return *cached;
    Ref<MutableArray> array = numberArrayFromData(as<Data>(nilForNull(record.valueForKey(storedKeyOf(record))).get()));
    record.setIVarObject(array.get(), cacheKey());
    return *array;
}

// Adds one record to the arrays. All checks that can refuse it come first, and the arrays are
// changed only after every trace has shown a key.
SDMMeasurementImportResult importMeasurementRecord(OVObject& graph, const Dictionary& record)
{
    Ref<String> abscissaKey = measurementKey(graph);
    if (!abscissaKey)
        return {SDMMeasurementImport::NoAbscissaKey, nullptr};
    Number* abscissa = finiteNumber(record.objectForKey(*abscissaKey));
    if (!abscissa)
        return {SDMMeasurementImport::WithoutAbscissa, nullptr};
    // The values are staged: a trace without key leaves every array as it was.
    const std::vector<Ref<OVObject>> traces = measurementTraces(graph);
    std::vector<Object*> ordinates;
    for (const Ref<OVObject>& trace : traces) {
        Ref<String> ordinateKey = measurementKey(*trace);
        if (!ordinateKey)
            return {SDMMeasurementImport::NoOrdinateKey, trace.get()};
        Number* value = finiteNumber(record.objectForKey(*ordinateKey));
        // An ordinate that is missing or not finite is staged as the null value, so that this
        // trace's array still grows by one and stays aligned.
        ordinates.push_back(value ? static_cast<Object*>(value) : Null::null());
    }
    // Must be read before the next line, since cachedArrayOfNumbers fills the cache. Ordering is
    // needed only for arrays fresh from storage; later inserts keep the order themselves.
    const bool decodedNow = !graph.iVarObjectForKey(cacheKey());
    MutableArray& abscissas = cachedArrayOfNumbers(graph);
    std::vector<MutableArray*> ordinateArrays;
    bool inStep = !traces.empty();
    for (const Ref<OVObject>& trace : traces) {
        ordinateArrays.push_back(&cachedArrayOfNumbers(*trace));
        inStep = inStep && ordinateArrays.back()->count() == abscissas.count();
    }
    // Arrays of different lengths can no longer be paired by index, so all of them are cleared and
    // this record's values are not inserted. A graph without traces takes the same path.
    if (!inStep) {
        clearMeasuredValues(graph);
        return {SDMMeasurementImport::Imported, nullptr};
    }
    if (decodedNow)
        orderByAbscissa(abscissas, ordinateArrays);
    const std::vector<Ref<Object>>& values = abscissas.elements();
    // Searches for the first element greater than the abscissa, which requires ascending order. In
    // (null, 1, 2, 2, 3) a new 2 goes to index 4, after its equals, so records with the same
    // abscissa stay in order of arrival.
    auto place = std::upper_bound(values.begin(), values.end(), abscissa, [](Number* value, const Ref<Object>& element) { return abscissaLess(value, element.get()); });
    // Turned into an index before anything is inserted, because the insertion can invalidate the
    // iterator and the other arrays need the same position.
    const size_t index = static_cast<size_t>(place - values.begin());
    abscissas.insertObject(abscissa, index);
    for (size_t trace = 0; trace < ordinateArrays.size(); ++trace)
        ordinateArrays[trace]->insertObject(ordinates[trace], index);
    return {SDMMeasurementImport::Imported, nullptr};
}

// The cached arrays remain in place, so imports can go on afterwards. An array that was not cached
// yet is decoded first and then written again.
void storeMeasuredValues(OVObject& graph)
{
    graph.takeValueForKey(dataForNumberArray(cachedArrayOfNumbers(graph)).get(), &storedKeyOf(graph));
    for (const Ref<OVObject>& trace : measurementTraces(graph))
        trace->takeValueForKey(dataForNumberArray(cachedArrayOfNumbers(*trace)).get(), &storedKeyOf(*trace));
}

void clearMeasuredValues(OVObject& graph)
{
    auto clear = [](OVObject& record) {
        // Cache and attribute have to go together. If only the attribute were emptied, the next
        // read would still find the old numbers in the cache.
        record.removeIVarObjectForKey(cacheKey());
        record.takeValueForKey(nullptr, &storedKeyOf(record));
    };
    clear(graph);
    for (const Ref<OVObject>& trace : measurementTraces(graph))
        clear(*trace);
}

// Builds one dictionary per index from the abscissa array and every trace that has a key. The
// abscissa count sets the number of rows, even when the graph has no abscissa key.
Ref<MutableArray> measuredValueRows(OVObject& graph)
{
    std::vector<std::pair<Ref<String>, MutableArray*>> columns;
    Ref<String> abscissaKey = measurementKey(graph);
    MutableArray& abscissas = cachedArrayOfNumbers(graph);
    if (abscissaKey)
        columns.emplace_back(abscissaKey, &abscissas);
    for (const Ref<OVObject>& trace : measurementTraces(graph))
        if (Ref<String> ordinateKey = measurementKey(*trace))
            columns.emplace_back(ordinateKey, &cachedArrayOfNumbers(*trace));
    std::vector<Ref<Object>> rows;
    rows.reserve(abscissas.count());
    for (size_t index = 0; index < abscissas.count(); ++index) {
        auto row = MutableDictionary::dictionaryWithCapacity(columns.size());
        // A missing value, or an index past the end of a shorter array, leaves the key out of the
        // row. If two columns share a key, the later one wins.
        for (const auto& [key, array] : columns)
            if (Number* value = index < array->count() ? as<Number>(array->objectAtIndex(index)) : nullptr)
                row->setObjectForKey(value, *key);
        rows.emplace_back(row);
    }
    // Only the rows are sorted, not the cached arrays. Rows without an abscissa come first and
    // equal ones keep their order; without an abscissa key the stored order remains.
    if (abscissaKey)
        std::stable_sort(rows.begin(), rows.end(), [&abscissaKey](const Ref<Object>& left, const Ref<Object>& right) {
            return abscissaLess(as<Dictionary>(left.get())->objectForKey(*abscissaKey), as<Dictionary>(right.get())->objectForKey(*abscissaKey));
        });
    auto table = MutableArray::array();
    for (const Ref<Object>& row : rows)
        table->addObject(row.get());
    return table;
}
