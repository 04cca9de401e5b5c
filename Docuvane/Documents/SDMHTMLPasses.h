#pragma once

// The passes of the HTML representation that need more than the text (SDMHTMLRepresentation.h):
// each reads the text and answers it rewritten.

#include "Platform/Core/Runtime/Class.h"

class AttributedString;
class Dictionary;
class MutableAttributedString;
class SDMHTMLGenerator;

// Links as hyperlinks: sections of the text as anchors, other sections as sub-pages written at
// once, addresses of the allowed schemes as `href`s; anything else stays plain text.
Ref<MutableAttributedString> linksForHTML(const AttributedString& text, SDMHTMLGenerator& generator, Dictionary* identifierDic);
// Whether an address may stand in an `href`: http, https, mailto or relative.
bool isAllowedHTMLLinkAddress(const String& address);
// Whether figure options are exactly one iframe element whose `src` is http or https.
bool isEmbeddableIframe(const String& options);
