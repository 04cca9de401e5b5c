/*
 * Collects what one map picture is to show and hands it out by key for a request template, and
 * picks the request class for the chosen map server. createMapRequest turns the class-wide server
 * type into a kind and the kind into a class, registered classes first. Callers then add
 * locations, text marks and hint paths and switch layers, and ownValueForKey turns that state into
 * the texts and lists a template reads. The archive methods write and restore a part of the same
 * state, and copy relies on them. The response and the map section share one lock, the class
 * registry has its own and the server type is atomic; the other members are used without a lock.
 */
#include "Baserik/Maps/SRMapRequest.h"

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Baserik/Collections/SRArrayAccess.h"
#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/MapServices/SRUMNMapRequest.h"
#include "Baserik/Maps/MapAndGuideExtension.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapPresentableObjectProtocol.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/Routing/SRRouteResponse.h"
#include "Baserik/Sockets/SRFileHandle.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Core/Colors/Color.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

DEFINE_NOTIFICATION_NAME(SRMapRequestVisibleRectSetNotificationName);
DEFINE_NOTIFICATION_NAME(SRMapRequestResponseAvailableNotificationName);
DEFINE_NOTIFICATION_NAME(SRMapRequestServerDidDisconnectNotificationName);

namespace {

// The layers in the order of the request's lines, with their names there and in the archive.
struct MapLayerNames {
    MapLayer layer;
    const char* lineName;
    const char* key;
};
// Table order is the order of the layer lines in ownValueForKey, and both archive methods walk the
// same table. A new layer needs an entry here, an enumerator, a higher MapLayerCount and a
// registration in the class definition below.
constexpr MapLayerNames mapLayerNames[] = {
    {MapLayer::Town, "Town", "townVisible"},
    {MapLayer::Street, "Street", "streetVisible"},
    {MapLayer::Border, "Border", "borderVisible"},
    {MapLayer::Height, "Height", "heightVisible"},
    {MapLayer::Other, "Other", "otherVisible"},
    {MapLayer::Rail, "Rail", "railVisible"},
    {MapLayer::Water, "Water", "waterVisible"},
    {MapLayer::Woodland, "WoodLand", "woodlandVisible"},
    {MapLayer::Bridge, "Bridge", "bridgeVisible"},
    {MapLayer::Tunnel, "Tunnel", "tunnelVisible"},
};

// The layer is a template argument, so each layer gets a function of its own whose address can be
// registered without passing the layer along.
template <MapLayer Layer>
bool mapLayerVisible(SRMapRequest& request)
{
    return request.layerVisible(Layer);
}

template <MapLayer Layer>
void setMapLayerVisible(SRMapRequest& request, bool visible)
{
    request.setLayerVisible(Layer, visible);
}

template <MapLayer Layer>
void registerMapLayer(ClassBuilder<SRMapRequest>& c, const char* key, const char* setter)
{
    c.keyAccessor(key, &mapLayerVisible<Layer>);
    c.keySetter(setter, &setMapLayerVisible<Layer>);
}

std::atomic<int32_t> mapServerType {0};
std::atomic<bool> mapServerForced {false};
std::atomic<int32_t> forcedMapServerType {0};

Ref<String> hiddenLayerLine(const char* name) { return String::format("<Layer Name=\"%s\" Visible=\"false\"/>\n", name); }

// Asks the element's own method first and falls back to its value for the key, so both objects
// with an x method and plain keyed containers can supply a coordinate. The element must not be
// nil.
Ref<Object> coordinateOf(Object* element, const char* key)
{
    Selector selector(key);
    return element->respondsToSelector(selector) ? element->perform(selector) : element->valueForKey(*String::withUTF8(key));
}

} // namespace

