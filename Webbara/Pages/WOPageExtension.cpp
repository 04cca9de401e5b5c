/*
 * Turns page text and form markup into what the browser gets. One half replaces placeholders in a
 * chain of passes, each working on the text the one before returned; their order counts, because
 * an early pass may insert a placeholder that a later one resolves. The other half walks markup
 * elements, has display groups, controllers and HTML built through the carrier, and hands the
 * connectors section to the connector class. The functions keep no state of their own: settings
 * are read anew on each call, and what the markup creates goes through the carrier passed in.
 */
#include "Webbara/Pages/WOPageExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"
#include "Webbara/Connectors/SRMarkupConnectors.h"
#include "Webbara/HTML/SRMarkupCarrier.h"
#include "Webbara/HTML/WebbaraMarkupElements.h"
#include "Webbara/HTML/WebbaraMenu.h"
#include "Webbara/HTML/WebbaraTagObject.h"
#include "Webbara/HTML/WebbaraText.h"
#include "Webbara/HTML/WebbaraValueHTML.h"
#include "Webbara/Pages/WOPage.h"
#include "Webbara/Pages/WOWebSettings.h"

#include <deque>

namespace {

// Every occurrence of the placeholder replaced by the text, one "/" right after it absorbed, in
// one pass.
Ref<String> replacingPrefixPlaceholder(const String& text, std::u16string_view placeholder, const std::u16string& replacement)
{
    const std::u16string& characters = text.characters();
    size_t found = characters.find(placeholder);
    // Text without the placeholder comes back as the same object, not as a copy, so callers must
    // not change the result in place.
    if (found == std::u16string::npos)
        return Ref<String>(const_cast<String*>(&text));
    std::u16string result;
    result.reserve(characters.size() + replacement.size() * 4);
    size_t from = 0;
    for (; found != std::u16string::npos; found = characters.find(placeholder, from)) {
        result.append(characters, from, found - from);
        result.append(replacement);
        // Both callers pass a replacement ending in "/", so "<CGIPREFIX>/Page" and
        // "<CGIPREFIX>Page" give the same address. One slash is absorbed; a second one would stay.
        from = found + placeholder.size();
        if (from < characters.size() && characters[from] == u'/')
            ++from;
    }
    result.append(characters, from, std::u16string::npos);
    return String::withCharacters(std::move(result));
}

// A value the request brings, written so that it stays inside the attribute it lands in.
std::u16string requestText(const Object* value)
{
    // A missing value becomes empty text, so callers can pass the result of a dictionary lookup
    // unchecked.
    if (!value)
        return {};
    return escapedValueText(*descriptionOf(value), false)->characters();
}

// One setting decides the scheme of both "<CGIPREFIX>" and "<BASEURL>" addresses.
const char* securePart() { return WOWebSettings::secureCGIPrefix() ? "s" : ""; }

// Builds the objects in document order and returns the HTML of the last tag object that gave one;
// each such part replaces the one before. The result is nil when no element produced HTML.
Ref<String> objectsHTML(const String* objects, SRMarkupCarrier& carrier, WOPage* page)
{
    Ref<String> html;
    std::deque<Ref<Dictionary>> postponed;
    forEachMarkupElement(objects, [&](const MarkupElement& element) {
        if (element.tag->isEqualToASCII("displaygroup")) {
            // A group that cannot be created yet is tried again after the walk, when the other
            // elements have had their turn. Tag objects of the same section are therefore made
            // before a postponed group exists.
            if (!carrier.createDisplayGroupForTagAttributes(*element.attributes))
                postponed.push_back(element.attributes);
        } else if (element.tag->isEqualToASCII("instance")) {
            carrier.createControllerForTagAttributes(*element.attributes);
        } else if (auto part = WebbaraTagObject::htmlForTag(*element.tag, element.contents.get(), element.attributes.get(), carrier, page)) {
            html = part;
        } else {
            SRLog("Object for tag %@ could not be created", element.tag);
        }
        return true;
    });
    size_t failures = 0;
    const size_t postponedCount = postponed.size();
    // Retries from the back and returns failures to the front, so the others get a turn first.
    // With [A, B] where B needs A: B fails and gives [B, A], then A succeeds, then B. Failures are
    // counted over the whole loop, which ends it when a group can never be created: two hopeless
    // groups stop after three failures.
    while (!postponed.empty() && failures <= postponedCount) {
        auto attributes = postponed.back();
        postponed.pop_back();
        if (!carrier.createDisplayGroupForTagAttributes(*attributes)) {
            postponed.push_front(attributes);
            ++failures;
        }
    }
    if (!postponed.empty())
        SRLog("Postponing creation of displayGroups failed!");
    return html;
}

} // namespace

Ref<String> stringAfterReplacingPlaceholdersWithSessionInfo(const String& text, const Dictionary* sessionInfo, WOPageSession* session)
{
    // The main URL pass must come first, since it inserts the next two kinds. "<MAINURL>/Page"
    // becomes "<CGIPREFIX>/<SESSIONIDENT>/Page", the prefix pass fills the front, and the ident
    // pass turns "<SESSIONIDENT>/" into "abc/" for the ident "abc".
    auto result = stringAfterReplacingMainURLWithSessionInfo(text, sessionInfo);
    result = stringAfterReplacingCGIPrefixWithSessionInfo(*result, sessionInfo);
    result = stringAfterReplacingBaseURLWithSessionInfo(*result, sessionInfo);
    result = stringAfterReplacingSessionIdentWithSession(*result, session);
    return stringAfterReplacingFormTokenWithSessionInfo(*result, sessionInfo, session);
}

