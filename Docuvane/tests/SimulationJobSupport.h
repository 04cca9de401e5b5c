#pragma once

// Simulation jobs as the window hands them to a run: phases of free-standing formula carriers
// made from MathML with a document's identifier dictionary, coefficients and start values.
// Shared by the tests and the benchmark (no test framework here).

#include "Docuvane/Documents/SDMDifferentialSimulationRun.h"
#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/String.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// MathML of "name = expression".
inline std::string assignment(const std::string& name, const std::string& expression)
{
    return "<apply><eq/><ci>" + name + "</ci>" + expression + "</apply>";
}
inline std::string ci(const std::string& name) { return "<ci>" + name + "</ci>"; }
inline std::string cn(const std::string& number) { return "<cn>" + number + "</cn>"; }
inline std::string apply(const std::string& operation, std::initializer_list<std::string> operands)
{
    std::string text = "<apply><" + operation + "/>";
    for (const std::string& operand : operands)
        text += operand;
    return text + "</apply>";
}

struct SimulationPhase {
    std::vector<std::string> formulas; // MathML
    std::optional<double> duration;
};

struct SimulationJob {
    std::vector<SimulationPhase> phases;
    std::vector<std::pair<std::string, double>> coefficients;
    std::vector<std::pair<std::string, double>> startValues;
    long numberOfSteps = 200;
    int exponent = 0;
    double totalTime = 20;
};

inline Ref<Dictionary> numbersByName(const std::vector<std::pair<std::string, double>>& values)
{
    auto dictionary = MutableDictionary::dictionary();
    for (const auto& [name, value] : values)
        dictionary->setObjectForKey(DecimalNumber::decimalWithDouble(value).get(), name);
    return dictionary;
}

// The job dictionary; a phase's formula that does not read stays out (and the caller's count of
// carriers shows it).
inline Ref<Dictionary> jobDictionary(const SimulationJob& job, Dictionary* identifierDic)
{
    auto phases = MutableArray::array();
    for (const SimulationPhase& phase : job.phases) {
        auto carriers = MutableArray::array();
        for (const std::string& mathml : phase.formulas) {
            if (Ref<SDMFormulaCarrier> carrier = SDMFormulaCarrier::formulaCarrierForMathML(*String::withUTF8(mathml), identifierDic))
                carriers->addObject(carrier.get());
        }
        auto dic = MutableDictionary::dictionary();
        dic->setObjectForKey(carriers.get(), "carriers");
        if (phase.duration)
            dic->setObjectForKey(Number::numberWithDouble(*phase.duration).get(), "duration");
        phases->addObject(dic.get());
    }
    auto dic = MutableDictionary::dictionary();
    dic->setObjectForKey(numbersByName(job.coefficients).get(), "coefficientDic");
    dic->setObjectForKey(numbersByName(job.startValues).get(), "startValueDic");
    dic->setObjectForKey(Number::numberWithLongLong(job.numberOfSteps).get(), "numberOfSteps");
    dic->setObjectForKey(phases.get(), "durationCarriersArray");
    dic->setObjectForKey(Number::numberWithInt(job.exponent).get(), "exponent");
    dic->setObjectForKey(Number::numberWithDouble(job.totalTime).get(), "totalTime");
    return dic;
}
