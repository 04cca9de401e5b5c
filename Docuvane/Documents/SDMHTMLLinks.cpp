/*
 * Turns link attributes in document text into HTML anchors and judges which addresses and iframes
 * may go into a page. linksForHTML replaces each linked run: a section within the text gets a
 * fragment link, another section goes through subPageLink, which may write a page of its own, and
 * other addresses must pass isAllowedHTMLLinkAddress. The generator is shared with the sub-pages
 * and supplies frame, folder and the record of pages begun. isEmbeddableIframe stands apart and
 * accepts a single iframe element by parsing it strictly.
 */
#include "Docuvane/Documents/SDMHTMLPasses.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Markup/XMLExtension.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMExportGenerators.h"
#include "Docuvane/Documents/SDMExportText.h"
#include "Docuvane/Documents/SDMSection.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/Null.h"

#include <algorithm>
#include <set>

namespace {

// Changes A to Z only, whatever the locale, and keeps the length, so positions in the result fit
// the original.
std::u16string lowercased(std::u16string_view text)
{
    std::u16string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; });
    return lower;
}

bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool startsWithWebScheme(std::u16string_view address)
{
    const std::u16string lower = lowercased(address.substr(0, 8));
    return lower.rfind(u"http://", 0) == 0 || lower.rfind(u"https://", 0) == 0;
}

// One attribute of a tag: name, and value when it has one.
struct TagAttribute {
    std::u16string name;
    std::u16string value;
};

// The attributes of "<iframe ...>" up to its ">", every value quoted; none when the tag is
// anything else. `end` is where the tag ends.
std::optional<std::vector<TagAttribute>> iframeAttributes(std::u16string_view tag, size_t& end)
{
    // The blank belongs to the match, so "<iframe>" without attributes and longer tag names are
    // refused.
    if (lowercased(tag.substr(0, 8)) != u"<iframe ")
        return std::nullopt;
    std::vector<TagAttribute> attributes;
    size_t position = 8;
    for (;;) {
        while (position < tag.size() && tag[position] == u' ')
            ++position;
        if (position >= tag.size())
            return std::nullopt;
        if (tag[position] == u'>') {
            end = position + 1;
            return attributes;
        }
        const size_t nameStart = position;
        while (position < tag.size() && (isLetter(tag[position]) || tag[position] == u'-'))
            ++position;
        // Anything that cannot start a name ends the parse without a result, among it a tab, a
        // line break or the slash of "/>".
        if (position == nameStart)
            return std::nullopt;
        TagAttribute attribute {lowercased(tag.substr(nameStart, position - nameStart)), {}};
        if (position < tag.size() && tag[position] == u'=') {
            // An unquoted value is refused, as its end would be open to interpretation. The null
            // character stands in when the tag stops right after "=".
            const char16_t quote = position + 1 < tag.size() ? tag[position + 1] : u'\0';
            if (quote != u'"' && quote != u'\'')
                return std::nullopt;
            const size_t close = tag.find(quote, position + 2);
            if (close == std::u16string_view::npos)
                return std::nullopt;
            // With "=" at position 11 and a three-letter value, the quote is at 12, the value at
            // 13 to 15 and the closing quote at 16; parsing goes on at 17. The value is taken as
            // written, with entities left undecoded.
            attribute.value = tag.substr(position + 2, close - position - 2);
            position = close + 1;
        }
        attributes.push_back(std::move(attribute));
    }
}

// Expects the lower-case name that iframeAttributes delivers. A name outside the list, such as
// onload or srcdoc, makes isEmbeddableIframe refuse the whole element instead of dropping the
// attribute.
bool isHarmlessIframeAttribute(const std::u16string& name)
{
    static const std::set<std::u16string> harmless {u"src", u"width", u"height", u"frameborder", u"allowfullscreen", u"allow", u"title", u"name",
        u"loading", u"referrerpolicy", u"scrolling", u"sandbox", u"style", u"class", u"id", u"marginwidth", u"marginheight"};
    return harmless.count(name) > 0;
}

// Escapes neither part: the address must already be fit for a double-quoted attribute and the text
// fit to stand as HTML.
std::u16string linkElement(const std::u16string& address, const std::u16string& text) { return u"<a href=\"" + address + u"\">" + text + u"</a>"; }

// The sub-page of a section outside the text, made once per export: its tree in the frame's
// "<KEY:bodyContent>" when the frame has one, written to the destination folder.
std::u16string subPageLink(SDMHTMLGenerator& generator, OVObject& target, const std::u16string& text, Dictionary* identifierDic)
{
    const std::u16string key = exportRecordText(target, "txobjectId");
    // The key becomes part of a file name and of an unquoted link address, so only digits are let
    // through. Key 42 gives "subdoc_42.html".
    if (key.empty() || !std::all_of(key.begin(), key.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        SRLog("The linked section %@ has no key: its link stays text", target.description().get());
        return text;
    }
    const std::u16string name = u"subdoc_" + key + u".html";
    const Ref<String> fileName = String::withCharacters(name);
    // Asked before the tree is rendered with the same generator, so a section reached again while
    // its page is being made gets just the link, and sections linking to each other do not render
    // without end.
    if (generator.beginSubPage(*fileName)) {
        std::u16string page = SDMSection::htmlRepresentationWithHTMLGenerator(generator, target, identifierDic)->characters();
        if (Ref<MutableString> frame = generator.frame()) {
            std::u16string framed = frame->characters();
            // 17 is the length of the marker "<KEY:bodyContent>". A frame without the marker is
            // not used, and the bare tree is written.
            if (const size_t marker = framed.find(u"<KEY:bodyContent>"); marker != std::u16string::npos)
                page = framed.replace(marker, 17, page);
        }
        Ref<String> folder = generator.destinationPath();
        Ref<String> path = String::withUTF8((folder ? folder->utf8() : std::string(".")) + "/" + fileName->utf8());
        // A failed write is reported, but the link is still returned and the export goes on.
        if (!String::withCharacters(std::move(page))->writeToFile(*path, true, StringEncoding::UTF8))
            SRErrorManager::addMessage(*String::format("The linked page %@ could not be written.", path.get()));
    }
    return linkElement(name, text);
}

} // namespace

