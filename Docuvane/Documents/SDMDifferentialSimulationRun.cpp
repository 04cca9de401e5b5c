#include "Docuvane/Documents/SDMDifferentialSimulationRun.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Formulas/Text/SDMIdentifierNames.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/Thread.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

Ref<DecimalNumber> numberForBase(float base, int exponent)
{
    if (!std::isfinite(base))
        return DecimalNumber::notANumber();
    if (base == 0)
        return DecimalNumber::decimalNumberWithMantissa(0, 0, false);
    // The shortest digits that read back as the float, in scientific form ("-4e-07", "1.5e+02"),
    // become the mantissa; no text is parsed, as this runs for every step and every record.
    char buffer[32];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, base, std::chars_format::scientific);
    unsigned long long mantissa = 0;
    int digits = 0;
    const char* character = buffer;
    for (; character != written.ptr && *character != 'e'; ++character) {
        if (*character >= '0' && *character <= '9') {
            mantissa = mantissa * 10 + static_cast<unsigned>(*character - '0');
            ++digits;
        }
    }
    int scientificExponent = 0;
    std::from_chars(character + 1 + (character[1] == '+'), written.ptr, scientificExponent);
    return DecimalNumber::decimalNumberWithMantissa(mantissa, scientificExponent - (digits - 1) + exponent, base < 0);
}

// The run state -------------------------------------------------------------------------------------

DEFINE_CLASS(SDMDifferentialSimulationRunState, Object);

SDMDifferentialSimulationRunState::SDMDifferentialSimulationRunState() = default;

bool SDMDifferentialSimulationRunState::isRunning()
{
    std::lock_guard guard(lock_);
    return running_;
}

void SDMDifferentialSimulationRunState::setRunning(bool running)
{
    std::lock_guard guard(lock_);
    running_ = running;
}

void SDMDifferentialSimulationRunState::beginRun()
{
    std::lock_guard columns(columnsLock_);
    std::lock_guard guard(lock_);
    running_ = true;
    records_ = SDMSimulationRecords();
    columns_ = SDMSimulationColumns();
}

double SDMDifferentialSimulationRunState::lastReportedTime()
{
    std::lock_guard guard(lock_);
    return lastReportedTime_;
}

void SDMDifferentialSimulationRunState::setLastReportedTime(double time)
{
    std::lock_guard guard(lock_);
    lastReportedTime_ = time;
}

size_t SDMDifferentialSimulationRunState::resultCount()
{
    std::lock_guard guard(lock_);
    return records_.count();
}

void SDMDifferentialSimulationRunState::appendResult(const Dictionary& state, const Dictionary& excluded, const Object* time, float timeBase, int exponent)
{
    std::lock_guard guard(lock_);
    records_.append(state, excluded, time, timeBase, exponent);
}

void SDMDifferentialSimulationRunState::removeAllResults()
{
    std::lock_guard columns(columnsLock_);
    std::lock_guard guard(lock_);
    records_ = SDMSimulationRecords();
    columns_ = SDMSimulationColumns();
}

Ref<Array> SDMDifferentialSimulationRunState::resultsCopy()
{
    std::lock_guard guard(lock_);
    return records_.records(0, records_.count());
}

std::pair<size_t, size_t> SDMDifferentialSimulationRunState::resultsInTimeWindow(double from, double to)
{
    std::lock_guard guard(lock_);
    const size_t count = records_.count();
    if (count == 0)
        return {0, 0};
    // Binary searches over record numbers.
    const auto firstWhere = [&](size_t low, auto&& isPast) {
        size_t high = count;
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (isPast(records_.timeAt(middle).value_or(0)))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    };
    size_t first = 0;
    if (count >= 2)
        first = std::min(firstWhere(0, [&](double t) { return !(t < from); }), count - 1);
    return {first, firstWhere(first, [&](double t) { return !(t <= to); })};
}

void SDMDifferentialSimulationRunState::visitResults(size_t first, size_t last, const std::vector<const String*>& keys, const SDMSimulationRecords::NumbersVisitor& visit)
{
    std::lock_guard guard(lock_);
    records_.visitNumbers(first, last, keys, visit);
}

