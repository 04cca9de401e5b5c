#pragma once

#include "Platform/Core/Values/String.h"

// Texts of the markup the form description writes.

// A text for an attribute value or element contents: the five characters that markup readers
// decode ("&", "<", ">", '"', "'") as entities, so that a stored text cannot end its attribute or
// add tags. Plain texts stay as they are; nil gives the empty text.
Ref<String> escapedForMarkup(const String* text);
// The text passed through the shared translator, then escaped.
Ref<String> translatedForMarkup(const String* text);
// The fixed attribute text when the condition holds, else the empty text.
Ref<String> markupTextIf(bool condition, const char* text);
// ` name="value"` with the value escaped; the empty text when the value is nil.
Ref<String> markupAttribute(const char* name, const String* value);
// The same, but also the empty text for an empty value.
Ref<String> markupAttributeIfNotEmpty(const char* name, const String* value);
// ` halign="expand"` and ` valign="expand"` by the two flags.
Ref<String> markupAlignments(bool horizontallyExpandable, bool verticallyExpandable);
// `<label>…</label>` with the label translated and escaped, when it is a non-empty text; else
// the empty text.
Ref<String> markupLabelPrefix(const String* label);
// A size in markup: the integer part of the value; values beyond the range of int end at its limits.
int wholeNumberForMarkup(double value);
