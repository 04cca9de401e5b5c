/*
 * Packs a map request into a dictionary, sends it through a proxy to a map server, and turns the
 * answer into a response. executeRequest works in a fixed order: determine the visible rectangle,
 * get the proxy, build the dictionary, call, read the answer, release the proxy. The proxy leads
 * either to a controller shared by the whole process, entered under a lock, or over a connection
 * held in connection_. Editing calls take the same route through callMapServerForEditing, which
 * turns exceptions into nil, while executeRequest lets them through to sendRequest. Hint paths of
 * single ways are also kept by ID in osmHintPathDic_, which must stay in step with the request's
 * own list.
 */
#include "Mapestra/MapClient/VIZMapRequest.h"

#include "Baserik/Collections/SRDictionaryExtension.h"
#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Mapestra/MapServer/VIZMapServerController.h"
#include "Mapestra/MapServer/VIZMapServerMaster.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <mutex>

DEFINE_CLASS(VIZMapRequest, SRMapRequest, c.archivable(););

namespace {

// The controller that serves the map requests of this process (port 0 with local map data), made
// on first need and entered by one request at a time: the web front end's page threads and the
// main thread share it, and its presentations serve one caller at a time. It serves the map data
// of the configuration under the current root prefix: a new root gets a controller of its own.
struct InProcessMapServer {
    // Guards controller and configuration while they are compared or replaced; lock below is a
    // separate mutex, held for the length of a call on the controller.
    std::mutex making;
    Ref<VIZMapServerController> controller;
    Ref<String> configuration;
    std::mutex lock;
};

InProcessMapServer& inProcessMapServer()
{
    // A local static is built once, on the first call, even when several threads arrive together.
    static InProcessMapServer server;
    return server;
}

Ref<VIZMapServerController> inProcessMapServerController()
{
    InProcessMapServer& server = inProcessMapServer();
    Ref<String> configuration = VIZMapServerConfiguration::filePath();
    std::lock_guard guard(server.making);
    // The paths are compared by content. A nil path on either side counts as a change, so without
    // a path a new controller is made on each call.
    const bool sameConfiguration = configuration && server.configuration && configuration->isEqualToString(server.configuration.get());
    if (!server.controller || !sameConfiguration) {
        server.controller = VIZMapServerController::initWithOption(*"serve"_s, configuration.get(), *make<VIZMapServerMaster>());
        server.configuration = configuration;
    }
    // The returned reference is taken while the guard is still held, so the caller keeps this
    // controller alive even if another thread replaces it afterwards.
    return server.controller;
}

// The map data that lets a request with port 0 draw its maps in its own process.
bool localMapDataExist()
{
    bool isDirectory = false;
    // A plain file of that name does not count; the path must exist and be a folder.
    return FileManager::defaultManager().fileExistsAtPath(*ProcessInfo::pathUnderRoot(*"/VIZ/Data/S_2.0"_s), &isDirectory) && isDirectory;
}

// "OSM_USEVECTOR": YES as a truth value or as the text "YES".
bool vectorFormWanted()
{
    // Numbers are tested first, then text. An unset value, or a text such as "1", means no.
    Ref<Object> value = UserDefaults::standardUserDefaults().objectForKey(*"OSM_USEVECTOR"_s);
    if (auto* number = as<Number>(value.get()))
        return number->boolValue();
    auto* text = as<String>(value.get());
    return text && text->isEqualToASCII("YES");
}

// Values lose precision here: around 11, neighbouring floats lie about 0.000001 apart, so finer
// digits of a coordinate do not reach the server.
Ref<Number> floatNumber(double value) { return Number::numberWithFloat(static_cast<float>(value)); }

// The call on the proxy; the controller of the process is entered under its lock.
Ref<Object> invokeMapServer(SRProxy& proxy, const char* selector, const std::vector<Ref<Object>>& arguments)
{
    // Remote calls take no lock, so they can overlap with calls on the local controller.
    if (proxy.isRemoteProxy())
        return proxy.forwardInvocation(Selector(selector), arguments);
    // The mutex is not recursive and stays held until the call returns, so the controller must not
    // come back through here with a local proxy on the same thread.
    std::lock_guard guard(inProcessMapServer().lock);
    return proxy.forwardInvocation(Selector(selector), arguments);
}

void setIfPresent(MutableDictionary& dictionary, const char* key, Object* value)
{
    // A missing value leaves its key out of the dictionary, so readers have to expect absent keys.
    if (value)
        dictionary.setObjectForKey(value, key);
}

} // namespace