DEFINE_CLASS(SRMapRequest, Object,
    c.archivable();
    c.method("readCompleted:", &SRMapRequest::readCompleted);
    c.keyAccessor("mapResponse", &SRMapRequest::mapResponse);
    c.keyAccessor("visibleRect", &SRMapRequest::visibleRect);
    c.keyAccessor("visibleMapSection", &SRMapRequest::visibleMapSection);
    c.keyAccessor("imageSize", &SRMapRequest::imageSize);
    c.keyAccessor("rasterVisible", &SRMapRequest::rasterVisible);
    c.keySetter("setRasterVisible:", &SRMapRequest::setRasterVisible);
    registerMapLayer<MapLayer::Town>(c, "townVisible", "setTownVisible:");
    registerMapLayer<MapLayer::Street>(c, "streetVisible", "setStreetVisible:");
    registerMapLayer<MapLayer::Border>(c, "borderVisible", "setBorderVisible:");
    registerMapLayer<MapLayer::Height>(c, "heightVisible", "setHeightVisible:");
    registerMapLayer<MapLayer::Other>(c, "otherVisible", "setOtherVisible:");
    registerMapLayer<MapLayer::Rail>(c, "railVisible", "setRailVisible:");
    registerMapLayer<MapLayer::Water>(c, "waterVisible", "setWaterVisible:");
    registerMapLayer<MapLayer::Woodland>(c, "woodlandVisible", "setWoodlandVisible:");
    registerMapLayer<MapLayer::Bridge>(c, "bridgeVisible", "setBridgeVisible:");
    registerMapLayer<MapLayer::Tunnel>(c, "tunnelVisible", "setTunnelVisible:"););

SRMapRequest::SRMapRequest()
    : textMarks_(MutableArray::array())
    , locations_(MutableArray::array())
    , hintPaths_(MutableArray::array())
    , rasterAvailable_(UserDefaults::standardUserDefaults().boolForKey(*"SRMapRequest_RASTER"_s))
{
    // The array has no initial value in the class, so without this fill the layer switches would
    // start out indeterminate.
    layersVisible_.fill(true);
}

SRMapRequest::~SRMapRequest()
{
    SRLog("SRMapRequest dealloc");
    closeConnection();
    // Deregistered before the members go, so that no notification is delivered to a destroyed
    // request.
    NotificationCenter::defaultCenter().removeObserver(this);
    std::lock_guard lock(mapResponseLock_);
    mapResponse_ = nullptr;
}

// A forced type replaces the argument here, at the time of the call. With type 3 forced,
// setServerType(2) stores 3.
void SRMapRequest::setServerType(int32_t type) { mapServerType = mapServerForced ? forcedMapServerType.load() : type; }

int32_t SRMapRequest::serverType() { return mapServerType; }

// Leaves the current server type as it is; the forced one takes effect with the next
// setServerType. The type is stored before the flag, so a thread that sees the flag also sees the
// type belonging to it.
void SRMapRequest::forceMapserver(int32_t type)
{
    forcedMapServerType = type;
    mapServerForced = true;
}

bool SRMapRequest::hasForcedMapServer() { return mapServerForced; }

// Undoes the table in setMapserver, except that type 1 also gives kind 0. Passing the answer back
// to setMapserver therefore turns type 1 into type 0.
int32_t SRMapRequest::mapserver()
{
    switch (mapServerType.load()) {
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return 0;
    }
}

void SRMapRequest::setMapserver(int32_t kind)
{
    SRLog("setMapserver %d", kind);
    constexpr int32_t typeOfKind[] = {0, 2, 3};
    // The range check also guards the table index. Going through setServerType lets a forced type
    // win: with 3 forced, setMapserver(1) stores 3 and mapserver() then answers 2.
    if (kind >= 0 && kind <= 2)
        setServerType(typeOfKind[kind]);
}

namespace {

struct RegisteredMapServerClasses {
    std::mutex lock;
    std::map<int32_t, const Class*> classes;
};

// Built on the first call, so a class can be registered even while other static objects are still
// being initialised.
RegisteredMapServerClasses& registeredMapServerClasses()
{
    static RegisteredMapServerClasses registered;
    return registered;
}

} // namespace

