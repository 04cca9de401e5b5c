#pragma once

// The conversions of the element inspectors between an element's values and their controls: text
// (no value shows ""), text where an empty field stores no value, and check boxes.

#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"

inline void showText(TextField* field, const String* text)
{
    if (field)
        field->setStringValue(text ? *text : *String::string());
}

// The field's text as it stands, "" included.
inline Ref<String> storedText(TextField* field) { return field ? field->stringValue() : String::string(); }

// No value for an empty field.
inline Ref<String> storedTextOrNone(TextField* field)
{
    Ref<String> text = storedText(field);
    return text->length() > 0 ? text : nullptr;
}

inline void showFlag(Button* button, bool flag)
{
    if (button)
        button->setState(flag ? OnState : OffState);
}

inline bool flagShown(Button* button) { return button && button->state() == OnState; }
