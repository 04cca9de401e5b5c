/*
 * Visits the elements of a text by repeated scans, moving along one level in a loop and into
 * contents by recursion. Each scan reports where its element stops, and the next scan starts
 * there. The attribute helpers read the list a scan has collected and agree that the last of
 * several equal names wins.
 */
#include "Baserik/Markup/ElementWalk.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Markup/ElementScanOutputs.h"
#include "Platform/Core/Collections/Dictionary.h"

namespace {

void walkElementsAtDepth(std::u16string_view text, const std::function<bool(const ElementScan&)>& visit, size_t depth)
{
    // The outermost level is depth 0, so elements at depth 256 are still visited but their
    // contents are not read.
    if (depth > MaximumElementWalkDepth) {
        SRLog("Elements nested deeper than %d are not read", static_cast<int>(MaximumElementWalkDepth));
        return;
    }
    size_t location = 0;
    while (true) {
        ElementScan element = firstElement(text, location);
        // An element without its stop tag also counts as not found and ends the walk of this
        // level.
        if (!element.found())
            return;
        // The visitor runs first, which puts a parent before its children and lets it refuse the
        // descent.
        if (visit(element) && element.contents.length > 0)
            walkElementsAtDepth(contentsOf(element), visit, depth + 1);
        // The scan may have cut an XML declaration off the text, and its stop location counts from
        // the cut text, so both must be taken over together.
        text = element.text;
        location = element.stopLocation;
    }
}

} // namespace

void walkElements(std::u16string_view text, const std::function<bool(const ElementScan& element)>& visit)
{
    walkElementsAtDepth(text, visit, 0);
}

ElementScan firstElement(std::u16string_view text, size_t startLocation)
{
    return TagScanner::scanElement(text, startLocation, ElementScanOptions {});
}

std::optional<std::u16string_view> attributeOf(const ElementScan& element, std::u16string_view name)
{
    // Searching from the back finds the last duplicate, the one that also remains in the
    // dictionary of attributesOf.
    for (auto attribute = element.attributes.rbegin(); attribute != element.attributes.rend(); ++attribute) {
        if (attribute->first == name)
            return attribute->second;
    }
    return std::nullopt;
}

Ref<String> attributeStringOf(const ElementScan& element, std::u16string_view name)
{
    std::optional<std::u16string_view> value = attributeOf(element, name);
    return value ? stringFromCharacters(*value) : nullptr;
}

Ref<Dictionary> attributesOf(const ElementScan& element)
{
    auto dictionary = MutableDictionary::dictionary();
    for (const auto& [key, value] : element.attributes)
        dictionary->setObjectForKey(stringFromCharacters(value).get(), *stringFromCharacters(key));
    return dictionary;
}
