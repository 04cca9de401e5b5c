#pragma once

// The walk over an answer text that the readers of outside services share: every element in
// document order, an element before its children, read by the markup tag scanner without copying
// the text.

#include "Baserik/Markup/TagScanner.h"
#include "Platform/Core/Runtime/Ref.h"

#include <functional>
#include <optional>
#include <string_view>

class Dictionary;
class String;

// Walks from the text's first element to its end: visits each element, then, when the visitor
// answers YES and the element has contents, the elements inside them, then the elements after it.
// Nesting deeper than MaximumElementWalkDepth is logged and not entered.
constexpr size_t MaximumElementWalkDepth = 256;
void walkElements(std::u16string_view text, const std::function<bool(const ElementScan& element)>& visit);

// The first element at the start location of the text; scan.found() tells whether there is one.
ElementScan firstElement(std::u16string_view text, size_t startLocation = 0);

// The element's contents, and the text that follows the element.
inline std::u16string_view contentsOf(const ElementScan& element)
{
    return element.text.substr(element.contents.location, element.contents.length);
}

// The value of the attribute (the last one of that name), nullopt when the element has none.
std::optional<std::u16string_view> attributeOf(const ElementScan& element, std::u16string_view name);
// The attribute as a string, nil when the element has none.
Ref<String> attributeStringOf(const ElementScan& element, std::u16string_view name);
// All attributes as a dictionary of strings.
Ref<Dictionary> attributesOf(const ElementScan& element);
