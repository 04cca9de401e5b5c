/*
 * Converts text to HTML, guesses from a few markers whether a text is HTML already, and pairs a
 * text with its content type. The conversion first composes the text, leaving out characters that
 * the HTML table handles itself, and then applies one merged table. Because that is a single pass,
 * the "&" of an inserted entity is not escaped again. The merged tables are built on first use and
 * shared by later calls.
 */
#include "Baserik/TextConversion/SRStringHTMLExtension.h"

#include "Baserik/TextConversion/ConversionTables.h"
#include "Baserik/TextConversion/ReplacementSearch.h"
#include "Baserik/TextConversion/UnicodeComposition.h"
#include "Platform/Core/Collections/Dictionary.h"

#include <algorithm>

namespace {

// Special characters, characters to HTML, "##" and (on request) line breaks in one pass. No
// replacement holds a key of a later step, so this is what the steps one after the other give.
const ReplacementTable& htmlConversion(bool replaceLineFeeds)
{
    static const ReplacementTable doubleBreak {{u"##", u"<br/><br/>"}};
    // The longest key wins, so three line feeds give "<p><br/>".
    static const ReplacementTable lineBreaks {{u"\r\r", u"<p>"}, {u"\n\n", u"<p>"}, {u"\n", u"<br/>"}};
    static const ReplacementTable keepingLineFeeds =
        ReplacementTable::merged({&htmlSpecialCharacters(), &unicodeToHTML(), &doubleBreak});
    static const ReplacementTable replacingLineFeeds =
        ReplacementTable::merged({&htmlSpecialCharacters(), &unicodeToHTML(), &doubleBreak, &lineBreaks});
    return replaceLineFeeds ? replacingLineFeeds : keepingLineFeeds;
}

// Characters with an entity of their own stay out of the compatibility composition, which
// would turn "²" into "2" and "¼" into "1⁄4".
bool keptOutOfHTMLComposition(char16_t character)
{
    // Looks at first characters only, so a character that merely begins a longer key is kept out
    // as well.
    return unicodeToHTML().hasKeyStartingWith(character);
}

Ref<Dictionary> contentDictionary(const String& self, const char* contentType)
{
    auto dictionary = make<MutableDictionary>();
    dictionary->setObjectForKey(self.copy().get(), "value");
    dictionary->setObjectForKey(String::withUTF8(contentType).get(), "contentType");
    return dictionary;
}

} // namespace

Ref<String> htmlRepresentation(const String& self)
{
    return htmlRepresentationReplaceLineFeeds(self, true);
}

Ref<String> htmlRepresentationReplaceLineFeeds(const String& self, bool replaceLineFeeds)
{
    // Composing comes first so that a letter followed by a combining mark, such as "a" with a
    // diaeresis, reaches the table as the single character "ä".
    std::u16string composed = compatibilityComposed(self.characters(), keptOutOfHTMLComposition);
    return String::withCharacters(htmlConversion(replaceLineFeeds).apply(composed));
}

Range rangeOfControlCharacterWithHTMLReplacement(const String& self, Ref<String>* replacement, Range range)
{
    return rangeOfReplacement(htmlSpecialCharacters(), self, replacement, range);
}

Range rangeOfUnicodeWithHTMLReplacement(const String& self, Ref<String>* replacement, Range range)
{
    return rangeOfReplacement(unicodeToHTML(), self, replacement, range);
}

bool looksLikeHTML(const String& self)
{
    std::u16string_view text = self.characters();
    // Only blanks and tabs are skipped: after a leading line feed, "<" does not count here and the
    // markers below decide. A text of nothing but blanks gives npos, which must not be used as an
    // index.
    size_t first = text.find_first_not_of(u" \t");
    if (first != std::u16string_view::npos && text[first] == u'<')
        return true;
    // Matched anywhere and with exact case. "<table" and "<a href" are left open so that
    // attributes may follow, while "<p>" matches only without any. "uml;" covers entities such as
    // "&auml;" and "&Ouml;".
    const std::u16string_view markers[] = {u"<table", u"<b>", u"<br>", u"<p>", u"uml;", u"&nbsp;", u"<a href"};
    return std::any_of(std::begin(markers), std::end(markers),
        [&](std::u16string_view marker) { return text.find(marker) != std::u16string_view::npos; });
}

Ref<String> looksLikeHTMLRepresentation(const String& self)
{
    // Only these two exact texts change; everything else, including "<" and "&", passes through
    // without escaping.
    static const ReplacementTable placeholders {{u"#CGIPREFIX#", u"<CGIPREFIX>"}, {u"#SESSIONIDENT#", u"<SESSIONIDENT>"}};
    return String::withCharacters(placeholders.apply(self.characters()));
}

Ref<Dictionary> htmlContentDic(const String& self)
{
    return contentDictionary(self, "text/html");
}

Ref<Dictionary> plainContentDic(const String& self)
{
    return contentDictionary(self, "text/plain");
}