VIZMapRequest::VIZMapRequest()
{
    SRLog("Initializing VIZMapRequest...");
    // These are starting values only: with port 0 and no local map data, getProxy() overwrites
    // both.
    setIPAddress(settingString("OSM_SERVER", "127.0.0.1").get());
    setPort(settingInteger("OSM_PORT", 0));
    SRLog("_ipaddress %@ _port %d", ipaddress(), port());
}

VIZMapRequest::~VIZMapRequest() = default;

void VIZMapRequest::updateRequestVector() { SRLog("updateRequestVectorForLocation %d", mapserver()); }

Ref<Array> VIZMapRequest::locationDics() const
{
    // Filtering comes first so that the log can give both counts. No displayed list means every
    // location is taken; an empty list means none is.
    auto taken = MutableArray::array();
    const Ref<Array>& displayed = displayedPresentableObjects();
    for (const auto& element : locations()->elements()) {
        auto* location = static_cast<SRMapLocation*>(element.get());
        if (!displayed || displayed->containsObject(location->presentableObject()))
            taken->addObject(location);
    }
    if (displayed)
        SRLog("reduced %d _locations to %d locations", static_cast<int>(locations()->count()), static_cast<int>(taken->count()));
    auto dictionaries = MutableArray::array();
    for (const auto& location : taken->elements()) {
        auto dictionary = MutableDictionary::dictionary();
        // The values are read by key, and a Null placeholder is turned into nil, so a location
        // without a bitmap simply has no "bitmap" entry.
        for (const char* key : {"mark", "bitmap", "x", "y"})
            setIfPresent(*dictionary, key, nilForNull(location->valueForKey(*String::withUTF8(key))).get());
        dictionaries->addObject(dictionary.get());
    }
    SRLog("%@ locationDics requested _locations %d", this, static_cast<int>(dictionaries->count()));
    return dictionaries;
}

Ref<Array> VIZMapRequest::hintPathDics() const
{
    auto dictionaries = MutableArray::array();
    for (const auto& element : hintPaths()->elements()) {
        auto* path = static_cast<SRHintPath*>(element.get());
        auto nodes = MutableArray::array();
        for (uint32_t index = 0; index < path->numberOfNodes(); ++index) {
            SRMapNode* node = path->nodeAtIndex(static_cast<int32_t>(index));
            // Missing nodes are skipped, so "nodes" can be shorter than numberOfNodes() and its
            // indexes need not match those of the path.
            if (node)
                nodes->addObject(Dictionary::withEntries({{"x"_s, node->x()}, {"y"_s, node->y()}}).get());
        }
        auto dictionary = MutableDictionary::dictionary();
        dictionary->setObjectForKey((path->drawArrows() ? "YES"_s : "NO"_s).get(), "drawArrows");
        dictionary->setObjectForKey(nodes.get(), "nodes");
        // The name travels only together with a colour text; nodes and arrows are sent in either
        // case.
        if (Ref<String> colorString = path->colorString()) {
            dictionary->setObjectForKey(colorString.get(), "colorString");
            setIfPresent(*dictionary, "dominantColorName", path->dominantColorName().get());
            setIfPresent(*dictionary, "name", path->name().get());
        }
        dictionaries->addObject(dictionary.get());
    }
    return dictionaries;
}

Ref<SRHintPath> VIZMapRequest::addOSMHintPathForNodeArray(const Array* nodes, Number* publicID)
{
    // The ID is the dictionary key, so without one no path is made at all.
    if (!publicID)
        return nullptr;
    if (!osmHintPathDic_)
        osmHintPathDic_ = MutableDictionary::dictionary();
    SRLog("addOSMHintPathForNodeArray %d", static_cast<int>(osmHintPathDic_->count()));
    // The first registration wins: adding ID 42 a second time with other nodes answers the first
    // path and ignores the new nodes.
    if (auto* registered = as<SRHintPath>(osmHintPathDic_->objectForKey(*publicID)))
        return Ref<SRHintPath>(registered);
    Ref<SRHintPath> path = addHintPathForNodeArray(nodes, Color::purpleColor().get());
    // Nothing is registered when the base class makes no path, so a later call with the same ID
    // tries again.
    if (!path)
        return nullptr;
    // publicIDForHintPath reads the ID back from this name, so the prefix has to be the same in
    // both places: ID -17 gives "Weg -17", which reads back as -17.
    path->setName(String::format("Weg %@", publicID).get());
    path->setDrawArrows(false);
    osmHintPathDic_->setObjectForKey(path.get(), *publicID);
    SRLog("now %d", static_cast<int>(osmHintPathDic_->count()));
    return path;
}

