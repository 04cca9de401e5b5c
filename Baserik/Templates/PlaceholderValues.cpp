/*
 * Turns the values that a template looks up into what the filling needs: text for a placeholder, a
 * yes or no for a conditional block, a list for an enumerator. Text conversion reads the LaTeX
 * modes that the caller has set beforehand.
 */
#include "Baserik/Templates/PlaceholderValues.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Markup/XMLExtension.h"
#include "Baserik/TextConversion/SRStringExchangeExtension.h"
#include "Baserik/TextConversion/SRStringHTMLExtension.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

namespace {

Ref<String> convertedForDocument(String& text, int documentFormat)
{
    // The case numbers are the document format constants of NSStringPlaceHolderExtension.h and
    // must change together with them.
    switch (documentFormat) {
    case 1:
        return latexRepresentationMathMode(text, isMathMode(), isTableMode());
    case 2:
        return htmlRepresentation(text);
    case 3:
        return quotedXMLString(text);
    case 4:
        return csvCellText(text);
    case 5:
        return vCardValueText(text);
    default:
        return Ref<String>(&text);
    }
}

bool isPresent(const Object* value)
{
    if (!value || Null::isNull(value))
        return false;
    if (auto* array = as<const Array>(value))
        return array->count() > 0;
    if (auto* set = as<const Set>(value))
        return set->count() > 0;
    if (auto* dictionary = as<const Dictionary>(value))
        return dictionary->count() > 0;
    // An empty collection counts as absent, but an empty string that gets here counts as present.
    return true;
}

} // namespace

Ref<String> placeholderText(Object* value, int documentFormat)
{
    if (auto* text = as<String>(value)) {
        Ref<String> converted = convertedForDocument(*text, documentFormat);
        // Callers use the result without a null check, so a failed conversion becomes empty text.
        return converted ? converted : String::string();
    }
    if (auto* number = as<Number>(value))
        return number->stringValue();
    if (auto* date = as<Date>(value))
        return date->descriptionWithCalendarFormat(*"%d.%m.%Y"_s);
    return String::string();
}

bool conditionHolds(Object* object, const String& key)
{
    // Without an object the condition is false, so an inverted block keeps its body.
    if (!object)
        return false;
    static const Selector boolForKey("boolForKey:");
    if (object->respondsToSelector(boolForKey)) {
        Ref<Object> answer = object->perform(boolForKey, {Ref<Object>(as<String>(key.copy()))});
        auto* truth = as<Number>(answer.get());
        return truth && truth->boolValue();
    }
    Ref<Object> value = object->valueForKey(key);
    // An integer reading decides before presence does: 0 is false although a value exists.
    if (std::optional<int> integer = intValueOf(value.get()))
        return *integer != 0;
    return isPresent(value.get());
}

std::vector<Ref<Object>> enumeratedElements(Object* collection)
{
    if (auto* array = as<Array>(collection))
        return {array->elements().begin(), array->elements().end()};
    if (auto* set = as<Set>(collection))
        return {set->begin(), set->end()};
    // Anything else, a dictionary included, has no elements, and its enumerator block is removed.
    return {};
}