// A class that does not descend from this one is treated like nil: it removes an earlier
// registration for the kind instead of leaving it in place.
void SRMapRequest::registerClassForMapServer(int32_t kind, const Class* requestClass)
{
    auto& registered = registeredMapServerClasses();
    std::lock_guard guard(registered.lock);
    if (requestClass && requestClass->isSubclassOf(staticClass()))
        registered.classes[kind] = requestClass;
    else
        registered.classes.erase(kind);
}

const Class* SRMapRequest::classForMapServer(int32_t kind)
{
    {
        // The lock covers just the lookup and is released at the end of this block, before the
        // built-in choice looks up or touches any class.
        auto& registered = registeredMapServerClasses();
        std::lock_guard guard(registered.lock);
        if (auto found = registered.classes.find(kind); found != registered.classes.end())
            return found->second;
    }
    switch (kind) {
    case 1:
        return &SRUMNMapRequest::staticClass();
    case 2:
        // Found by name at run time, so this code needs no declaration of the class. The answer
        // can be null, which createMapRequest turns into a nil request.
        return Class::named("VIZMapRequest");
    default:
        return &SRMapRequest::staticClass();
    }
}

// The answer can be nil, when no class is found or the class cannot create instances, so callers
// have to check it before use.
Ref<SRMapRequest> SRMapRequest::createMapRequest()
{
    const Class* requestClass = classForMapServer(mapserver());
    SRLog("createMapRequest class %s", requestClass ? requestClass->name().c_str() : "(null)");
    return requestClass && requestClass->hasFactory() ? as<SRMapRequest>(requestClass->createInstance()) : nullptr;
}

Ref<SRMapRequest> SRMapRequest::createMapRequestWithImageSize(Size size)
{
    Ref<SRMapRequest> request = createMapRequest();
    if (request)
        request->setImageSize(size);
    return request;
}

Ref<SRMapRequest> SRMapRequest::createMapRequestWithMapRequest(SRMapRequest* oldRequest)
{
    SRLog("createMapRequestWithMapRequest oldRequest %@", oldRequest);
    Ref<SRMapRequest> request = createMapRequest();
    if (!request || !oldRequest)
        return request;
    // Goes through the setter of the new class, so the size limit may apply: 2000 x 1500 taken
    // over from a subclass becomes 1024 x 1024 in a plain request.
    request->setImageSize(oldRequest->imageSize());
    request->setVisibleMapSection(oldRequest->visibleMapSection());
    // Marks the rectangle as set by hand even if the old request had fitted its own, so the new
    // request keeps this view until invalidateVisibleRect or clear.
    request->setVisibleRect(oldRequest->visibleRect());
    // Takes the height of the old visible rectangle as the requested scale, not the old request's
    // requestedScale.
    request->setScale(oldRequest->scale());
    // The new request has its own arrays, but the elements are shared: a change to a location
    // shows in both requests, while adding or removing one does not.
    request->addLocations(oldRequest->locations().get());
    request->addHintPaths(oldRequest->hintPaths().get());
    return request;
}

// Makes this very class whatever server type is chosen, so the limit of 1024 applies to the size.
Ref<SRMapRequest> SRMapRequest::initWithImageSize(Size size)
{
    auto request = make<SRMapRequest>();
    request->setImageSize(size);
    return request;
}

// Carries over just what encodeWithArchiver writes. Host, port, map name, user info, coordinate
// format and response are not in the archive, so the copy does not get them from this request.
Ref<Object> SRMapRequest::copy() const { return copyThroughArchive(*this); }

void SRMapRequest::setImageSize(Size size)
{
    SRLog("%@ setImageSize %@", this, textFromSize(size));
    imageSize_ = size;
    // Tests for exactly this class, so subclasses keep larger sizes. Each side is cut on its own
    // and the proportions may change: 2048 x 768 becomes 1024 x 768.
    if (isMemberOf(SRMapRequest::staticClass())) {
        imageSize_.width = std::min(imageSize_.width, 1024.0);
        imageSize_.height = std::min(imageSize_.height, 1024.0);
    }
}

