/*
 * Gives formatters their fallback behaviour: the editing text goes through the virtual
 * stringForObjectValue, so a subclass that overrides just that method changes both texts.
 */
#include "Platform/Core/Formatters/Formatter.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/AttributedString.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(Formatter, Object);

Ref<String> Formatter::editingStringForObjectValue(Object* value) { return stringForObjectValue(value); }

Ref<AttributedString> Formatter::attributedStringForObjectValue(Object*, const Dictionary*) { return nullptr; }

bool Formatter::isPartialStringValid(const String&, Ref<String>*, Ref<String>*) { return true; }
