/*
 * Decides by characters alone, without touching the disk, whether a text may serve as a file name,
 * a makefile entry, a flag line or a word. The makefile checks build on one another: a path is
 * split into names, and a framework entry is cut down to its base name first.
 */
#include "Projekta/Projects/ProjectNames.h"

#include "Platform/Core/Values/String.h"

namespace {

bool isASCIIAlphanumeric(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

// True for an empty text, so a caller that needs at least one character has to check the length
// itself.
bool allCharactersAre(const String& text, bool (*allowed)(char16_t))
{
    for (char16_t c : text.characters())
        if (!allowed(c))
            return false;
    return true;
}

bool isMakefileNameCharacter(char16_t c) { return isASCIIAlphanumeric(c) || c == u'.' || c == u'_' || c == u'-' || c == u'+'; }

bool isWordCharacter(char16_t c) { return isASCIIAlphanumeric(c) || c == u'_' || c == u'-'; }

bool isDotName(const String& name) { return name.isEqualToASCII(".") || name.isEqualToASCII(".."); }

} // namespace

bool isPlainFileName(const String* name)
{
    if (!name || name->length() == 0 || isDotName(*name) || name->characterAtIndex(0) == u'-')
        return false;
    // Blanks and letters outside ASCII pass here, so "Übung 1.m" is a plain file name but not a
    // makefile name.
    for (char16_t c : name->characters())
        if (c == u'/' || c < 32 || c == 127)
            return false;
    return true;
}

bool isMakefileName(const String& name) { return !isDotName(name) && allCharactersAre(name, &isMakefileNameCharacter); }

bool isMakefileFilePath(const String& path)
{
    auto components = path.componentsSeparatedByString(*"/"_s);
    for (const auto& component : *components) {
        auto* name = static_cast<String*>(component.get());
        // "/a", "a/" and "a//b" each yield an empty component, which isMakefileName() alone would
        // accept.
        if (name->length() == 0 || !isMakefileName(*name))
            return false;
    }
    return true;
}

bool isFrameworkFileName(const String& name)
{
    static const Ref<String> suffix = ".framework"_s;
    if (!name.hasSuffix(*suffix))
        return false;
    // "AppKit.framework" leaves "AppKit" and passes; ".framework" leaves nothing, and
    // "A.framework.framework" still holds the suffix, so both are refused.
    Ref<String> base = name.substringToIndex(name.length() - suffix->length());
    return base->length() > 0 && isMakefileName(*base) && !base->rangeOfString(*suffix).found() && !base->hasPrefix(*"."_s)
        && !base->hasSuffix(*"."_s) && !base->rangeOfString(*".."_s).found();
}

bool isMakefileFlagText(const String& text)
{
    // "-O2 -Wall" passes, while "$(HOME)" is refused for its dollar sign.
    static const std::u16string refused = u"`$;|&<>";
    // A line break would start a new makefile line; a tab within the line is harmless.
    for (char16_t c : text.characters())
        if (refused.find(c) != std::u16string::npos || (c < 32 && c != u'\t') || c == 127)
            return false;
    return true;
}

bool isPlainWord(const String& word) { return word.length() > 0 && allCharactersAre(word, &isWordCharacter); }