void SRMapRequest::setVisibleRect(const Rect& rect)
{
    // Set before the rectangle is stored and announced, so an observer of the notification already
    // finds the mark.
    visibleRectManuallySet_ = true;
    storeVisibleRect(rect);
}

void SRMapRequest::storeVisibleRect(const Rect& rect)
{
    // Stored before posting, so an observer that asks the request for its rectangle gets the new
    // one.
    visibleRect_ = rect;
    auto userInfo = Dictionary::withEntries({{"visibleRect"_s, Value::valueWithRect(rect)}});
    NotificationCenter::defaultCenter().postNotificationName(SRMapRequestVisibleRectSetNotificationName, this, userInfo.get());
}

// Half-open on both axes, so a point on the border between two adjoining rectangles belongs to
// just one. With x from 8 to 10, 8 is inside and 10 is not.
bool SRMapRequest::visibleRectContainsPoint(Point point) const
{
    return point.x >= visibleRect_.minX() && point.x < visibleRect_.maxX() && point.y >= visibleRect_.minY()
        && point.y < visibleRect_.maxY();
}

// Derived from the visible rectangle alone; a value given to setScale is kept apart as
// requestedScale and does not change this answer.
float SRMapRequest::scale() const { return static_cast<float>(visibleRect_.size.height); }

// Answers a copy made under the lock. The mutex is not recursive, so this must not be called by
// code that already holds mapResponseLock_.
Rect SRMapRequest::visibleMapSection() const
{
    std::lock_guard lock(mapResponseLock_);
    return visibleMapSection_;
}

void SRMapRequest::setVisibleMapSection(const Rect& section)
{
    std::lock_guard lock(mapResponseLock_);
    visibleMapSection_ = section;
}

// Keeps a copy, so later changes to a mutable string passed in do not reach the request; nil
// clears the name. The address and the request text are handled the same way.
void SRMapRequest::setMapName(const String* mapName) { mapName_ = mapName ? as<String>(mapName->copy()) : nullptr; }

void SRMapRequest::setIPAddress(const String* address) { ipaddress_ = address ? as<String>(address->copy()) : nullptr; }

void SRMapRequest::setPort(int32_t port) { port_ = port; }

// Keeps the dictionary itself, not a copy, unlike the string setters above.
void SRMapRequest::setUserInfo(Dictionary* userInfo) { userInfo_ = userInfo; }

void SRMapRequest::setArrivalPath(SRHintPath* path) { arrivalPath_ = path; }

void SRMapRequest::setDeparturePath(SRHintPath* path) { departurePath_ = path; }

void SRMapRequest::setLegendDics(Array* legendDics) { legendDics_ = legendDics; }

void SRMapRequest::setDisplayedPresentableObjects(Array* objects) { displayedPresentableObjects_ = objects; }

void SRMapRequest::setRequest(const String* request) { request_ = request ? as<String>(request->copy()) : nullptr; }

// The reference is taken under the lock, so the caller's response stays alive even if another
// thread replaces it right afterwards.
Ref<SRMapResponse> SRMapRequest::mapResponse() const
{
    std::lock_guard lock(mapResponseLock_);
    return mapResponse_;
}

void SRMapRequest::setMapResponse(Ref<SRMapResponse> response)
{
    std::lock_guard lock(mapResponseLock_);
    mapResponse_ = std::move(response);
}

void SRMapRequest::setRasterVisible(bool visible)
{
    if (rasterAvailable_)
        rasterVisible_ = visible;
}

// Answers true without a raster layer although the field starts out false. The archive and the
// layer lines read the field itself, not this answer.
bool SRMapRequest::rasterVisible() const { return rasterAvailable_ ? rasterVisible_ : true; }

void SRMapRequest::addPresentableObjects(const Array* objects) { addPresentableObjects(objects, true, nullptr); }

