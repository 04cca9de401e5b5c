#pragma once

class SDMPart;

// Where two parts set side by side sit, aligned as a row aligns its children: on the common
// baseline, or on the common middle line when a centred part reaches too low for the baseline.
struct SDMSideBySide {
    float firstY = 0;
    float secondY = 0;
    // The pair's line: its ascender when it has one, else its middle line.
    bool hasAscender = true;
    float line = 0;
};

SDMSideBySide alignSideBySide(SDMPart& first, SDMPart& second);
