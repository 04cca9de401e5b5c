#pragma once

// Formatters for cells by value kind: 1 numbers, 2 dates.

class Cell;
class String;

// Kind 1 with a format: a new number formatter of the formatter registry with that number format;
// kind 2 with a format: a new date formatter with that date format and no natural language;
// anything else removes the cell's formatter.
void setFormatterForKind(Cell& cell, int kind, const String* format);
// The older variant: kind 2 with a format: the platform's date formatter with that format; kind 1
// as above ("Time" included); anything else removes the cell's formatter.
void setOldFormatterForKind(Cell& cell, int kind, const String* format);
