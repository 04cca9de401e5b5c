/*
 * Asks the Map24 map host for a map of the visible rectangle and keeps the answer. executeRequest
 * fits the rectangle before the request text is made, because ownValueForKey computes the
 * service's keys from it. The answer is scanned into a response, whose map section then goes back
 * into the request.
 */
#include "Baserik/MapServices/SRM24MapRequest.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/MapServices/M24ResponseExtension.h"
#include "Baserik/MapServices/M24SoapExchange.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <cmath>

DEFINE_CLASS(SRM24MapRequest, SRMapRequest, c.archivable(););
DEFINE_CLASS(SRM24MapResponse, SRMapResponse);

namespace {

constexpr double Pi = 3.141592654;
// The radius and the factor the service's map widths are reckoned with: the sine of the centre
// latitude on a sphere of 6535 km (not the map request's own projection).
constexpr double MapWidthRadius = 6535000;

// 8.5 degrees gives 510; the result is narrowed to single precision.
Ref<Number> minutesOf(double degrees) { return Number::numberWithFloat(static_cast<float>(degrees * 60)); }

} // namespace

SRM24MapRequest::SRM24MapRequest()
{
    setIPAddress(nullptr);
    setPort(0);
}

SRM24MapRequest::~SRM24MapRequest() = default;

void SRM24MapRequest::setIPAddress(const String*) { SRMapRequest::setIPAddress(m24MapHost().get()); }

void SRM24MapRequest::setPort(int32_t) { SRMapRequest::setPort(m24Port()); }

Ref<String> SRM24MapRequest::templateName() const { return "m24MapRequest"_s; }

Ref<Object> SRM24MapRequest::ownValueForKey(const String& key)
{
    const Rect& rect = visibleRect();
    if (key.isEqualToASCII("visibleRectLeftInMinutes"))
        return minutesOf(rect.minX());
    if (key.isEqualToASCII("visibleRectRightInMinutes"))
        return minutesOf(rect.maxX());
    // Latitude grows upwards, so the top edge is the rectangle's maxY and the bottom edge its
    // minY.
    if (key.isEqualToASCII("visibleRectTopInMinutes"))
        return minutesOf(rect.maxY());
    if (key.isEqualToASCII("visibleRectBottomInMinutes"))
        return minutesOf(rect.minY());
    if (key.isEqualToASCII("centerOfMapXInMinutes"))
        return minutesOf(rect.size.width * 0.5 + rect.origin.x);
    if (key.isEqualToASCII("centerOfMapYInMinutes"))
        return minutesOf(rect.size.height * 0.5 + rect.origin.y);
    if (key.isEqualToASCII("mapWidthsInM")) {
        double centreLatitude = rect.size.height * 0.5 + rect.origin.y;
        // The width in radians times the radius times the sine. A rectangle 2 degrees wide centred
        // on latitude 30 gives 2 / 180 * Pi * 6535000 * 0.5, about 114057.3, and the cast below
        // cuts it to 114057.
        double width = rect.size.width / 180 * Pi * MapWidthRadius * std::sin(centreLatitude / 180 * Pi);
        SRLog("mapWidthsInM %f", width);
        return Number::numberWithInt(static_cast<int>(width));
    }
    return SRMapRequest::ownValueForKey(key);
}

Ref<SRMapResponse> SRM24MapRequest::executeRequest()
{
    setMapResponse(nullptr);
    // Must come before the exchange, since the keys read the fitted rectangle.
    if (!determineVisibleRect())
        return nullptr;
    Ref<String> answer = m24SoapAnswerForRequest(*this, request().get(), *templateName(), ipaddress().get(), port());
    if (!answer)
        return nullptr;
    Ref<SRM24MapResponse> response = SRM24MapResponse::initWithXML(answer.get());
    setMapResponse(response);
    // The request takes over the section read from the answer, so both describe the same map.
    setVisibleMapSection(response->visibleMapSection());
    return response;
}

bool SRM24MapRequest::sendRequest() { return sendRequestInBackgroundThread(); }

Ref<SRM24MapResponse> SRM24MapResponse::initWithXML(const String* text)
{
    auto response = make<SRM24MapResponse>();
    if (text)
        scanM24MapResponseString(*text, response.get());
    return response;
}