void SRMapRequest::addPresentableObjects(const Array* objects, bool drawMark, const String* bitmap)
{
    if (!objects)
        return;
    for (const Ref<Object>& element : *objects) {
        auto* presentable = asPresentableObject(element.get());
        if (!presentable) {
            SRLog("Warning: %@ does not conform to SRMapPresentableObjectProtocol", element);
            continue;
        }
        if (!presentable->x() || !presentable->y()) {
            SRLog("Ignoring %@", element);
            continue;
        }
        // Held in a local reference so that the raw pointer passed on stays valid during the call.
        // The object's own image wins; the bitmap argument is the fallback for objects without
        // one.
        Ref<String> ownBitmap = presentable->bitmap();
        addPresentableObject(element.get(), drawMark, ownBitmap ? ownBitmap.get() : bitmap);
    }
}

Ref<SRMapLocation> SRMapRequest::addPresentableObject(Object* object) { return addPresentableObject(object, true, nullptr); }

Ref<SRMapLocation> SRMapRequest::addPresentableObject(Object* object, bool drawMark, const String* bitmap)
{
    if (!object)
        return nullptr;
    // Compares by identity, so two distinct objects that are equal get a location each. For an
    // object already present, drawMark and bitmap have no effect.
    for (const Ref<Object>& element : *locations_) {
        auto* location = as<SRMapLocation>(element.get());
        if (location && location->presentableObject() == object) {
            SRLog("_locations already contains object %@ found %@", object, location);
            SRLog("we update its properties ...");
            location->populatePropertiesFromObject(object);
            return nullptr;
        }
    }
    Ref<SRMapLocation> location = SRMapLocation::locationWithPresentableObject(object);
    if (!location)
        return nullptr;
    location->setBitmap(bitmap);
    // The same location goes into both lists, so a later refresh of its properties shows in the
    // text mark too.
    if (drawMark)
        textMarks_->addObject(location.get());
    locations_->addObject(location.get());
    return location;
}

// The leading :: selects the free function on arrays; inside this class the plain name would find
// the inherited valueForKey.
Ref<Array> SRMapRequest::presentableObjects() const { return ::valueForKey(*locations_, *"presentableObject"_s, false, true); }

void SRMapRequest::removePresentableObject(Object* object)
{
    const auto& elements = locations_->elements();
    for (size_t index = 0; index < elements.size(); ++index) {
        auto* location = as<SRMapLocation>(elements[index].get());
        // Compares with isEqual, whereas addPresentableObject compares identity, so an equal
        // object is enough to remove a location. Locations without a presentable object are passed
        // over.
        if (location && location->presentableObject() && location->presentableObject()->isEqual(object)) {
            SRLog("%@ removeObjectAtIndex %d", this, static_cast<int>(index));
            locations_->removeObjectAtIndex(index);
            // Leaves at once, because the removal changes the very array whose elements and index
            // the loop is using.
            return;
        }
    }
}

void SRMapRequest::removePresentableObjects(const Array* objects)
{
    if (!objects)
        return;
    for (const Ref<Object>& object : *objects)
        removePresentableObject(object.get());
}

// Empties the whole list, including locations added by point or through addLocations. Text marks
// made for the same objects stay.
void SRMapRequest::removeAllPresentableObjects() { locations_->removeAllObjects(); }

// Adds without looking for duplicates: calling it twice with one point gives two locations.
Ref<SRMapLocation> SRMapRequest::addLocationAtLocation(Point point)
{
    Ref<SRMapLocation> location = SRMapLocation::locationWithPoint(point);
    if (location)
        locations_->addObject(location.get());
    return location;
}

void SRMapRequest::addLocations(const Array* locations)
{
    if (locations)
        locations_->addObjectsFromArray(*locations);
}

void SRMapRequest::removeLocation(SRMapLocation* location)
{
    SRLog("%@ removeLocation %@", this, location);
    locations_->removeObject(location);
}

