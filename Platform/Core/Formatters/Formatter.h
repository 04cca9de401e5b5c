#pragma once

#include "Platform/Core/Runtime/Class.h"

class AttributedString;
class Dictionary;
class String;

// Turns values into the text that a control shows or edits, and edited text back into values.
// Subclasses decide which values they handle.
class Formatter : public Object {
    OBJECT_CLASS(Formatter)
public:
    // The text shown for the value; nil when the formatter cannot write it.
    virtual Ref<String> stringForObjectValue(Object* value) = 0;
    // The text offered for editing; by default the text shown.
    virtual Ref<String> editingStringForObjectValue(Object* value);
    // The text shown for the value with attributes, starting from the given ones; by default nil,
    // for a formatter that has no attributed form.
    virtual Ref<AttributedString> attributedStringForObjectValue(Object* value, const Dictionary* defaultAttributes);
    // Reads the text into *value and answers YES; answers NO with a reason in *errorDescription
    // (when given) for text it cannot read. `text` may be nil.
    virtual bool getObjectValue(Ref<Object>* value, const String* text, Ref<String>* errorDescription) = 0;
    // Whether a partly typed text may stand as it is; by default every text may.
    virtual bool isPartialStringValid(const String& partialString, Ref<String>* newEditingString, Ref<String>* errorDescription);
};