void VIZMapRequest::removeOSMHintPaths()
{
    SRLog("removeOSMHintPaths %d", static_cast<int>(osmHintPathDic_ ? osmHintPathDic_->count() : 0));
    if (osmHintPathDic_) {
        // The paths leave the request's list first; the dictionary is emptied only after the loop,
        // so it is not changed while its values are being walked.
        const Ref<Array> registered = osmHintPathDic_->allValues();
        for (const auto& path : registered->elements())
            removeHintPath(static_cast<SRHintPath*>(path.get()));
        osmHintPathDic_->removeAllObjects();
    }
    SRLog("now %d", 0);
}

void VIZMapRequest::removeAllHintPaths()
{
    // Paths left registered here would be answered by addOSMHintPathForNodeArray although the
    // request no longer shows them.
    if (osmHintPathDic_)
        osmHintPathDic_->removeAllObjects();
    SRMapRequest::removeAllHintPaths();
}

Ref<Number> VIZMapRequest::publicIDForHintPath(const SRHintPath* path)
{
    const Ref<String> prefix = "Weg "_s;
    // This goes by the name alone and does not look at osmHintPathDic_, so an unregistered path
    // with such a name gets a number too.
    if (!path || !path->name() || !path->name()->hasPrefix(*prefix))
        return nullptr;
    return Number::numberWithLongLong(path->name()->substringFromIndex(prefix->length())->longLongValue());
}

SRHintPath* VIZMapRequest::hintPathWithPublicID(const Number* publicID) const
{
    // The pointer is borrowed: the dictionary owns the path, and callers that remove it must hold
    // their own reference.
    return osmHintPathDic_ && publicID ? as<SRHintPath>(osmHintPathDic_->objectForKey(*publicID)) : nullptr;
}

int32_t VIZMapRequest::indexOfHintPathWithPublicID(const Number* publicID) const
{
    SRHintPath* path = hintPathWithPublicID(publicID);
    // The register gives the path and the request's list gives the index, so a registered path
    // that is not in the list also answers -1. NotFound is tested before the value is narrowed to
    // 32 bits.
    const size_t index = path ? hintPaths()->indexOfObject(path) : NotFound;
    return index == NotFound ? -1 : static_cast<int32_t>(index);
}

void VIZMapRequest::deleteWayWithPublicID(const Number* publicID)
{
    SRHintPath* path = hintPathWithPublicID(publicID);
    if (!path)
        return;
    // Keeps the path alive through both removals, since the lookup returned a plain pointer. A
    // path found also proves that osmHintPathDic_ exists, so it needs no test below.
    Ref<SRHintPath> removed(path);
    removeHintPath(removed.get());
    // Forgotten too, so that the way shows again when it is added again.
    osmHintPathDic_->removeObjectForKey(*publicID);
}

Ref<Object> VIZMapRequest::createNewWayWithStringRepresentation(const String* text, Object* kind)
{
    // The arguments must stand in the order of the selector's colons. The const is cast away only
    // because the argument list holds non-const objects.
    return callMapServerForEditing("createNewWayWithStringRepresentation:kind:", {Ref<String>(const_cast<String*>(text)), Ref<Object>(kind)});
}

Ref<Dictionary> VIZMapRequest::infoDicForWayWithPublicID(Object* publicID)
{
    // An answer of another type becomes nil, just like a failed call.
    return as<Dictionary>(callMapServerForEditing("infoDicForWayWithPublicID:", {Ref<Object>(publicID)}));
}

void VIZMapRequest::setName(Object* name, Object* maxHeight, Object* maxSpeed, Object* maxWeight, Object* streetCategory, Object* publicID)
{
    // The public ID goes last, as in the selector. The answer is dropped, so a failure shows only
    // in the log.
    callMapServerForEditing("setName:maxHeight:maxSpeed:maxWeight:streetCategory:forWayWithPublicID:",
        {Ref<Object>(name), Ref<Object>(maxHeight), Ref<Object>(maxSpeed), Ref<Object>(maxWeight), Ref<Object>(streetCategory), Ref<Object>(publicID)});
}