void SDMDifferentialSimulationRunState::appendResults(size_t first, size_t last, const std::vector<const String*>& keys, const std::vector<std::vector<double>*>& columns)
{
    std::lock_guard guard(lock_);
    records_.appendNumbers(first, last, keys, columns);
}

std::optional<std::pair<double, double>> SDMDifferentialSimulationRunState::valueRange(const String& key, size_t from, size_t to)
{
    std::lock_guard guard(lock_);
    return records_.rangeOf(key, from, to);
}

SDMSimulationRecords::Ranges SDMDifferentialSimulationRunState::valueRanges(const std::vector<const String*>& keys, size_t from, size_t to)
{
    std::lock_guard guard(lock_);
    return records_.rangesOf(keys, from, to);
}

void SDMDifferentialSimulationRunState::useColumns(const std::vector<Ref<String>>& quantities, size_t first, size_t last,
    const std::function<void(const SDMSimulationColumns&)>& use)
{
    std::lock_guard guard(columnsLock_);
    columns_.follow(*this, quantities, first, last);
    use(columns_);
}

void SDMDifferentialSimulationRunState::extendColumns()
{
    std::lock_guard guard(columnsLock_);
    columns_.extend(*this);
}

void SDMDifferentialSimulationRunState::detach()
{
    observer_ = nullptr;
    setRunning(false);
}

// Phases ----------------------------------------------------------------------------------------------

std::optional<size_t> phaseIndexForTime(const std::vector<std::optional<double>>& durations, double t)
{
    if (durations.empty())
        return std::nullopt;
    if (durations.size() == 1)
        return 0;
    float cycle = 0;
    for (const std::optional<double>& duration : durations) {
        if (!duration || !(*duration > 0)) {
            cycle = 0;
            break;
        }
        cycle += static_cast<float>(*duration);
    }
    // Whole cycles before t are skipped at once, so a long run over short phases stays linear.
    double end = cycle > 0 && t >= cycle ? std::floor(t / cycle) * cycle : 0;
    for (size_t index = 0;; index = (index + 1) % durations.size()) {
        const std::optional<double>& duration = durations[index];
        if (!duration || !(*duration > 0))
            return index;
        end += static_cast<float>(*duration);
        if (end > t)
            return index;
    }
}

// The run ------------------------------------------------------------------------------------------------

namespace {

struct Phase {
    std::vector<Ref<SDMFormulaCarrier>> carriers;
    std::optional<double> duration;
};

std::optional<double> optionalNumber(Object* object)
{
    auto* number = as<Number>(nilForNull(object));
    if (!number)
        return std::nullopt;
    return number->doubleValue();
}

long integerOf(Object* object)
{
    if (auto* number = as<Number>(object))
        return number->longLongValue();
    if (auto* text = as<String>(object))
        return text->intValue();
    return 0;
}

std::vector<Phase> phasesOfJob(const Dictionary& job)
{
    std::vector<Phase> phases;
    auto* list = as<Array>(job.objectForKey("durationCarriersArray"));
    if (!list)
        return phases;
    for (const Ref<Object>& each : *list) {
        Phase phase;
        if (auto* dic = as<Dictionary>(each.get())) {
            if (auto* carriers = as<Array>(dic->objectForKey("carriers"))) {
                for (const Ref<Object>& carrier : *carriers) {
                    if (auto* formula = as<SDMFormulaCarrier>(carrier.get()))
                        phase.carriers.emplace_back(formula);
                }
            }
            phase.duration = optionalNumber(dic->objectForKey("duration"));
        }
        phases.push_back(std::move(phase));
    }
    return phases;
}

bool isNotANumber(const Number& value)
{
    auto* decimal = as<const DecimalNumber>(&value);
    return decimal ? decimal->isNotANumber() : std::isnan(value.doubleValue());
}

// The steps of one run, as the background thread performs them.
class SimulationRun {
public:
    SimulationRun(const Dictionary& job, SDMDifferentialSimulationRunState& state, const std::function<void()>& reportProgress)
        : state_(state), reportProgress_(reportProgress)
    {
        auto* coefficients = as<Dictionary>(job.objectForKey("coefficientDic"));
        coefficients_ = coefficients ? Ref<Dictionary>(coefficients) : Dictionary::dictionary();
        auto* startValues = as<Dictionary>(job.objectForKey("startValueDic"));
        startValues_ = startValues ? Ref<Dictionary>(startValues) : Dictionary::dictionary();
        phases_ = phasesOfJob(job);
        exponent_ = static_cast<int>(integerOf(job.objectForKey("exponent")));
        numberOfSteps_ = integerOf(job.objectForKey("numberOfSteps"));
        totalTime_ = static_cast<float>(optionalNumber(job.objectForKey("totalTime")).value_or(0));
    }