Ref<String> stringAfterReplacingFormTokenWithSessionInfo(const String& text, const Dictionary* sessionInfo, WOPageSession* session)
{
    if (text.characters().find(u"<CSRFTOKEN>") == std::u16string::npos)
        return Ref<String>(const_cast<String*>(&text));
    Ref<String> token = session ? session->csrfToken() : nullptr;
    // The request is asked only when the session gave no token at all; an empty session token
    // still counts as one.
    if (!token && sessionInfo)
        token = as<String>(sessionInfo->objectForKey("csrfToken"));
    std::u16string characters = text.characters();
    replaceAllOccurrences(characters, u"<CSRFTOKEN>", token ? escapedValueText(*token, false)->characters() : u"");
    return String::withCharacters(std::move(characters));
}

Ref<String> stringAfterReplacingMainURLWithSessionInfo(const String& text, const Dictionary*)
{
    if (text.characters().find(u"<MAINURL>") == std::u16string::npos)
        return Ref<String>(const_cast<String*>(&text));
    std::u16string characters = text.characters();
    replaceAllOccurrences(characters, u"<MAINURL>", u"<CGIPREFIX>/<SESSIONIDENT>");
    return String::withCharacters(std::move(characters));
}

Ref<String> stringAfterReplacingCGIPrefixWithSessionInfo(const String& text, const Dictionary* sessionInfo)
{
    if (text.characters().find(u"<CGIPREFIX>") == std::u16string::npos)
        return Ref<String>(const_cast<String*>(&text));
    Object* host = sessionInfo ? sessionInfo->objectForKey("host") : nullptr;
    // Held in a local reference because host may point into it until the replacement text is
    // built; settingsPort below serves the port in the same way.
    Ref<String> settingsHost = WOWebSettings::host();
    if (!host)
        host = settingsHost.get();
    if (!host)
        SRLog("Warning: host could not be determined!");
    Object* port = sessionInfo ? sessionInfo->objectForKey("port") : nullptr;
    auto settingsPort = String::format("%d", WOWebSettings::port());
    // Escaped once and used twice, as the host appears both as the server and as a part of the
    // path: host "h" and port 8080 give "h/cgi-bin/WebAdaptor/h/8080/" after the scheme.
    auto hostText = requestText(host);
    auto replacement = String::format("http%s://", securePart())->characters() + hostText + u"/cgi-bin/WebAdaptor/" + hostText + u"/"
        + requestText(port ? port : settingsPort.get()) + u"/";
    return replacingPrefixPlaceholder(text, u"<CGIPREFIX>", replacement);
}

Ref<String> stringAfterReplacingBaseURLWithSessionInfo(const String& text, const Dictionary* sessionInfo)
{
    if (text.characters().find(u"<BASEURL>") == std::u16string::npos)
        return Ref<String>(const_cast<String*>(&text));
    std::u16string base;
    if (auto baseURL = WebbaraMenu::baseURL()) {
        size_t colon = baseURL->characters().find(u':');
        base = colon == std::u16string::npos ? baseURL->characters() : baseURL->characters().substr(colon + 1);
    } else {
        // Unlike the prefix pass, this one does not fall back on the host of the settings; without
        // a request host the base stays empty.
        base = requestText(sessionInfo ? sessionInfo->objectForKey("host") : nullptr);
    }
    auto replacement = String::format("http%s://", securePart())->characters() + base + u"/";
    return replacingPrefixPlaceholder(text, u"<BASEURL>", replacement);
}

Ref<String> stringAfterReplacingSessionIdentWithSession(const String& text, WOPageSession* session)
{
    if (text.characters().find(u"<SESSIONIDENT>/") == std::u16string::npos)
        return Ref<String>(const_cast<String*>(&text));
    auto ident = session ? session->sessionIdent() : nullptr;
    std::u16string characters = text.characters();
    // The slash belongs to the placeholder, so a missing ident leaves no double slash:
    // "8080/<SESSIONIDENT>/Page" becomes "8080/Page". A placeholder without the slash is not
    // matched.
    replaceAllOccurrences(characters, u"<SESSIONIDENT>/", ident && ident->length() > 0 ? ident->characters() + u"/" : u"");
    return String::withCharacters(std::move(characters));
}

Ref<String> stringAfterReplacingAllHTTPs(const String& text)
{
    std::u16string characters = text.characters();
    // Addresses that are already "https:" stay as they are, because "http:" does not occur inside
    // them.
    replaceAllOccurrences(characters, u"http:", u"https:");
    return String::withCharacters(std::move(characters));
}

Ref<String> htmlFromMarkupWithMarkupCarrier(const String& markup, SRMarkupCarrier& carrier, WOPage* page)
{
    Ref<String> html;
    forEachMarkupElement(&markup, [&](const MarkupElement& element) {
        if (element.tag->isEqualToASCII("objects")) {
            // An empty objects section is passed over and leaves HTML found earlier in place.
            if (element.contents->length() > 0)
                html = objectsHTML(element.contents.get(), carrier, page);
        } else if (element.tag->isEqualToASCII("connectors")) {
            SRMarkupConnector::connectorsForXMLString(element.contents.get(), carrier);
        } else if (auto inner = htmlFromMarkupWithMarkupCarrier(*element.contents, carrier, page)) {
            // Any other element is treated as a wrapper and searched in turn, so the two sections
            // may lie at any depth. A wrapper that yields nil does not erase HTML already found;
            // one that yields HTML replaces it.
            html = inner;
        }
        return true;
    });
    return html;
}
