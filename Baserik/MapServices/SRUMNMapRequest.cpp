/*
 * Gets a map by calling a remote object instead of exchanging text. executeRequest connects, fits
 * the visible rectangle and sends the contents of mapDictionary in one call; three more calls on
 * the same proxy fetch the picture, its path and the section shown. These fill a new response, and
 * the section is also stored in the request. Host and port are read from the user defaults at
 * construction, and executeRequest falls back on the defaults where the request has no usable
 * value.
 */
#include "Baserik/MapServices/SRUMNMapRequest.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(SRUMNMapRequest, SRMapRequest, c.archivable(););

namespace {

Ref<String> umnHostDefault() { return UserDefaults::standardUserDefaults().stringForKey(*"Durozuzo_IPADDRESS"_s); }

int32_t umnPortDefault() { return UserDefaults::standardUserDefaults().integerForKey(*"Durozuzo_PORT"_s); }

Ref<Dictionary> trackOfHintPath(const SRHintPath& path)
{
    auto points = MutableArray::array();
    for (uint32_t index = 0; index < path.numberOfNodes(); ++index) {
        // nodeAtIndex answers nil for an element that is not a map node; such an element is left
        // out of the track.
        if (SRMapNode* node = path.nodeAtIndex(static_cast<int32_t>(index)))
            points->addObject(Dictionary::withEntries({{"x"_s, node->x()}, {"y"_s, node->y()}}).get());
    }
    // A path without colour, or without a dominant one, leaves its key out.
    auto track = MutableDictionary::dictionary();
    track->setObjectForKey(points.get(), "points");
    if (Ref<String> colorString = path.colorString())
        track->setObjectForKey(colorString.get(), "colorString");
    if (path.dominantColorName())
        track->setObjectForKey(path.dominantColorName().get(), "dominantColorName");
    return track;
}

float sectionValue(const Dictionary* section, const char* key)
{
    // A missing section, a missing key or a value that is not a number all count as 0, so an
    // incomplete answer gives zeros in the rectangle instead of stopping the exchange.
    auto* number = section ? as<Number>(section->objectForKey(key)) : nullptr;
    return number ? number->floatValue() : 0;
}

} // namespace

const SRProtocol& umnMapServerProtocol()
{
    // Defined on the first call and shared from then on; the language runs this initialisation
    // once even when two request threads arrive together. The selectors used in executeRequest
    // must match the names given here.
    static const SRProtocol& protocol = SRProtocol::define("UMNMapServerProtocol", {
        SRProtocol::method<Ref<Object>(Ref<Dictionary>)>("mapWithDictionary:"),
        SRProtocol::method<Ref<Data>()>("imageData"),
        SRProtocol::method<Ref<String>()>("imagePath"),
        SRProtocol::method<Ref<Dictionary>()>("visibleMapSection"),
    });
    return protocol;
}

SRUMNMapRequest::SRUMNMapRequest()
{
    SRLog("Initializing SRUMNMapRequest...");
    Ref<String> host = umnHostDefault();
    setIPAddress(host ? host.get() : "localhost"_s.get());
    setPort(umnPortDefault());
    SRLog("_ipaddress %@ _port %d", ipaddress(), port());
}

SRUMNMapRequest::~SRUMNMapRequest() = default;

void SRUMNMapRequest::updateRequestVector()
{
    // Only an exact instance rereads the defaults; a subclass keeps the host and port it has set.
    if (!isMemberOf(SRUMNMapRequest::staticClass()))
        return;
    setIPAddress(umnHostDefault().get());
    setPort(umnPortDefault());
}