void VIZMapRequest::updateDatabaseData()
{
    // Unlike executeRequest, this does not determine the visible rectangle first; it sends the one
    // the request holds at the moment.
    const Rect& rect = visibleRect();
    auto rectDic = Dictionary::withEntries({{"x"_s, floatNumber(rect.origin.x)}, {"y"_s, floatNumber(rect.origin.y)},
        {"width"_s, floatNumber(rect.size.width)}, {"height"_s, floatNumber(rect.size.height)}});
    SRLog("updateDatabaseData ... %@", rectDic);
    callMapServerForEditing("updateDatabaseWithRectDic:", {rectDic});
}

Ref<Array> VIZMapRequest::referencedWaysForGPSRect(const Rect&)
{
    SRLog("%@ should no longer be used. Access Spurvano database instead!", "referencedWaysForGPSRect:"_s);
    return nullptr;
}

Ref<SRProxy> VIZMapRequest::getProxy()
{
    SRLog("getProxy _port %d _ipaddress %@", port(), ipaddress());
    // Port 0 without map data switches this request over for good: once the port is no longer 0,
    // later calls skip this branch and go straight to the connection.
    if (port() == 0 && !localMapDataExist()) {
        SRLog("using remote VIZ server ...");
        setPort(settingInteger("VIZRemoteMapServerPort", VIZMapServerDefaultPort));
        setIPAddress(settingString("VIZRemoteMapServerHost", "127.0.0.1").get());
        UserDefaults::standardUserDefaults().setObjectForKey("YES"_s.get(), *"OSM_USEVECTOR"_s);
    }
    // Tested after the switch above, so a configured remote port of 0 also ends here, as does a
    // negative port, for which the data folder is not checked.
    if (port() < 1) {
        SRLog("Creating VIZMapServerController in local mode ...");
        Ref<VIZMapServerController> controller = inProcessMapServerController();
        return SRProxy::initWithLocal(controller, &vizMapServerProtocol());
    }
    // This is only logged; the new connection takes the place of the old one.
    if (connection_)
        SRLog("ATTENTION: _connection should be nil here!!");
    connection_ = ipaddress() ? SRConnection::initWithPort(port(), *ipaddress()) : nullptr;
    SRLog("connection %@", connection_);
    Ref<SRProxy> proxy = connection_ ? connection_->rootProxy() : nullptr;
    if (!proxy)
        return nullptr;
    SRLog("Setting protocol ...");
    // A local proxy gets the same protocol when it is made; a remote one has to be given it before
    // the first call.
    proxy->setProtocolForProxy(&vizMapServerProtocol());
    SRLog("Returning proxy");
    return proxy;
}

// After a local call connection_ is normally nil already, so callers need not know which kind of
// proxy they had.
void VIZMapRequest::releaseProxy() { connection_ = nullptr; }

Ref<Object> VIZMapRequest::callMapServerForEditing(const char* selector, const std::vector<Ref<Object>>& arguments)
{
    try {
        Ref<SRProxy> proxy = getProxy();
        // Without a proxy nothing is sent. Callers see nil for that, for an exception and for a
        // server that answered nil, and cannot tell them apart.
        Ref<Object> answer = proxy ? invokeMapServer(*proxy, selector, arguments) : nullptr;
        releaseProxy();
        return answer;
    } catch (const Exception& exception) {
        SRLog("%s failed: %@", selector, &exception.reason());
        return nullptr;
    }
}

Ref<Dictionary> VIZMapRequest::requestDictionary() const
{
    const Rect& rect = visibleRect();
    auto dictionary = MutableDictionary::dictionary();
    // Section and picture size go as single-precision numbers, the drawing flags further down as 1
    // or 0, unlike the "YES" and "NO" texts of the hint paths.
    dictionary->setObjectForKey(floatNumber(rect.origin.x).get(), "x");
    dictionary->setObjectForKey(floatNumber(rect.origin.y).get(), "y");
    dictionary->setObjectForKey(floatNumber(rect.size.width).get(), "width");
    dictionary->setObjectForKey(floatNumber(rect.size.height).get(), "height");
    dictionary->setObjectForKey(floatNumber(imageSize().width).get(), "pixelWidth");
    dictionary->setObjectForKey(floatNumber(imageSize().height).get(), "pixelHeight");
    dictionary->setObjectForKey(locationDics().get(), "locations");
    dictionary->setObjectForKey(hintPathDics().get(), "hintPaths");
    dictionary->setObjectForKey(Number::numberWithInt(drawTextMarks() ? 1 : 0).get(), "drawTextMarks");
    dictionary->setObjectForKey(Number::numberWithInt(drawLegend() ? 1 : 0).get(), "drawLegend");
    setIfPresent(*dictionary, "legendDics", legendDics().get());
    return dictionary;
}

