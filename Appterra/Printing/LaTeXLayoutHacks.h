#pragma once

class Array;
class MutableString;

// Layout hacks: LaTeX snippets inserted into a filled template at a place named by its section
// numbers. A hack is a dictionary with the texts "section" (one to four numbers joined by ".":
// section, subsection, subsubsection, paragraph, each counted from 1 inside the heading above it;
// the last may be followed by "_" and a table number) and "latex" (the snippet).
//
// Without a table number the snippet goes right before the heading. With one, the table
// ("\begin{xtabular*}") of that number after the heading: a section's or subsection's table is
// wrapped in a group that starts with the snippet, so that settings such as a smaller font hold
// for that table only; a subsubsection's or paragraph's table gets the snippet right before it
// (before the heading when there is no such table). Headings and tables are searched only up to
// the next heading of the same or a higher level (a section's tables also only up to its first
// lower heading), and a place that does not exist, also one with fewer headings or tables than
// its numbers ask for, inserts nothing. With startFromZero the section number counts from 0.
void applyLayoutHacks(MutableString& text, const Array& hacks, bool startFromZero);