Ref<Dictionary> SRUMNMapRequest::mapDictionary() const
{
    const Rect& rect = visibleRect();
    auto dictionary = MutableDictionary::dictionary();
    auto single = [](double value) { return Number::numberWithFloat(static_cast<float>(value)); };
    // The rectangle goes out as two corners, not as origin and size: origin (8, 50) with size (2,
    // 1) becomes lower left (8, 50) and upper right (10, 51).
    dictionary->setObjectForKey(single(rect.minX()).get(), "lowerLeftX");
    dictionary->setObjectForKey(single(rect.minY()).get(), "lowerLeftY");
    dictionary->setObjectForKey(single(rect.maxX()).get(), "upperRightX");
    dictionary->setObjectForKey(single(rect.maxY()).get(), "upperRightY");
    // The picture size is cut to whole numbers: 299.7 becomes 299.
    dictionary->setObjectForKey(Number::numberWithInt(static_cast<int32_t>(imageSize().width)).get(), "width");
    dictionary->setObjectForKey(Number::numberWithInt(static_cast<int32_t>(imageSize().height)).get(), "height");
    auto tracks = MutableArray::array();
    for (const Ref<Object>& element : *hintPaths()) {
        // Elements that are not hint paths are passed over. The "tracks" entry is set even when no
        // track was made.
        if (auto* path = as<SRHintPath>(element.get()))
            tracks->addObject(trackOfHintPath(*path).get());
    }
    dictionary->setObjectForKey(tracks.get(), "tracks");
    // Suppressed locations leave the key out altogether.
    if (!suppressLocations())
        dictionary->setObjectForKey(locations().get(), "locations");
    return dictionary;
}

Ref<SRMapResponse> SRUMNMapRequest::executeRequest()
{
    // The request's own address and a port above zero take precedence; the defaults only fill the
    // gaps.
    Ref<String> host = ipaddress() ? ipaddress() : umnHostDefault();
    int32_t serverPort = port() > 0 ? port() : umnPortDefault();
    SRLog("executeRequest ... _port %d port %d", port(), serverPort);
    // Cleared before anything can fail, so every early way out leaves the request without an old
    // response.
    setMapResponse(nullptr);
    SRLog("Trying to reach UMNMapServerProtocol on %@ port %d", host, serverPort);
    // From here a failure is carried along as nil: no host gives no connection, no connection no
    // proxy, and no proxy no map, which ends in the else branch below.
    Ref<SRConnection> connection = host ? SRConnection::initWithPort(serverPort, *host) : nullptr;
    SRLog("Got connection %@", connection);
    Ref<SRProxy> proxy = connection ? connection->rootProxy() : nullptr;
    // Set before the first call, so that the proxy knows the argument and result types of the
    // messages.
    if (proxy)
        proxy->setProtocolForProxy(&umnMapServerProtocol());
    // Must precede mapDictionary, which reads the fitted rectangle.
    if (!determineVisibleRect())
        return nullptr;
    if (proxy)
        SRLog("Got proxy; image size: %@", textFromSize(imageSize()));
    // The result only tells whether a map was made; its contents are not used.
    Ref<Object> made = proxy ? proxy->forwardInvocation(Selector("mapWithDictionary:"), {mapDictionary()}) : nullptr;
    Ref<SRMapResponse> response;
    if (made) {
        SRLog("mapWithDictionary returned YES");
        SRLog("going for imageData");
        // The three queries ask about the map just made, so they must follow mapWithDictionary: on
        // the same proxy. An answer of another type becomes nil, and the response is still built
        // without it.
        Ref<Data> imageData = as<Data>(proxy->forwardInvocation(Selector("imageData")));
        SRLog("going for imagePath");
        Ref<String> imagePath = as<String>(proxy->forwardInvocation(Selector("imagePath")));
        SRLog("going for visibleMapSection");
        Ref<Dictionary> section = as<Dictionary>(proxy->forwardInvocation(Selector("visibleMapSection")));
        SRLog("through");
        // Each dotted name is one flat key of the section dictionary, not a path through nested
        // ones.
        Rect visibleSection = makeRect(sectionValue(section.get(), "rect.origin.x"), sectionValue(section.get(), "rect.origin.y"),
            sectionValue(section.get(), "rect.size.width"), sectionValue(section.get(), "rect.size.height"));
        response = make<SRMapResponse>();
        response->setImageData(imageData.get());
        response->setImagePath(imagePath.get());
        response->setVisibleMapSection(visibleSection);
        // The request and its response get the same section.
        setVisibleMapSection(visibleSection);
        setMapResponse(response);
    } else {
        SRLog("mapWithDictionary: failed!");
    }
    SRLog("returning map response %@", response);
    return response;
}

bool SRUMNMapRequest::sendRequest()
{
    SRLog("SRUMNMapRequest sendRequest");
    return sendRequestInBackgroundThread();
}