// A text mark is a location with a text, kept in textMarks_ alone, so it does not turn up in
// locations or presentableObjects. A nil text or an invalid point is silently ignored.
void SRMapRequest::addTextMark(const String* text, Point point)
{
    if (!text || !SRMapNode::isValidLocation(point))
        return;
    if (Ref<SRMapLocation> mark = SRMapLocation::locationWithPoint(point, text))
        textMarks_->addObject(mark.get());
}

void SRMapRequest::addTextMarks(const Array* textMarks)
{
    if (textMarks)
        textMarks_->addObjectsFromArray(*textMarks);
}

void SRMapRequest::addHintPathForNodes(const Array* nodes)
{
    // The cast serves the parameter type of pathWithArray; this method itself leaves the nodes
    // unchanged. The path is given no colour.
    if (nodes && nodes->count() > 0)
        hintPaths_->addObject(SRHintPath::pathWithArray(Ref<Array>(const_cast<Array*>(nodes)), nullptr).get());
}

Ref<SRHintPath> SRMapRequest::addHintPathForNodeArray(const Array* elements)
{
    return addHintPathForNodeArray(elements, Color::purpleColor().get());
}

Ref<SRHintPath> SRMapRequest::addHintPathForNodeArray(const Array* elements, Color* color)
{
    if (!elements)
        return nullptr;
    auto locations = MutableArray::array();
    for (const Ref<Object>& element : *elements) {
        if (!element)
            continue;
        Ref<Object> x = coordinateOf(element.get(), "x");
        Ref<Object> y = coordinateOf(element.get(), "y");
        auto longitude = floatValueOf(x.get());
        auto latitude = floatValueOf(y.get());
        // An element without a usable coordinate is left out and the path joins its neighbours: if
        // the second of three has no y, the path runs from the first straight to the third.
        if (!longitude || !latitude)
            continue;
        if (Ref<SRMapLocation> location = SRMapLocation::locationWithPoint(Point {*longitude, *latitude}))
            locations->addObject(location.get());
    }
    if (locations->count() == 0)
        return nullptr;
    Ref<SRHintPath> path = SRHintPath::pathWithArray(locations, color);
    hintPaths_->addObject(path.get());
    return path;
}

void SRMapRequest::addHintPathForPixelArray(const Array* pixelPoints) { addHintPathForPixelArray(pixelPoints, nullptr); }

// The pixels are converted with the current map section and image size, so both must belong to the
// picture the pixels were taken from.
void SRMapRequest::addHintPathForPixelArray(const Array* pixelPoints, Color* color)
{
    if (!pixelPoints)
        return;
    auto locations = MutableArray::array();
    for (const Ref<Object>& element : *pixelPoints) {
        auto* text = as<String>(element.get());
        Ref<SRMapLocation> location = text ? SRMapLocation::locationWithPoint(gpsFromPixel(pointFromText(*text))) : nullptr;
        // One unusable element gives up the whole path, unlike addHintPathForNodeArray, which
        // skips it. Nothing has been added to hintPaths_ by then.
        if (!location)
            return;
        locations->addObject(location.get());
    }
    if (locations->count() > 0)
        hintPaths_->addObject(SRHintPath::pathWithArray(locations, color).get());
}

void SRMapRequest::addRouteResponse(SRRouteResponse* response)
{
    if (!response || response->nodes()->count() == 0)
        return;
    // Red and blue at 127/255, about 0.5, with an opacity of 0.4, so the map shows through the
    // route. The decimal point matters: the integer division 127 / 255 would give 0.
    Ref<Color> routeColor = Color::colorWithCalibratedRed(127.0 / 255, 0, 127.0 / 255, 0.4);
    hintPaths_->addObject(SRHintPath::pathWithArray(response->nodes(), routeColor.get()).get());
}

void SRMapRequest::addHintPaths(const Array* hintPaths)
{
    if (hintPaths)
        hintPaths_->addObjectsFromArray(*hintPaths);
}