    SDMDifferentialSimulationOutcome run()
    {
        const int code = integrate();
        state_.setLastReportedTime(t_);
        state_.setRunning(false);
        if (code != SDMSimulationSucceeded)
            state_.removeAllResults();
        return {code, Dictionary::withEntries(values_->entries())};
    }

private:
    Ref<Number> converted(double value) const { return numberForBase(static_cast<float>(value), exponent_); }

    int integrate()
    {
        const float firstDuration = phases_.empty() ? 0 : static_cast<float>(phases_.front().duration.value_or(0));
        const float dt0 = numberOfSteps_ >= 1 ? firstDuration / static_cast<float>(numberOfSteps_) : 0;
        values_ = MutableDictionary::withDictionary(*coefficients_);
        values_->setObjectForKey(converted(dt0).get(), "dt");
        setTime(0);
        values_->setObjectForKey(Number::numberWithInt(0).get(), "counter");
        for (const auto& [name, value] : startValues_->entries())
            values_->setObjectForKey(value.get(), *name);
        if (!(totalTime_ > 0) || !(dt0 > 0) || !std::isfinite(dt0) || std::abs(exponent_) > SDMSimulationExponentLimit)
            return SDMSimulationSucceeded;

        lowerLimit_ = dt0 / 2000;
        dt0_ = dt0;
        dt_ = dt0;
        for (;;) {
            if (!state_.isRunning())
                return SDMSimulationSucceeded;
            std::optional<size_t> phaseIndex = phaseIndexForTime(durations(), t_);
            if (!phaseIndex)
                return SDMSimulationWithoutFormulas;
            Phase& phase = phases_[*phaseIndex];
            if (phase.carriers.empty())
                return SDMSimulationWithoutFormulas;
            if (std::optional<int> code = step(phase))
                return *code;
            if (reachedTotalTime())
                return SDMSimulationSucceeded;
            if (!(dt_ > 0))
                return SDMSimulationSucceeded;
        }
    }

    // Widths are single-precision values, so n steps of T ÷ n can fall short of T by up to
    // T · 2^-24; a remainder within a few times that is rounding, not one more step.
    bool reachedTotalTime() const { return !(totalTime_ - t_ > totalTime_ * 0x1p-20); }

    std::vector<std::optional<double>> durations() const
    {
        std::vector<std::optional<double>> list;
        list.reserve(phases_.size());
        for (const Phase& phase : phases_)
            list.push_back(phase.duration);
        return list;
    }

    struct Attempt {
        int big = 0;
        int small = 0;
        int rate = 0;
    };