bool isAllowedHTMLLinkAddress(const String& address)
{
    // Browsers ignore blanks and control characters inside a scheme ("java\tscript:").
    std::u16string compact;
    for (char16_t c : address.characters())
        if (c > u' ')
            compact += c;
    size_t schemeEnd = 0;
    while (schemeEnd < compact.size() && (isLetter(compact[schemeEnd]) || (schemeEnd > 0 && std::u16string_view(u"0123456789+.-").find(compact[schemeEnd]) != std::u16string_view::npos)))
        ++schemeEnd;
    // Without a scheme the address counts as relative, unless a colon comes before any "/", "?" or
    // "#". "page.html#a:b" passes, as its "#" at 9 precedes the colon at 11; "1a:b" does not.
    if (schemeEnd == 0 || schemeEnd >= compact.size() || compact[schemeEnd] != u':')
        return compact.find(u':') == std::u16string::npos || compact.find_first_of(u"/?#") < compact.find(u':');
    const std::u16string scheme = lowercased(std::u16string_view(compact).substr(0, schemeEnd));
    // Any other scheme is refused, and so is a host with a port but no scheme: "localhost:80/x"
    // reads as the scheme "localhost".
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

bool isEmbeddableIframe(const String& options)
{
    std::u16string_view text(options.characters());
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\n'))
        text.remove_suffix(1);
    size_t end = 0;
    auto attributes = iframeAttributes(text, end);
    if (!attributes)
        return false;
    std::u16string_view rest = text.substr(end);
    // After the opening tag only the closing tag or nothing may follow, so content inside the
    // iframe or markup behind it leads to refusal.
    if (lowercased(rest) != u"</iframe>" && !rest.empty())
        return false;
    bool webSource = false;
    for (const TagAttribute& attribute : *attributes) {
        if (!isHarmlessIframeAttribute(attribute.name))
            return false;
        if (attribute.name == u"src")
            webSource = startsWithWebScheme(attribute.value);
    }
    // Still false when no src was met, so an iframe without a source is refused.
    return webSource;
}

Ref<MutableAttributedString> linksForHTML(const AttributedString& source, SDMHTMLGenerator& generator, Dictionary* identifierDic)
{
    SDMRunTextRewriter text(source);
    // Filled before any link is handled, because a link may point to a section further down.
    // Sections are compared as objects, not by key.
    std::set<Object*> sectionsOfText;
    for (size_t position = 0; position < text.characters().size(); position = text.source().runAt(position, Range {0, text.characters().size()}).end())
        sectionsOfText.insert(text.attributeAt(SDMSectionAttributeName(), position));
    for (size_t position = 0; position < text.characters().size(); ++position) {
        auto* link = as<OVObject>(text.attributeAt(SDMLinkAttributeName(), position));
        if (!link)
            continue;
        const Range run = text.attributeRun(SDMLinkAttributeName(), position);
        // The loop relies on positions staying those of the source while replacements are made;
        // the changed text is taken from result() at the end.
        const Range replaced {position, run.end() - position};
        const std::u16string linkText = text.characters().substr(replaced.location, replaced.length);
        // The loop's own increment then lands on the end of the run: for a run from 10 to 15 the
        // position becomes 14 and the next turn starts at 15. Set here, it holds for each way out
        // below.
        position = run.end() - 1;
        auto* target = as<OVObject>(nilForNull(link->valueForKey(*"target"_s).get()));
        // A target of another kind is not linked itself; the link then falls back to its url.
        if (target && target->isKindOfEntityNamed(*"SDM_Section"_s)) {
            text.replace(replaced, sectionsOfText.count(target) ? linkElement(u"#section" + exportText(target->primaryKey().get()), linkText)
                                                                : subPageLink(generator, *target, linkText, identifierDic));
            continue;
        }
        auto* address = as<String>(nilForNull(link->valueForKey(*"url"_s).get()));
        if (!address || address->length() == 0)
            continue;
        if (!isAllowedHTMLLinkAddress(*address)) {
            SRLog("The link address %@ is neither web, mail nor relative: its text stays plain", address);
            continue;
        }
        // The check above sees the address as stored; quoting comes after it and serves the
        // attribute only.
        text.replace(replaced, linkElement(quotedXMLString(*address)->characters(), linkText));
    }
    return text.result();
}
