#pragma once

// Scanning support shared by the two JSON readers (NSStringJasonExtension.h, JSONExtension.h).

#include "Platform/Core/Values/String.h"

#include <cstddef>
#include <string_view>
#include <unordered_map>

// The deepest nesting the JSON readers follow. Both read nested structures recursively, so a
// deeper text would exhaust the stack.
constexpr int MaximumJSONNestingDepth = 256;

// Whether the braces and brackets of the text nest deeper than MaximumJSONNestingDepth; logs when
// they do. It counts brackets inside quoted texts too, so no deeper text gets past it.
bool exceedsJSONNestingDepth(std::u16string_view text);

// The next occurrence of a pattern at or after a position, remembered between calls so that a
// scan moving forward through a text reads each part of it once, not once per call. Positions
// asked for must not go backwards.
class NextOccurrence {
public:
    NextOccurrence(std::u16string_view text, std::u16string_view pattern) : text_(text), pattern_(pattern) {}

    // npos when there is none.
    size_t from(size_t position)
    {
        if (!searched_ || (found_ != std::u16string_view::npos && found_ < position)) {
            found_ = text_.find(pattern_, position);
            searched_ = true;
        }
        return found_;
    }

private:
    std::u16string_view text_;
    std::u16string_view pattern_;
    size_t found_ = std::u16string_view::npos;
    bool searched_ = false;
};

// The keys met while reading one text: keys repeat from member to member, so each distinct key
// becomes one string that all the dictionaries read share. The views must stay valid (they point
// into the text being read).
class JSONKeyStrings {
public:
    const String& operator[](std::u16string_view key)
    {
        Ref<String>& known = strings_[key];
        if (!known)
            known = String::withCharacters(std::u16string(key));
        return *known;
    }

private:
    std::unordered_map<std::u16string_view, Ref<String>> strings_;
};
