#pragma once

// What the LaTeX and HTML export forms share: their log view and the test for a section record.

class OVObject;
class String;
class TextView;

// Appends the text to the export form's log view, puts the caret at its end and makes the view
// the first responder when its window is key.
void appendToExportLog(TextView& log, const String& text);

// Whether the record is a section or document (entity SDM_Section or one derived from it).
bool isSectionRecord(const OVObject& record);
