#pragma once

// What the LaTeX and HTML export forms and the document window share: the forms' log view and
// questions about records.

class OVObject;
class String;
class TextView;

// Appends the text to the export form's log view, puts the caret at its end and makes the view
// the first responder when its window is key.
void appendToExportLog(TextView& log, const String& text);

// Whether the record is a section or document (entity SDM_Section or one derived from it).
bool isSectionRecord(const OVObject& record);

// Whether the record's entity, or one it derives from, has the attribute.
bool recordHasAttribute(const OVObject& record, const char* name);
