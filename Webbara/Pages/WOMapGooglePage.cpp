/*
 * Fills a map page with the request's locations and the route's nodes, written as JSON, and with a
 * centre averaged from the locations. The same two lists are offered by key, so that the form's
 * template can reach them. The custom placeholders are filled after the superclass has done its
 * part and before the general filling from this object.
 */
#include "Webbara/Pages/WOMapGooglePage.h"

#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/Routing/SRRouteResponse.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Webbara/HTML/WebbaraText.h"

#include <cmath>
#include <cstdio>

// A nil key answers NO here, so the method itself can take a reference.
DEFINE_CLASS(WOMapGooglePage, WOMapPage,
    c.method("boolForKey:", +[](WOMapGooglePage& page, String* key) { return Number::numberWithBool(key && page.boolForKey(*key)); }););
DEFINE_CLASS(WOMapMiniPage, WOMapPage, );

namespace {

// A JSON string that may stand inside a script element: quotes, backslashes, controls, "<", ">",
// "&" and the line separators as escapes.
void appendJSONString(std::u16string& json, const String* text)
{
    json += u'"';
    // A nil text is written as an empty JSON string.
    for (char16_t character : text ? text->characters() : std::u16string()) {
        if (character == u'"' || character == u'\\') {
            json += u'\\';
            json += character;
        } else if (character < 0x20 || character == u'<' || character == u'>' || character == u'&' || character == 0x2028 || character == 0x2029) {
            // Eight characters are enough: the backslash, the "u", four hex digits and the closing
            // zero make seven, and no character escaped here needs more than four digits.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(character));
            json += String::withUTF8(escape)->characters();
        } else {
            json += character;
        }
    }
    json += u'"';
}

void appendJSONNumber(std::u16string& json, const Number* number)
{
    // A missing number becomes NaN and so shares the path of the non-finite values, which are
    // written as null because JSON has no form for them.
    const double value = number ? number->doubleValue() : NAN;
    if (!std::isfinite(value)) {
        json += u"null";
        return;
    }
    char digits[32];
    // Seventeen significant digits are enough to read back the same double.
    std::snprintf(digits, sizeof digits, "%.17g", value);
    json += String::withUTF8(digits)->characters();
}

void appendNodes(std::u16string& json, const Array* nodes, bool withMarks)
{
    json += u'[';
    bool first = true;
    for (const auto& element : nodes ? nodes->elements() : Array::Elements {}) {
        auto* node = as<SRMapNode>(element.get());
        if (!node)
            continue;
        // The flag follows what was written, not the position in the array, so skipping the first
        // element leaves no leading comma.
        json += first ? u"{\"x\":" : u",{\"x\":";
        first = false;
        appendJSONNumber(json, node->x().get());
        json += u",\"y\":";
        appendJSONNumber(json, node->y().get());
        // A mark is written only when it is asked for and the node is a location; other nodes have
        // just x and y.
        if (auto* location = withMarks ? as<SRMapLocation>(node) : nullptr) {
            json += u",\"mark\":";
            appendJSONString(json, location->mark().get());
        }
        json += u'}';
    }
    json += u']';
}

} // namespace

Ref<String> WOMapGooglePage::resourceName() const { return webbaraForm("MapGooglePage.smib"); }
Ref<String> WOMapMiniPage::resourceName() const { return webbaraForm("MapMiniPage.smib"); }

Ref<Dictionary> WOMapGooglePage::processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool)
{
    // The flag passed by the caller is ignored. What counts is whether the session names this very
    // object as the sending page.
    const bool sentHere = sessionInfo && sessionInfo->objectForKey("sendingPage") == this;
    return WOMapPage::processSessionInfo(sessionInfo, userInfo, sentHere);
}

Ref<Object> WOMapGooglePage::ownValueForKey(const String& key)
{
    if (key.isEqualToASCII("locations"))
        return mapRequest() ? Ref<Object>(mapRequest()->locations()) : nullptr;
    if (key.isEqualToASCII("routeNodes"))
        return routeResponse() ? Ref<Object>(routeResponse()->nodes()) : nullptr;
    return nullptr;
}

bool WOMapGooglePage::boolForKey(const String& key)
{
    // An empty list, the number 0 and an empty text are false, and so is a missing value; an
    // object of another kind is true.
    Ref<Object> value = nilForNull(valueForKey(key));
    if (auto* list = as<Array>(value.get()))
        return list->count() > 0;
    if (auto* number = as<Number>(value.get()))
        return number->doubleValue() != 0;
    if (auto* text = as<String>(value.get()))
        return text->length() > 0;
    return value != nullptr;
}

// Both keys are written even without a request or a response; their lists are then empty, so the
// page's script can read them without a test. Only the locations carry marks.
Ref<String> WOMapGooglePage::mapDataJSON()
{
    std::u16string json = u"{\"locations\":";
    appendNodes(json, mapRequest() ? mapRequest()->locations().get() : nullptr, true);
    json += u",\"routeNodes\":";
    appendNodes(json, routeResponse() ? routeResponse()->nodes().get() : nullptr, false);
    json += u'}';
    return String::withCharacters(std::move(json));
}

void WOMapGooglePage::insertingValuesForCustomPlaceHolderIntoString(std::u16string& page, const Dictionary* sessionInfo)
{
    WOMapPage::insertingValuesForCustomPlaceHolderIntoString(page, sessionInfo);
    double sumX = 0, sumY = 0;
    int count = 0;
    for (const auto& element : mapRequest() ? mapRequest()->locations()->elements() : Array::Elements {}) {
        // A location without a value for x or y holds no number there.
        auto* location = as<SRMapNode>(element.get());
        // Left out of the average, as a single NaN would make the whole sum NaN. The JSON still
        // lists such a location.
        if (!location || !std::isfinite(location->point().x) || !std::isfinite(location->point().y))
            continue;
        sumX += location->point().x;
        sumY += location->point().y;
        ++count;
    }
    // Without a usable location there is nothing to divide by, and both centre placeholders stay
    // in the page.
    if (count > 0) {
        // The centre is the plain mean: x values of 8 and 10 give 18 / 2, written as "9.000000".
        // The mean of x goes to this placeholder, that of y to the next.
        replaceAllOccurrences(page, u"<centerLangitude>", String::format("%lf", sumX / count)->characters());
        replaceAllOccurrences(page, u"<centerLatitude>", String::format("%lf", sumY / count)->characters());
    }
    replaceAllOccurrences(page, u"<MAPDATA>", mapDataJSON()->characters());
    // The characters are moved out of page for the call and the filled text is assigned back, so
    // the custom replacements must come before this line.
    page = stringAfterFillingPlaceHoldersFromObject(*String::withCharacters(std::move(page)), this, HTMLDocumentFormat)->characters();
}
