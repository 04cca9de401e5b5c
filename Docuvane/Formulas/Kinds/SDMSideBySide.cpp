#include "Docuvane/Formulas/Kinds/SDMSideBySide.h"

#include "Docuvane/Formulas/Parts/SDMPart.h"

#include <algorithm>
#include <cmath>
#include <limits>

// A is the largest ascender of the parts that have one, M the largest middle line of those that
// have none; the baseline wins while M stays above the math axis of the first part's line.
SDMSideBySide alignSideBySide(SDMPart& first, SDMPart& second)
{
    float ascender = 0;
    float middle = -std::numeric_limits<float>::infinity();
    for (SDMPart* part : {&first, &second}) {
        if (part->hasAscender())
            ascender = std::max(ascender, part->ascender());
        else
            middle = std::max(middle, part->middleline());
    }
    const float threshold = first.mathAxis(ascender);
    SDMSideBySide placed;
    placed.hasAscender = middle <= threshold;
    auto yOf = [&](SDMPart& part) {
        if (placed.hasAscender)
            return part.hasAscender() ? std::floor(ascender - part.ascender()) : threshold - part.middleline();
        return part.hasAscender() ? middle + first.axisHeight() - part.ascender() : middle - part.middleline();
    };
    placed.firstY = yOf(first);
    placed.secondY = yOf(second);
    placed.line = placed.hasAscender ? ascender : middle;
    return placed;
}