// Arrival and departure path are references of their own besides the list, so they are dropped as
// well when they are this very path.
void SRMapRequest::removeHintPath(SRHintPath* path)
{
    hintPaths_->removeObject(path);
    if (arrivalPath_ == path)
        arrivalPath_ = nullptr;
    if (departurePath_ == path)
        departurePath_ = nullptr;
}

void SRMapRequest::removeAllHintPaths()
{
    hintPaths_->removeAllObjects();
    arrivalPath_ = nullptr;
    departurePath_ = nullptr;
}

// Empties the lists directly instead of calling the virtual removeAllHintPaths, so an override of
// that does not run here. The visible rectangle keeps its value until it is fitted again; layers,
// image size and response stay.
void SRMapRequest::clear()
{
    SRLog("%@ clear", this);
    textMarks_->removeAllObjects();
    locations_->removeAllObjects();
    hintPaths_->removeAllObjects();
    arrivalPath_ = nullptr;
    departurePath_ = nullptr;
    visibleRectManuallySet_ = false;
}

Ref<String> SRMapRequest::templateName() const { return "MapRequest"_s; }

void SRMapRequest::updateRequestVector()
{
    // A subclass that does not override this keeps its own server settings, since these defaults
    // apply to exactly this class.
    if (!isMemberOf(SRMapRequest::staticClass()))
        return;
    auto& defaults = UserDefaults::standardUserDefaults();
    setMapName(defaults.stringForKey(*"SRMapRequest_MAPNAME"_s).get());
    setPort(defaults.integerForKey(*"SRMapRequest_PORT"_s));
    setIPAddress(defaults.stringForKey(*"SRMapRequest_IPADDRESS"_s).get());
}

// The point plays no part here; a subclass can override this to choose a server by location.
void SRMapRequest::updateRequestVectorForLocation(Point) { updateRequestVector(); }

Ref<Object> SRMapRequest::ownValueForKey(const String& key)
{
    // Formats an edge as Mercator text for coordinate format 1 and as decimal degrees for any
    // other format, after narrowing it to single precision. The number is not converted between
    // the two systems, so the rectangle must already be in the units of the format.
    auto edgeText = [this](double edge) {
        auto number = Number::numberWithFloat(static_cast<float>(edge));
        return coordinateFormat_ == 1 ? mercatorStringFromMercator(*number) : geoDecimalStringFromGPS(*number);
    };
    if (key.isEqualToASCII("coordinateFormat")) {
        if (coordinateFormat_ == 0)
            return "GeoDecimal"_s;
        return coordinateFormat_ == 1 ? "Mercator"_s : nullptr;
    }
    if (key.isEqualToASCII("mapName"))
        return mapName_;
    if (key.isEqualToASCII("visibleRectLeft"))
        return edgeText(visibleRect_.minX());
    // Y grows northwards, so the top edge is the largest y and the bottom edge the smallest, the
    // reverse of pixel rows.
    if (key.isEqualToASCII("visibleRectTop"))
        return edgeText(visibleRect_.maxY());
    if (key.isEqualToASCII("visibleRectRight"))
        return edgeText(visibleRect_.maxX());
    if (key.isEqualToASCII("visibleRectBottom"))
        return edgeText(visibleRect_.minY());
    if (key.isEqualToASCII("imageSizeX"))
        return String::format("%d", static_cast<int>(imageSize_.width));
    if (key.isEqualToASCII("imageSizeY"))
        return String::format("%d", static_cast<int>(imageSize_.height));
    // Follows the same switch as textMarks below, so the announced number and the list agree: 0
    // and an empty list when marks are off.
    if (key.isEqualToASCII("numberOfMarks"))
        return Number::numberWithUnsignedLongLong(drawTextMarks_ ? textMarks_->count() : 0);
    if (key.isEqualToASCII("textMarks"))
        return drawTextMarks_ ? Ref<Array>(textMarks_) : Array::array();
    if (key.isEqualToASCII("locations"))
        return locations_;
    if (key.isEqualToASCII("hintPaths"))
        return hintPaths_;
    // A rectangle set by hand must be shown as it is, so centring is asked for just when the
    // rectangle was not set by hand.
    if (key.isEqualToASCII("centerImage"))
        return visibleRectManuallySet_ ? "false"_s : "true"_s;
    if (!key.isEqualToASCII("suppressLayersLine"))
        return nullptr;
    auto lines = MutableString::string();
    // With the raster layer shown, these four layers are hidden whatever their own switches say,
    // and the other layers get no line.
    if (rasterVisible_) {
        for (const char* name : {"Town", "Street", "Rail", "Water"})
            lines->appendString(*hiddenLayerLine(name));
        return lines;
    }
    // Just hidden layers get a line, in table order. With Town and Rail off and an available
    // raster layer switched off, the lines are Town, Rail and Rasterlayer; without an available
    // raster layer the last one is left out.
    for (const MapLayerNames& names : mapLayerNames) {
        if (!layerVisible(names.layer))
            lines->appendString(*hiddenLayerLine(names.lineName));
    }
    if (rasterAvailable_)
        lines->appendString(*hiddenLayerLine("Rasterlayer"));
    return lines;
}

