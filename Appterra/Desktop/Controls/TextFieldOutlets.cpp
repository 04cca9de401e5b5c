/*
 * Answers by outlet name what a text field holds and whether that counts as filled in. The methods
 * added to the text field class only check for a nil name and pass on to the free functions, which
 * compare the name with the known ones in turn.
 */
#include "Appterra/Desktop/Controls/TextFieldOutlets.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Controls/TextField.h"

namespace {

// The name is a pointer here because a caller of the method may pass nil, which the free
// function's reference cannot take.
Ref<Object> textFieldValueForOutlet(TextField& field, String* outlet)
{
    return outlet ? valueForOutlet(field, *outlet) : nullptr;
}

bool textFieldEnabledForOutlet(TextField& field, String* outlet)
{
    return outlet && enabledForOutlet(field, *outlet);
}

} // namespace

DEFINE_CATEGORY(TextField, UIValueElementExtension,
    c.method("valueForOutlet:", &textFieldValueForOutlet);
    c.method("enabledForOutlet:", &textFieldEnabledForOutlet););

Ref<String> shownText(const TextField& field)
{
    FieldEditor* editor = field.currentEditor();
    return editor ? editor->string() : field.stringValue();
}

Ref<Object> valueForOutlet(const TextField& field, const String& outlet)
{
    if (outlet.isEqualToString(&"string"_key))
        return field.stringValue();
    if (outlet.isEqualToString(&"number"_key))
        return Number::numberWithInt(field.intValue());
    if (outlet.isEqualToString(&"object"_key))
        return field.objectValue();
    return nullptr;
}

bool enabledForOutlet(const TextField& field, const String& outlet)
{
    if (outlet.isEqualToString(&"string"_key))
        return field.stringValue()->length() > 0;
    // A field showing "0" or "-3" is therefore not enabled as "number", though it is as "string".
    if (outlet.isEqualToString(&"number"_key))
        return field.intValue() > 0;
    if (outlet.isEqualToString(&"object"_key))
        return field.objectValue() != nullptr;
    return false;
}