    // One accepted step, with as many attempts as the width changes; a code when the run ends.
    std::optional<int> step(Phase& phase)
    {
        const long h = accepted_ + 1;
        const float j = static_cast<float>(h) / static_cast<float>(h + 1);
        bool halved = false;
        bool enlarged = false;
        for (;;) {
            for (const Ref<String>& name : derivativeNames_)
                values_->removeObjectForKey(*name);
            Ref<Dictionary> snapshot = Dictionary::withEntries(values_->entries());
            Attempt attempt;
            newValues_ = MutableDictionary::dictionary();
            if (std::optional<int> code = evaluate(phase, attempt, h, j))
                return code;
            if (!enlarged && attempt.big > 0) {
                if (lowerLimit_ > dt_)
                    return SDMSimulationWidthTooSmall;
                dt_ /= 2;
                halved = true;
                enlarged = false;
            } else if (calmSteps_ >= 6) {
                dt_ *= 4;
                calmSteps_ = 0;
                enlarged = true;
            } else {
                const bool calm = !halved && attempt.rate >= 1 && attempt.small >= attempt.rate - 1 && dt_ < dt0_;
                accept();
                if (calm)
                    ++calmSteps_;
                firstStep_ = false;
                accepted_ = h;
                return std::nullopt;
            }
            values_ = MutableDictionary::withDictionary(*snapshot);
            values_->setObjectForKey(converted(dt_).get(), "dt");
        }
    }

    // The phase's formulas in order; one that cannot be calculated yet is moved to the end of the
    // phase, and when every formula left has failed in a row none can be calculated (code 3).
    std::optional<int> evaluate(Phase& phase, Attempt& attempt, long h, float j)
    {
        auto& carriers = phase.carriers;
        size_t failuresInARow = 0;
        for (size_t index = 0; index < carriers.size();) {
            if (!state_.isRunning())
                return SDMSimulationSucceeded;
            SDMFormulaCarrier& carrier = *carriers[index];
            Ref<Dictionary> arguments = firstStep_ ? merged() : Ref<Dictionary>(values_.get());
            carrier.determineArgumentKeyWithCoeefficientDic(arguments.get());
            Ref<Number> value = carrier.scalarForArgument(nullptr, arguments.get(), nullptr);
            if (!value) {
                if (++failuresInARow >= carriers.size() - index)
                    return SDMSimulationNotCalculable;
                Ref<SDMFormulaCarrier> moved = carriers[index];
                carriers.erase(carriers.begin() + static_cast<std::ptrdiff_t>(index));
                carriers.push_back(moved);
                continue;
            }
            failuresInARow = 0;
            ++index;
            if (isNotANumber(*value))
                return SDMSimulationNotANumber;
            Ref<String> name = carrier.assignmentIdentifier();
            if (!name)
                continue;
            newValues_->setObjectForKey(value.get(), *name);
            Ref<String> quantity = stringAfterRemovingLeadingD(*name);
            if (quantity->isEqualToString(name.get()))
                continue;
            rateFormula(*name, *quantity, value->doubleValue(), attempt, h, j);
        }
        return std::nullopt;
    }

    void rateFormula(String& name, String& quantity, double increment, Attempt& attempt, long h, float j)
    {
        const std::string key = quantity.utf8();
        auto mean = runningMeans_.find(key);
        auto* current = as<Number>(values_->objectForKey(quantity));
        if (accepted_ == 0 && std::none_of(derivativeNames_.begin(), derivativeNames_.end(), [&](const Ref<String>& each) { return each->isEqualToString(&name); }))
            derivativeNames_.emplace_back(&name);
        if (mean != runningMeans_.end() && accepted_ >= 11) {
            const double bound = 0.4 * static_cast<double>(mean->second);
            if (std::abs(increment) > bound)
                ++attempt.big;
            else if (bound > std::abs(increment))
                ++attempt.small;
        }
        if (!current) {
            ++attempt.rate;
            SRLog("The rate %@ has no value of %@ to add to", &name, &quantity);
            return;
        }
        const double value = current->doubleValue();
        if (mean == runningMeans_.end())
            runningMeans_.emplace(key, static_cast<float>(value));
        else
            mean->second = mean->second * j + std::abs(static_cast<float>(value)) / static_cast<float>(h);
        ++attempt.rate;
        newValues_->setObjectForKey(Number::numberWithDouble(value + increment).get(), quantity);
    }

    Ref<Dictionary> merged() const
    {
        auto arguments = MutableDictionary::withDictionary(*values_);
        arguments->addEntriesFromDictionary(*newValues_);
        return arguments;
    }

    // `t` as the formulas see it; records keep it as its single-precision base.
    void setTime(double t)
    {
        timeBase_ = static_cast<float>(t);
        time_ = numberForBase(timeBase_, exponent_);
        values_->setObjectForKey(time_.get(), "t");
    }