void SRMapRequest::encodeWithArchiver(SRArchiver& archiver) const
{
    auto dictionary = MutableDictionary::dictionary();
    dictionary->setObjectForKey(textMarks_.get(), "textMarks");
    dictionary->setObjectForKey(locations_.get(), "locations");
    dictionary->setObjectForKey(hintPaths_.get(), "hintPaths");
    dictionary->setObjectForKey(textFromSize(imageSize_).get(), "imageSize");
    auto flag = [&](const char* key, bool value) { archiver.encodeBOOL(value, String::withUTF8(key).get(), dictionary.get()); };
    flag("drawTextMarks", drawTextMarks_);
    for (const MapLayerNames& names : mapLayerNames)
        flag(names.key, layerVisible(names.layer));
    flag("rasterVisible", rasterVisible_);
    flag("visibleRectManuallySet", visibleRectManuallySet_);
    // The map section is archived, not the visible rectangle; reading the archive sets both from
    // this one text.
    dictionary->setObjectForKey(textFromRect(visibleMapSection()).get(), "visibleMapSection");
    archiver.encodeObject(dictionary);
}

void SRMapRequest::initWithArchiver(SRUnarchiver& unarchiver)
{
    auto dictionary = as<Dictionary>(unarchiver.decodeObject());
    if (!dictionary)
        return;
    // These calls append, so reading into a request that already has content adds to it instead of
    // replacing it.
    addTextMarks(as<Array>(dictionary->objectForKey("textMarks")));
    addLocations(as<Array>(dictionary->objectForKey("locations")));
    addHintPaths(as<Array>(dictionary->objectForKey("hintPaths")));
    if (auto* size = as<String>(dictionary->objectForKey("imageSize")))
        setImageSize(sizeFromText(*size));
    // A missing entry or one that is not a number counts as 0, so a layer without an entry in the
    // archive ends up hidden, although a new request starts with all layers visible.
    auto intOf = [&](const char* key) {
        auto* number = as<Number>(dictionary->objectForKey(key));
        return number ? number->intValue() : 0;
    };
    drawTextMarks_ = intOf("drawTextMarks") != 0;
    for (const MapLayerNames& names : mapLayerNames)
        setLayerVisible(names.layer, intOf(names.key) > 0);
    rasterVisible_ = intOf("rasterVisible") > 0;
    if (auto* section = as<String>(dictionary->objectForKey("visibleMapSection"))) {
        Rect rect = rectFromText(*section);
        // Also posts the visible-rectangle notification. Without a section in the archive both
        // rectangles stay as they were and nothing is posted.
        setVisibleRect(rect);
        setVisibleMapSection(rect);
    }
    // Has to come after setVisibleRect, which sets the mark to true; restored earlier, an archived
    // false would be lost and the rectangle would not be fitted again.
    visibleRectManuallySet_ = intOf("visibleRectManuallySet") > 0;
}
