/*
 * Puts together a route request from stations, vehicle settings and an optimisation, sends it to a
 * route server and reads the answer into an SRRouteResponse. Stations, host and port are set
 * first; then executeRequest waits for the answer, or sendRequest starts the notifying exchange,
 * whose reply comes back through readCompleted and handleReceivedMessage. Both ways get their text
 * from serviceRequestText and fill routeResponse_ through routeResponseFromAnswer, after dropping
 * the former response. The process-wide server type decides in create() which class a new request
 * has.
 */
#include "Baserik/Routing/SRRouteRequest.h"

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Internet/HTTPExchange.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/MapServices/PTVFraming.h"
#include "Baserik/MapServices/PTVResponseExtension.h"
#include "Baserik/MapServices/SRM24RouteRequest.h"
#include "Baserik/MapServices/ServiceExchange.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Routing/SRRouteResponse.h"
#include "Baserik/Routing/SRVehicleProfile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"

#include <atomic>

DEFINE_NOTIFICATION_NAME(SRRouteRequestResponseAvailableNotificationName);
DEFINE_NOTIFICATION_NAME(SRRouteRequestServerDidDisconnectNotificationName);

// Making a route request by its class, as the archive reader does, chooses the class the way
// create() does.
template <>
constexpr Class::Factory factoryFor<SRRouteRequest>()
{
    return []() -> Ref<Object> { return SRRouteRequest::create(); };
}

DEFINE_CLASS(SRRouteRequest, Object,
    c.archivable();
    c.method("readCompleted:", &SRRouteRequest::readCompleted);
    c.keyAccessor("routeResponse", &SRRouteRequest::routeResponse);
    c.keyAccessor("nodes", &SRRouteRequest::nodes);
    c.keyAccessor("userInfo", &SRRouteRequest::userInfo););

namespace {

std::atomic<int32_t> routeServerType {3};

// A response read from the answer text; without a text it holds the error "No response received!".
Ref<SRRouteResponse> routeResponseFromAnswer(const String* text)
{
    auto response = make<SRRouteResponse>();
    if (text)
        scanRouteResponseString(*text, response.get());
    // Called for a nil text as well, since it is setXMLString that then enters the error message.
    response->setXMLString(text);
    return response;
}

} // namespace

SRRouteRequest::SRRouteRequest()
    : optimization_(static_cast<int32_t>(defaultPTVOptimization()))
    , vehicleKind_(SRVehicleProfile::currentProfile().kind())
    , nodes_(MutableArray::array())
{
    // Host, port and vehicle kind are taken once, when the request is made; later changes of the
    // defaults or of the current profile do not reach it.
    auto& defaults = UserDefaults::standardUserDefaults();
    Ref<String> host = defaults.stringForKey(*"SRRouteRequest_IPADDRESS"_s);
    ipaddress_ = host ? as<String>(host->copy()) : nullptr;
    port_ = defaults.integerForKey(*"SRRouteRequest_PORT"_s);
}

SRRouteRequest::~SRRouteRequest()
{
    exchange_.finish(*this);
    // A notification delivered after the destructor would call into a freed object, so the request
    // must be gone from the center by then.
    NotificationCenter::defaultCenter().removeObserver(this);
}

Ref<SRRouteRequest> SRRouteRequest::create()
{
    switch (routeServerType.load()) {
    case 1:
        return make<SRM24RouteRequest>();
    case 3: {
        const Class* engineClass = Class::named("SRESMRouteRequest");
        return engineClass && engineClass->hasFactory() ? as<SRRouteRequest>(engineClass->createInstance()) : nullptr;
    }
    default:
        // Makes the object directly. Going through the factory of this class would call create()
        // again without end.
        return make<SRRouteRequest>();
    }
}

void SRRouteRequest::setServerType(int32_t type) { routeServerType = type; }

int32_t SRRouteRequest::serverType() { return routeServerType; }

void SRRouteRequest::setDefaultServerType() { routeServerType = 3; }

Ref<String> SRRouteRequest::stringForTurnOrient(int32_t orientation)
{
    if (orientation < 0 || orientation > 2)
        return String::string();
    // The bundle with the texts has to be registered before the lookup; a key that is registered
    // already is left alone. Orientations 0, 1 and 2 become the message codes 18, 19 and 20.
    registerResourcesBundleForKey(*"Baserik"_s);
    return SRErrorManager::messageForErrorCode(18 + orientation, *"Baserik"_s);
}

// Carries over what encodeWithArchiver writes: stations, vehicle kind and optimisation. Host,
// port, user info and the text from setRequest are not taken from this request.
Ref<Object> SRRouteRequest::copy() const { return copyThroughArchive(*this); }

void SRRouteRequest::setVehicleKind(int32_t kind)
{
    SRLog("setVehicleKind %d", kind);
    vehicleKind_ = kind;
}

void SRRouteRequest::setRequest(const String* request) { request_ = request ? as<String>(request->copy()) : nullptr; }

void SRRouteRequest::setIPAddress(const String* address) { ipaddress_ = address ? as<String>(address->copy()) : nullptr; }

void SRRouteRequest::setPort(int32_t port) { port_ = port; }

void SRRouteRequest::setUserInfo(Dictionary* userInfo) { userInfo_ = userInfo; }

void SRRouteRequest::setRouteResponse(Ref<SRRouteResponse> response) { routeResponse_ = std::move(response); }

void SRRouteRequest::clear() { nodes_->removeAllObjects(); }