    void accept()
    {
        state_.appendResult(*values_, *coefficients_, time_.get(), timeBase_, exponent_);
        for (const auto& [name, value] : newValues_->entries())
            values_->setObjectForKey(value.get(), *name);
        t_ += dt_;
        const long h = accepted_ + 1;
        if (h > SDMSimulationMaxCounter) {
            SRLog("MAXCOUNTER %d reached!", static_cast<int>(SDMSimulationMaxCounter));
            state_.setRunning(false);
        }
        setTime(t_);
        values_->setObjectForKey(Number::numberWithLongLong(h).get(), "counter");
        reportProgressEvery51Steps();
    }

    void reportProgressEvery51Steps()
    {
        if (++stepsSinceCheck_ < 51)
            return;
        stepsSinceCheck_ = 0;
        const auto now = std::chrono::steady_clock::now();
        if (lastReport_ && now - *lastReport_ <= std::chrono::seconds(2))
            return;
        lastReport_ = now;
        state_.setLastReportedTime(t_);
        if (reportProgress_)
            reportProgress_();
    }

    SDMDifferentialSimulationRunState& state_;
    const std::function<void()>& reportProgress_;
    Ref<Dictionary> coefficients_;
    Ref<Dictionary> startValues_;
    std::vector<Phase> phases_;
    int exponent_ = 0;
    long numberOfSteps_ = 0;
    float totalTime_ = 0;

    Ref<MutableDictionary> values_;
    Ref<MutableDictionary> newValues_;
    std::vector<Ref<String>> derivativeNames_;
    std::unordered_map<std::string, float> runningMeans_;
    double t_ = 0;
    float timeBase_ = 0;
    Ref<Number> time_;
    double dt_ = 0;
    double dt0_ = 0;
    double lowerLimit_ = 0;
    long accepted_ = 0;
    int calmSteps_ = 0;
    bool firstStep_ = true;
    int stepsSinceCheck_ = 0;
    std::optional<std::chrono::steady_clock::time_point> lastReport_;
};

// The states of the runs still going, so that quitting can end them and wait for them.
std::mutex runsMutex;
std::condition_variable runsEnded;
std::vector<SDMDifferentialSimulationRunState*> runsGoing;

} // namespace

SDMDifferentialSimulationOutcome runDifferentialSimulation(const Dictionary& job, SDMDifferentialSimulationRunState& state,
    const std::function<void()>& reportProgress)
{
    return SimulationRun(job, state, reportProgress).run();
}

void startDifferentialSimulation(Ref<Dictionary> job, Ref<SDMDifferentialSimulationRunState> state)
{
    {
        std::lock_guard guard(runsMutex);
        runsGoing.push_back(state.get());
    }
    Thread::detachNewThread([job = std::move(job), state = std::move(state)] {
        Thread::setCurrentThreadName(*"simulation"_s);
        const auto progress = [state] {
            state->extendColumns();
            RunLoop::performOnMainThread([state] {
                if (auto* observer = state->observer())
                    observer->simulationInProgress();
            }, false);
        };
        SDMDifferentialSimulationOutcome outcome = runDifferentialSimulation(*job, *state, progress);
        state->extendColumns();
        RunLoop::performOnMainThread([state, outcome] {
            auto* observer = state->observer();
            if (!observer)
                return;
            if (outcome.code == SDMSimulationSucceeded)
                observer->simulationSucceeded(outcome.finalState.get());
            else
                observer->simulationFailed(*String::format("Failure (code = %d)!", outcome.code));
        }, false);
        std::lock_guard guard(runsMutex);
        runsGoing.erase(std::find(runsGoing.begin(), runsGoing.end(), state.get()));
        runsEnded.notify_all();
    });
}

void endDifferentialSimulationRuns()
{
    std::unique_lock guard(runsMutex);
    for (SDMDifferentialSimulationRunState* state : runsGoing)
        state->detach();
    runsEnded.wait(guard, [] { return runsGoing.empty(); });
}
