/*
 * Builds small pieces of markup that callers can join without null checks, since a missing value
 * becomes the empty text. Values are escaped on the way in, while attribute names and fixed texts
 * are inserted as given. Sizes are cut to whole numbers that fit an int.
 */
#include "Desivo/Components/UIMarkupText.h"

#include "Baserik/Markup/XMLExtension.h"
#include "Desivo/Access/UITranslator.h"

#include <algorithm>
#include <cmath>
#include <limits>

Ref<String> escapedForMarkup(const String* text) { return text ? quotedXMLString(*text) : String::string(); }

// Translating before escaping lets the lookup see the text as stored and escapes the translation
// too.
Ref<String> translatedForMarkup(const String* text) { return escapedForMarkup(UITranslator::sharedTranslator().translationForString(text).get()); }

Ref<String> markupTextIf(bool condition, const char* text) { return condition ? String::withUTF8(text) : String::string(); }

Ref<String> markupAttribute(const char* name, const String* value)
{
    return value ? String::format(" %s=\"%@\"", name, quotedXMLString(*value)) : String::string();
}

Ref<String> markupAttributeIfNotEmpty(const char* name, const String* value)
{
    return value && value->length() > 0 ? markupAttribute(name, value) : String::string();
}

Ref<String> markupAlignments(bool horizontallyExpandable, bool verticallyExpandable)
{
    if (horizontallyExpandable && verticallyExpandable)
        return " halign=\"expand\" valign=\"expand\""_s;
    if (horizontallyExpandable)
        return " halign=\"expand\""_s;
    return markupTextIf(verticallyExpandable, " valign=\"expand\"");
}

Ref<String> markupLabelPrefix(const String* label)
{
    return label && label->length() > 0 ? String::format("<label>%@</label>", translatedForMarkup(label)) : String::string();
}

int wholeNumberForMarkup(double value)
{
    // NaN must be caught first, because clamp does not stop it and converting it to int is
    // undefined. Clamping then keeps the cast in range: 3e9 gives 2147483647, and -2.7 gives -2.
    if (std::isnan(value))
        return 0;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(value, lowest, highest));
}
