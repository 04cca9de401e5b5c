/*
 * Describes an object by testing in turn for a text, a number, data and a collection, and falls
 * back to the class name. Texts and numbers share one path that limits their length, while the
 * others need only a length, a count or a class name, whatever they contain.
 */
#include "Baserik/RemoteMessaging/SRBoundedDescription.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Collections/Set.h"
#include "Platform/Core/PropertyLists/OpenStepPropertyListWriter.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

namespace {

// Selector names and identifiers fit whole; longer texts are cut.
constexpr size_t DescribedCharacters = 80;

Ref<String> describedText(const String& text)
{
    if (text.length() <= DescribedCharacters)
        return OpenStepPropertyListWriter::text(text);
    // The text is cut before it is written out, so the writer sees at most 80 characters. A text
    // of 200 characters shows its first 80 followed by "... (200 characters)".
    return String::format("%@... (%lu characters)", OpenStepPropertyListWriter::text(*text.substringToIndex(DescribedCharacters)), text.length());
}

// The element count of a collection; false for other objects.
bool collectionCount(const Object& object, size_t& count)
{
    // `count` is written only when the answer is true.
    if (auto* array = as<const Array>(&object))
        count = array->count();
    else if (auto* dictionary = as<const Dictionary>(&object))
        count = dictionary->count();
    else if (auto* set = as<const Set>(&object))
        count = set->count();
    else
        return false;
    return true;
}

} // namespace

Ref<String> boundedDescriptionOf(const Object* object)
{
    if (!object)
        return "nil"_s;
    if (auto* text = as<const String>(object))
        return describedText(*text);
    if (auto* number = as<const Number>(object))
        return describedText(*number->stringValue());
    if (auto* data = as<const Data>(object))
        return String::format("%s (length %lu)", object->className(), data->length());
    size_t count = 0;
    if (collectionCount(*object, count))
        return String::format("%s (count %lu)", object->className(), count);
    return String::withUTF8(object->className());
}
