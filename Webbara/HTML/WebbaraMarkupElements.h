#pragma once

// Reading inner markup element by element with the markup tag scanner, and what every generator
// needs of an element: its ident, its placeholder, translated texts.

#include "Baserik/Markup/XMLExtension.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"

struct MarkupElement {
    Ref<String> tag;
    Ref<String> contents;
    Ref<Dictionary> attributes;
};

// Calls the visitor with each element of the markup in order until it answers NO.
template <typename Visitor>
void forEachMarkupElement(const String* markup, Visitor&& visitor)
{
    if (!markup)
        return;
    size_t location = 0;
    while (location < markup->length()) {
        MarkupElement element;
        size_t stop = location;
        element.contents = contentsForTag(*markup, &element.tag, &element.attributes, location, &stop);
        if (!element.contents || !element.tag || stop <= location)
            return;
        location = stop;
        if (!visitor(element))
            return;
    }
}

// "id_<id>" and "#id_<id>#" of the element's "id".
Ref<String> identOfElement(const Dictionary* attributes);
Ref<String> placeholderOfElement(const Dictionary* attributes);
// The text through the shared translation dictionary.
Ref<String> translatedText(const String* text);
// The translated text in HTML.
Ref<String> translatedHTML(const String* text);
