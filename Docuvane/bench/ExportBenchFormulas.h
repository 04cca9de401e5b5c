#pragma once

// The formulas of the export benchmarks' large documents: a power, a linear equation and a sine,
// in turn, their numbers 1 to 9.

#include <string>

inline std::string exportBenchFormulaMathML(int index)
{
    const std::string n = std::to_string(index % 9 + 1);
    switch (index % 3) {
    case 0:
        return "<apply><power/><ci>x</ci><cn>" + n + "</cn></apply>";
    case 1:
        return "<apply><eq/><ci>y</ci><apply><plus/><apply><times/><ci>a</ci><ci>x</ci></apply><cn>" + n + "</cn></apply></apply>";
    default:
        return "<apply><eq/><apply><ci>f</ci><ci>t</ci></apply><apply><sin/><apply><times/><cn>" + n + "</cn><ci>t</ci></apply></apply></apply>";
    }
}
