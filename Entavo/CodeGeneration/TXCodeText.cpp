/*
 * Rewrites stored code by plain text search: module segments, references to self, message macros,
 * chosen strings and property markers each have a function of their own. No code is parsed, so a
 * match counts wherever its characters stand, in comments and literals too. The functions keep no
 * changing state between calls, so the order in which they are applied is the caller's choice.
 */
#include "Entavo/CodeGeneration/TXCodeText.h"

#include "Entavo/MetaObjects/TXApplication.h"

namespace {

constexpr size_t notFound = static_cast<size_t>(-1);

// The index of the target in the text at or after the start; notFound when it is not there.
size_t codeTextIndexOf(const String& text, const String& target, size_t start)
{
    // Without this test the unsigned subtraction below would wrap round for a start beyond the
    // end. A start equal to the length passes and searches an empty range.
    if (start > text.length())
        return notFound;
    Range found = text.rangeOfString(target, 0, Range {start, text.length() - start});
    return found.length == 0 ? notFound : found.location;
}

} // namespace

Ref<String> stringAfterExcludingSegmentsForHigherModules(const String& text)
{
    static const Ref<String> startMarker = "/* *** (module_start:"_s;
    static const Ref<String> nameEnd = ") *** */"_s;
    Ref<String> result(const_cast<String*>(&text));
    // The search starts again from the beginning after each replacement, so a segment nested in
    // contents that were kept is resolved in its turn. For "a", a segment of M holding "b", then
    // "c", the result is "abc" when code is generated for M and "ac" when it is not. Each round
    // takes out at least the two markers, so the loop comes to an end.
    for (;;) {
        size_t start = codeTextIndexOf(*result, *startMarker, 0);
        if (start == notFound)
            return result;
        size_t nameStart = start + startMarker->length();
        size_t nameStop = codeTextIndexOf(*result, *nameEnd, nameStart);
        if (nameStop == notFound)
            return result;
        auto moduleName = result->substringWithRange(Range {nameStart, nameStop - nameStart});
        // The name is part of the end marker, so the end of a segment of another module inside
        // this one is passed over.
        auto endMarker = String::format("/* *** (module_end:%@) *** */", moduleName.get());
        size_t contentStart = nameStop + nameEnd->length();
        size_t end = codeTextIndexOf(*result, *endMarker, contentStart);
        if (end == notFound)
            return result;
        auto replacement = TXApplication::generateCodeForModuleName(*moduleName)
            ? result->substringWithRange(Range {contentStart, end - contentStart})
            : String::string();
        auto next = MutableString::withString(*result);
        next->replaceCharactersInRange(Range {start, end + endMarker->length() - start}, *replacement);
        result = next;
    }
}

Ref<String> stringAfterReplacingSelfWithObject(const String& text)
{
    auto result = MutableString::withString(text);
    const std::pair<const char*, const char*> rewrites[] = {
        {"[self ", "[object "}, {":self]", ":object]"}, {":self ", ":object "}, {"= self", "= object"}};
    // The length is read again for each rewrite because "object" is two characters longer than
    // "self": "[self set:self]" has grown from 15 to 17 characters when the second rewrite runs.
    for (const auto& [from, to] : rewrites)
        result->replaceOccurrencesOfString(*String::withUTF8(from), *String::withUTF8(to), 0, Range {0, result->length()});
    return result;
}

