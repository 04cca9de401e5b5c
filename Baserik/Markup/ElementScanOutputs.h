#pragma once

// Hands the results of the tag scanner to the optional outputs of the scanning operations, for
// strings and for slices alike.

#include "Baserik/Markup/TagScanner.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/String.h"

inline Ref<String> stringFromCharacters(std::u16string_view characters)
{
    return String::withCharacters(std::u16string(characters));
}

// Writes a found marker's range and kind; answers whether there was one.
inline bool writeMarkerOutputs(const std::optional<TagMarker>& marker, Range* trackRange, int* kind)
{
    if (!marker)
        return false;
    if (trackRange)
        *trackRange = marker->range;
    if (kind)
        *kind = marker->kind;
    return true;
}

// `makeText` turns a piece of the scanned text into the caller's text object.
template <class Text, class MakeText>
Ref<Text> writeElementScanOutputs(const ElementScan& scan, MakeText makeText, Ref<String>* tag,
    Ref<Dictionary>* attributes, size_t* stopLocation, size_t* startContents, Ref<Text>* leftText, Ref<Text>* rightText)
{
    if (tag)
        *tag = scan.found() ? stringFromCharacters(scan.name) : nullptr;
    if (scan.outcome == ElementScan::Outcome::StartOutsideText)
        return nullptr;
    if (attributes) {
        auto dictionary = make<MutableDictionary>();
        for (const auto& [key, value] : scan.attributes)
            dictionary->setObjectForKey(stringFromCharacters(value).get(), *stringFromCharacters(key));
        *attributes = dictionary;
    }
    if (leftText)
        *leftText = makeText(scan.elementStart ? scan.leftText() : scan.text.substr(scan.startLocation, 0));
    if (rightText)
        *rightText = makeText(scan.found() ? scan.rightText() : scan.text.substr(scan.startLocation, 0));
    if (!scan.found())
        return nullptr;
    if (stopLocation)
        *stopLocation = scan.stopLocation;
    if (startContents)
        *startContents = scan.contents.location;
    return makeText(scan.text.substr(scan.contents.location, scan.contents.length));
}
