#pragma once

// Strings as HTML text.

#include "Platform/Core/Values/String.h"

class Dictionary;

// htmlRepresentationReplaceLineFeeds with line feeds replaced.
Ref<String> htmlRepresentation(const String& self);
// The text as HTML: "&", "<", ">", '"' and "'" escaped, non-ASCII characters of the table as
// entities, "##" a double line break; with replaceLineFeeds two carriage returns or two line
// feeds become "<p>" and a single line feed "<br/>".
Ref<String> htmlRepresentationReplaceLineFeeds(const String& self, bool replaceLineFeeds);

Range rangeOfControlCharacterWithHTMLReplacement(const String& self, Ref<String>* replacement, Range range);
Range rangeOfUnicodeWithHTMLReplacement(const String& self, Ref<String>* replacement, Range range);

// YES when the text starts with "<" after blanks and tabs, or holds "<table", "<b>", "<br>",
// "<p>", "uml;", "&nbsp;" or "<a href".
bool looksLikeHTML(const String& self);
// The web page templates' placeholders "#CGIPREFIX#" and "#SESSIONIDENT#" as "<CGIPREFIX>" and
// "<SESSIONIDENT>".
Ref<String> looksLikeHTMLRepresentation(const String& self);

// {"value": the text, "contentType": "text/html"} and the same with "text/plain".
Ref<Dictionary> htmlContentDic(const String& self);
Ref<Dictionary> plainContentDic(const String& self);