void replaceMessageMacrosForModule(MutableString& text, const String& moduleName, const String& bundleName)
{
    struct Macro {
        const char* opening;
        Ref<String> (*generated)(const String& argument, const String& module, const String& bundle);
    };
    static const Macro macros[] = {
        {"SRMessage(",
            [](const String& argument, const String& module, const String& bundle) {
                return String::format("SRErrorManager::messageForErrorIdent(*\"%@_%@\"_s, *\"%@\"_s)", &module, &argument, &bundle);
            }},
        {"SRLogCode(",
            [](const String& argument, const String& module, const String& bundle) {
                return String::format("SRErrorManager::errorIdent(*\"%@_%@\"_s, *\"%@\"_s)", &module, &argument, &bundle);
            }},
        {"SRLogMessage(",
            [](const String& argument, const String&, const String&) {
                return String::format("SRErrorManager::inputMessage(%@)", &argument);
            }},
    };
    static const Ref<String> closing = ")"_s;
    // One pass for each macro, from left to right. With module M and bundle B, SRLogCode(X)
    // becomes SRErrorManager::errorIdent(*"M_X"_s, *"B"_s); the argument runs up to the first ")"
    // after the opening.
    for (const Macro& macro : macros) {
        const auto opening = String::withUTF8(macro.opening);
        size_t position = 0;
        for (;;) {
            size_t start = codeTextIndexOf(text, *opening, position);
            if (start == notFound)
                break;
            size_t argumentStart = start + opening->length();
            size_t stop = codeTextIndexOf(text, *closing, argumentStart);
            if (stop == notFound)
                break;
            auto argument = text.substringWithRange(Range {argumentStart, stop - argumentStart});
            auto generated = macro.generated(*argument, moduleName, bundleName);
            text.replaceCharactersInRange(Range {start, stop + 1 - start}, *generated);
            position = start + generated->length();
        }
    }
}

void replaceAllNonTranslationOccurancesOfString(MutableString& text, const String& target, const String& replacement)
{
    static const Ref<String> translationCall = "translationForKey:@"_s;
    if (target.length() == 0)
        return;
    const bool isHashKey = target.hasPrefix(*"#"_s);
    auto isTranslationKey = [&](size_t at) {
        // The compared text has 19 characters: for a match at 25 they are those from 6 to 24.
        if (at >= 20 && text.substringWithRange(Range {at - 19, 19})->isEqualToString(translationCall.get()))
            return true;
        return isHashKey && at >= 2 && text.characterAtIndex(at - 1) == u'"';
    };
    size_t position = 0;
    for (;;) {
        size_t found = codeTextIndexOf(text, target, position);
        if (found == notFound)
            return;
        if (isTranslationKey(found)) {
            position = found + target.length();
            continue;
        }
        text.replaceCharactersInRange(Range {found, target.length()}, replacement);
        // Going on behind the inserted text keeps a replacement that contains the target from
        // being replaced again without end.
        position = found + replacement.length();
    }
}

void forEachCodeXMLPiece(const String& stored, FunctionRef<void(const String& text)> onText,
    FunctionRef<void(const String& idRepresentation)> onMarker)
{
    static const Ref<String> opening = "<propkey>"_s;
    static const Ref<String> closing = "</propkey>"_s;
    size_t position = 0;
    // For "a<propkey>7</propkey>b" the first round finds the opening at 1, inner at 10 and stop at
    // 11, reports "a" and "7", and goes on at 21, where "b" is the remaining text. Empty text
    // between markers is not reported, whereas an empty marker is.
    while (position < stored.length()) {
        size_t start = codeTextIndexOf(stored, *opening, position);
        if (start == notFound) {
            onText(*stored.substringFromIndex(position));
            return;
        }
        if (start > position)
            onText(*stored.substringWithRange(Range {position, start - position}));
        size_t inner = start + opening->length();
        size_t stop = codeTextIndexOf(stored, *closing, inner);
        if (stop == notFound) {
            if (inner < stored.length())
                onText(*stored.substringFromIndex(inner));
            return;
        }
        onMarker(*stored.substringWithRange(Range {inner, stop - inner}));
        position = stop + closing->length();
    }
}

Ref<String> codeTextWithCodeXMLRepresentation(const String& stored,
    FunctionRef<Ref<String>(const String& idRepresentation)> nameForIDRepresentation)
{
    auto text = MutableString::string();
    forEachCodeXMLPiece(
        stored, [&](const String& piece) { text->appendString(piece); },
        [&](const String& representation) {
            if (auto name = nameForIDRepresentation(representation))
                text->appendString(*name);
        });
    return text;
}