bool SRRouteRequest::addNodeForPoint(Point point)
{
    Ref<SRMapNode> node = SRMapNode::nodeWithPoint(point);
    if (!node)
        return false;
    nodes_->addObject(node.get());
    return true;
}

void SRRouteRequest::addNodes(const Array* nodes)
{
    if (nodes)
        nodes_->addObjectsFromArray(*nodes);
}

Ref<String> SRRouteRequest::templateName() const { return "eRouteRequest"_s; }

Ref<Object> SRRouteRequest::ownValueForKey(const String& key)
{
    auto truth = [](bool value) { return value ? "true"_s : "false"_s; };
    if (key.isEqualToASCII("numberOfStations"))
        return Number::numberWithUnsignedLongLong(nodes_->count());
    if (key.isEqualToASCII("stations"))
        return nodes_;
    if (key.isEqualToASCII("routeDetail"))
        return Number::numberWithInt(routeDetail_);
    if (key.isEqualToASCII("segments"))
        return truth(generateSegments_);
    // Here "nodes" answers the generateNodes_ flag as a word. The list of stations goes under
    // "stations", although the class definition also registers a "nodes" accessor for that list.
    if (key.isEqualToASCII("nodes"))
        return truth(generateNodes_);
    if (key.isEqualToASCII("optimization"))
        return Number::numberWithUnsignedInt(optimization());
    if (key.isEqualToASCII("profile"))
        return vehicleKind_ != 0 ? "TruckSlow"_s : "CarFast"_s;
    const std::pair<const char*, float> limits[] = {{"maxWidth", maxWidth_}, {"maxHeight", maxHeight_},
        {"maxLength", maxLength_}, {"axleWeight", axleWeight_}, {"totalWeight", totalWeight_}};
    for (const auto& [name, value] : limits) {
        if (key.isEqualToASCII(name))
            return String::format("%f", value);
    }
    return nullptr;
}

Ref<SRRouteResponse> SRRouteRequest::executeRequest()
{
    // Cleared before the checks, so that an early return does not leave the response of a former
    // request in routeResponse.
    routeResponse_ = nullptr;
    if (nodes_->count() < 2) {
        SRLog("Less than 2 nodes! Returning nil!");
        return nullptr;
    }
    Ref<String> text = serviceRequestText(*this, request_.get(), *templateName());
    if (!text)
        return nullptr;
    SRLog("ipaddress %@ port %d", ipaddress_, port_);
    SRLog("request %@", text);
    SRLog("Sending message to route server... %@", ipaddress_);
    Ref<Data> answer = exchangeOverNewConnection(ipaddress_.get(), port_, *ptvFramedMessage(*utf8DataOf(*text)), HTTPAnswerEnd::EndOfFile);
    if (!answer)
        return nullptr;
    SRLog("Got response from routeserver %ld", static_cast<long>(answer->length()));
    Ref<String> xmlString;
    // The text starts after the first 4 bytes, so an answer of 104 bytes holds 100 bytes of text
    // and 5 is the shortest that holds any. A shorter answer leaves xmlString nil; the caller then
    // gets a response with an error message, not nil as when there is no connection.
    if (answer->length() < 5)
        SRLog("Response is invalid!");
    else
        xmlString = String::withBytes(answer->bytes() + 4, answer->length() - 4, StringEncoding::UTF8);
    SRLog("xmlString %@", xmlString);
    routeResponse_ = routeResponseFromAnswer(xmlString.get());
    return routeResponse_;
}

bool SRRouteRequest::sendRequest()
{
    routeResponse_ = nullptr;
    Ref<String> text = serviceRequestText(*this, request_.get(), *templateName());
    SRLog("request %@", text);
    exchange_.start(ipaddress_.get(), port_, text.get(), *this);
    // The constant says nothing about the outcome. Until handleReceivedMessage has run,
    // routeResponse stays nil.
    return true;
}

void SRRouteRequest::readCompleted(Notification* notification)
{
    exchange_.readCompleted(notification, *this, [this](Data* message) { handleReceivedMessage(message); });
}

void SRRouteRequest::handleReceivedMessage(Data* message)
{
    // Observers told by finishWithResponse may give up the last reference to this request; the
    // local one keeps it alive to the end of the method. The response is stored before that call,
    // so observers already find it in routeResponse.
    Ref<Object> keepAlive(this);
    routeResponse_ = routeResponseFromAnswer(exchange_.answerText(message).get());
    exchange_.finishWithResponse(*this);
}

void SRRouteRequest::encodeWithArchiver(SRArchiver& archiver) const
{
    auto dictionary = MutableDictionary::dictionary();
    archiver.encodeObject(nodes_.get(), "nodes"_s.get(), dictionary.get());
    // The stations go into the dictionary by key, but the dictionary and the two numbers after it
    // are written by position. initWithArchiver has to read them in the same order and with the
    // same types.
    archiver.encodeObject(dictionary);
    archiver.encodeInt(vehicleKind_);
    archiver.encodeUnsignedInt(optimization());
}

void SRRouteRequest::initWithArchiver(SRUnarchiver& unarchiver)
{
    auto dictionary = as<Dictionary>(unarchiver.decodeObject());
    // Without a dictionary no stations are added, yet both numbers are still read, so the
    // unarchiver moves past the whole request.
    addNodes(dictionary ? as<Array>(dictionary->objectForKey("nodes")) : nullptr);
    vehicleKind_ = unarchiver.decodeInt();
    SRLog("Decoded _vehicleKind %d", vehicleKind_);
    setOptimization(unarchiver.decodeUnsignedInt());
}
