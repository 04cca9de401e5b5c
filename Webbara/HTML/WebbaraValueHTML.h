#pragma once

// Values as they stand in a web page. Values come from records other people write, so a value is
// always text in the page, never markup: escaped for HTML, and every "#" written "&#35;" so that no
// value forms a placeholder ("#id_…#") for a later step of the page's composition. Only attributes
// whose model marks them as HTML keep a small set of harmless tags.

#include "Platform/Core/Values/String.h"

// The text escaped for HTML (htmlRepresentationReplaceLineFeeds) with every "#" written "&#35;" (so
// "##" is no line break in a value).
Ref<String> escapedValueText(const String& text, bool replaceLineFeeds);

// The text as allow-listed HTML: the elements b, i, em, strong, br, p, ul, ol, li, table, thead,
// tbody, tr, td, th, span, a and img stay, a with an http, https or relative "href" and img with
// such a "src", and no other attribute; every other tag goes, script and style with their
// contents, comments too. Text is escaped as in escapedValueText, elements left open are closed
// and stray end tags dropped, so the result nests by itself.
Ref<String> sanitizedValueHTML(const String& text);