Ref<SRMapResponse> VIZMapRequest::executeRequest()
{
    SRLog("%@ executeRequest _forceImage %d", this, forceImage_ ? 1 : 0);
    auto response = make<SRMapResponse>();
    // The new response is attached before anything can fail, so an early return or an exception
    // leaves an empty response on the request, not the one of the previous run.
    setMapResponse(response);
    if (!determineVisibleRect())
        return nullptr;
    const Rect requestRect = visibleRect();
    SRLog("executeRequest requestRect %@", textFromRect(requestRect));
    // The point handed over is the middle of the edge with the largest y: a section at (10, 50) of
    // size 2 by 1 gives (11, 51).
    updateRequestVectorForLocation({requestRect.midX(), requestRect.maxY()});
    SRLog("Getting proxy ...");
    Ref<SRProxy> proxy = getProxy();
    SRLog("Got proxy");
    SRLog(" _visibleRect %@", textFromRect(visibleRect()));
    Ref<Dictionary> request = requestDictionary();
    // Read after getProxy() on purpose: that call may have just switched the vector form on, and
    // this request should already follow it. A forced image outranks the setting.
    const bool picture = forceImage_ || !vectorFormWanted();
    if (picture)
        SRLog("PNGForMapRequestDic ...");
    Ref<Dictionary> answer = proxy ? as<Dictionary>(invokeMapServer(*proxy, picture ? "PNGForMapRequestDic:" : "serializedDataForMapRequestDic:", {request}))
                                   : nullptr;
    // No proxy, a nil answer and an answer that is not a dictionary all end in the same error
    // text.
    if (!answer) {
        response->setErrorMessage("OSM Server returned nil!"_s.get());
    } else {
        // What the answer contains decides, not what was asked for. Without picture data the
        // client draws the shapes itself, so the response also gets the text mark and legend
        // settings.
        if (auto* imageData = as<Data>(answer->objectForKey("imageData"))) {
            SRLog("We have pngData %d and call setImageData", static_cast<int>(imageData->length()));
            response->setImageData(imageData);
        } else {
            response->setDrawTextMarks(drawTextMarks());
            response->setDrawLegend(drawLegend());
            response->setLegendDics(legendDics().get());
            response->setShapeData(as<Data>(answer->objectForKey("shapeData")));
        }
        // The section is taken from the answer, not from the requested rectangle, because the
        // server has the last word on what the map covers.
        response->setVisibleMapSection(makeRect(floatForKey(*answer, *"visibleMapSection.origin.x"_s),
            floatForKey(*answer, *"visibleMapSection.origin.y"_s), floatForKey(*answer, *"visibleMapSection.size.width"_s),
            floatForKey(*answer, *"visibleMapSection.size.height"_s)));
    }
    releaseProxy();
    // This runs after an error answer too; the request then takes over the section the fresh
    // response started with.
    setVisibleMapSection(response->visibleMapSection());
    return response;
}

bool VIZMapRequest::sendRequest()
{
    SRLog("%@ sendRequest ...", this);
    // The outcome only picks the notification name. A nil from executeRequest, or a response with
    // an error text, still counts as available; only an exception means disconnected.
    const Key* name = &SRMapRequestResponseAvailableNotificationName;
    try {
        executeRequest();
        SRLog("After executeRequest");
    } catch (const Exception& exception) {
        SRLog("sendRequest caught an exception: %@", &exception.reason());
        name = &SRMapRequestServerDidDisconnectNotificationName;
    }
    // The captured reference keeps the request alive until the notification is posted, even if the
    // caller lets go of it right after sendRequest returns.
    RunLoop::performOnMainThread([request = Ref<VIZMapRequest>(this), name] {
        NotificationCenter::defaultCenter().postNotificationName(*name, request.get());
    }, false);
    return true;
}
