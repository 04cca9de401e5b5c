#pragma once

// The differential simulation engine, free of windows: a run over a job dictionary integrates the
// rate formulas of its phases step by step (new value = old value + increment), adapts the step
// width and collects one result record per accepted step into the run state it shares with the
// simulation window.
//
// The job's keys: "coefficientDic" (name → number), "startValueDic" (quantity → number),
// "numberOfSteps" (integer), "durationCarriersArray" (phases in order, each a dictionary with
// "carriers", an array of formula carriers, and "duration", a number or none), "exponent" (the
// time exponent E), "totalTime" (in time units). Times and widths are held in time units and
// reach the formulas as numberForBase(value, E).

#include "Docuvane/Documents/SDMSimulationColumns.h"
#include "Docuvane/Documents/SDMSimulationRecords.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Threads/Lock.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Array;
class DecimalNumber;
class Dictionary;
class MutableArray;
class String;

// base × 10^exponent, the base written with the shortest digits that read back as that float
// (0.1 stays 0.1, 4e-7 stays 4E-7); not-a-number for a base that is not finite.
Ref<DecimalNumber> numberForBase(float base, int exponent);

// Exponents the window accepts; a job with another ends at once.
constexpr int SDMSimulationExponentLimit = 30;

enum SDMSimulationResultCode {
    SDMSimulationSucceeded = 0,
    SDMSimulationNotANumber = 1,
    SDMSimulationWithoutFormulas = 2,
    SDMSimulationNotCalculable = 3,
    SDMSimulationWidthTooSmall = 4,
};

// More accepted steps than this end a run (after the record of the step that passed it).
constexpr long SDMSimulationMaxCounter = 500000;

// What a run's messages reach on the main thread: the simulation window's controller.
class SDMDifferentialSimulationObserver {
public:
    virtual ~SDMDifferentialSimulationObserver() = default;
    virtual void simulationInProgress() = 0;
    virtual void simulationSucceeded(Dictionary* finalState) = 0;
    virtual void simulationFailed(const String& message) = 0;
};

// What a window and its run share. The lock guards the running flag, the records and the last
// reported time, each access on its own; it is never held around a formula evaluation. Records
// are kept compactly (SDMSimulationRecords): a plot reads their numbers where they are, and a
// record becomes a dictionary only when one is asked for. The plot's numbers per pixel column
// (SDMSimulationColumns) have a lock of their own, taken before the records' lock: the run's
// thread extends them before it reports, so that the main thread only reads them. The observer is
// set and read on the main thread only: a detached state (no observer) drops its run's messages.
class SDMDifferentialSimulationRunState : public Object {
    OBJECT_CLASS(SDMDifferentialSimulationRunState)
public:
    SDMDifferentialSimulationRunState();

    bool isRunning();
    void setRunning(bool running);
    // Sets the running flag and empties the records and the plot's numbers.
    void beginRun();
    double lastReportedTime();
    void setLastReportedTime(double time);
    size_t resultCount();
    // A record of the run's state (see SDMSimulationRecords::append).
    void appendResult(const Dictionary& state, const Dictionary& excluded, const Object* time, float timeBase, int exponent);
    void removeAllResults();
    Ref<Array> resultsCopy();
    // The numbers of the records whose `t` lies from `from` to `to` (converted times), found by
    // binary search: from the first up to, not including, the second; at least the last record
    // when every `t` lies below `from`.
    std::pair<size_t, size_t> resultsInTimeWindow(double from, double to);
    // Hands `visit` the numbers under `keys` of the records from `first` up to, not including,
    // `last`, read where they are kept (SDMSimulationRecords::visitNumbers), under the lock.
    void visitResults(size_t first, size_t last, const std::vector<const String*>& keys, const SDMSimulationRecords::NumbersVisitor& visit);
    // The same numbers key by key, appended to `columns` (SDMSimulationRecords::appendNumbers).
    void appendResults(size_t first, size_t last, const std::vector<const String*>& keys, const std::vector<std::vector<double>*>& columns);
    // The smallest and greatest finite value under the key among the records from `from` up to,
    // not including, `to`.
    std::optional<std::pair<double, double>> valueRange(const String& key, size_t from, size_t to);
    // The same for each key, in one pass over the records.
    SDMSimulationRecords::Ranges valueRanges(const std::vector<const String*>& keys, size_t from, size_t to);
    // Hands `use` the plot's numbers of `quantities`, kept for every record and showing those from
    // `first` up to, not including, `last` (SDMSimulationColumns::follow), under their lock.
    void useColumns(const std::vector<Ref<String>>& quantities, size_t first, size_t last, const std::function<void(const SDMSimulationColumns&)>& use);
    // Keeps the records added since in the plot's numbers of the quantities last used: the run's
    // thread before it reports.
    void extendColumns();

    SDMDifferentialSimulationObserver* observer() const { return observer_; }
    void setObserver(SDMDifferentialSimulationObserver* observer) { observer_ = observer; }
    // The window closes: the run loses its observer and is told to stop.
    void detach();

private:
    Lock columnsLock_;
    SDMSimulationColumns columns_;
    Lock lock_;
    bool running_ = false;
    SDMSimulationRecords records_;
    double lastReportedTime_ = 0;
    SDMDifferentialSimulationObserver* observer_ = nullptr;
};

// What a run ends with: its code and its final state dictionary.
struct SDMDifferentialSimulationOutcome {
    int code = SDMSimulationSucceeded;
    Ref<Dictionary> finalState;
};

// Runs the job on the calling thread; progress (at most every 51 steps and 2 seconds) is
// announced through the function after the last reported time was stored.
SDMDifferentialSimulationOutcome runDifferentialSimulation(const Dictionary& job, SDMDifferentialSimulationRunState& state,
    const std::function<void()>& reportProgress);

// Runs the job on a thread of its own; progress and the end reach the state's observer on the
// main thread, without the run waiting for them, each after the run extended the plot's numbers.
void startDifferentialSimulation(Ref<Dictionary> job, Ref<SDMDifferentialSimulationRunState> state);
// Detaches every run going and waits until they ended, each within one evaluation (at quit).
// Main thread only.
void endDifferentialSimulationRuns();

// The phase in force at time t (time units) among phases of the given durations (none: missing):
// cumulated durations taken cyclically, stopping at a phase whose duration is missing or not
// above 0. None without phases.
std::optional<size_t> phaseIndexForTime(const std::vector<std::optional<double>>& durations, double t);
