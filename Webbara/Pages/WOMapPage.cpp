// The map page's state and actions: its request, the visible section, the map server and the route.

#include "Webbara/Pages/WOMapPage.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Routing/SRRouteRequest.h"
#include "Baserik/Routing/SRRouteResponse.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/WorkerThread.h"
#include "Platform/Core/Values/String.h"
#include "Webbara/HTML/WebbaraText.h"

#include <atomic>
#include <cmath>

// These names are how the actions can be called dynamically, so they have to match what the forms
// use. adjustMapRequestClassToMapServer needs a number and is therefore reached through
// mapServerSelected, which reads it from the post.
DEFINE_CLASS(WOMapPage, WOPage,
    c.method("zoomIn", &WOMapPage::zoomIn);
    c.method("zoomOut", &WOMapPage::zoomOut);
    c.method("moveUp", &WOMapPage::moveUp);
    c.method("moveDown", &WOMapPage::moveDown);
    c.method("moveLeft", &WOMapPage::moveLeft);
    c.method("moveRight", &WOMapPage::moveRight);
    c.method("mapServerSelected", &WOMapPage::mapServerSelected);
    c.method("showMe", &WOMapPage::showMe);
    c.method("generatePDF", &WOMapPage::generatePDF);
    c.method("calculateRoute", &WOMapPage::calculateRoute);
    c.method("clearRoute", &WOMapPage::clearRoute););

namespace {

// Seconds. Atomic, so the limit can be set on one thread while another reads it.
std::atomic<double> mapRequestTimeLimit {20};

} // namespace

// The thread the map pages' requests run on, kept for the next request: the map engine's drawing
// builds caches per thread.
WorkerThread& WOMapPage::pageRequestWorker()
{
    // Built on the first call and shared by all map pages, so successive requests find the caches
    // the earlier ones left on this thread.
    static WorkerThread worker;
    return worker;
}

namespace {

// The fraction by which zooming and panning change the section.
constexpr double mapStep = 1.25;

} // namespace

WOMapPage::WOMapPage() = default;
WOMapPage::~WOMapPage() = default;

double WOMapPage::requestTimeLimit() { return mapRequestTimeLimit.load(); }
// The comparison is false for zero, negative numbers and NaN alike, so each of them restores the
// 20 seconds.
void WOMapPage::setRequestTimeLimit(double seconds) { mapRequestTimeLimit = seconds > 0 ? seconds : 20; }

bool WOMapPage::initWithEditingContext(OVEditingContext* editingContext, const String* pageTemplate, const String* formAction, bool templateIsPath)
{
    if (!WOPage::initWithEditingContext(editingContext, pageTemplate, formAction, templateIsPath))
        return false;
    // The one identifier has two uses: as the value of "mapView" it tells the image element what
    // to ask for, and computeMap registers the picture under it. Both must stay the same string.
    uniqueIdent_ = ProcessInfo::processInfo().globallyUniqueString();
    registerValueForKey(uniqueIdent_.get(), webText("mapView").get());
    setBodyTags(webText(" onload=\"get_location()\"").get());
    return true;
}

// A session's template has lost its "<bodyTags>": the page's go into the body element itself.
void WOMapPage::insertingValuesForCustomPlaceHolderIntoString(std::u16string& page, const Dictionary*)
{
    static const std::u16string body = u"<body";
    const size_t found = page.find(body);
    // Tags already present anywhere in the page stop the insertion, so a page that passes through
    // here twice gets them once.
    if (!bodyTags_ || found == std::u16string::npos || page.find(bodyTags_->characters()) != std::u16string::npos)
        return;
    // The character behind the match tells a real body element from a longer name that starts
    // alike, such as "<bodyTags>". The tags begin with a space of their own: "<body>" becomes
    // "<body onload="get_location()">".
    const size_t after = found + body.size();
    if (after < page.size() && (page[after] == u'>' || page[after] == u' '))
        page.insert(after, bodyTags_->characters());
}

Ref<String> WOMapPage::webbaraForm(const char* name)
{
    // The forms are resources of the web front end's own bundle.
    projectResourcesBundle(*webText("Webbara"));
    return webText(name);
}

Ref<String> WOMapPage::resourceName() const { return webbaraForm("MapPage.smib"); }
Ref<String> WOMapPage::menuTitle() const { return webbaraText("Map"); }

void WOMapPage::setMapRequest(SRMapRequest* request)
{
    // Picture and position belong to the old request and go with it. The route answer stays:
    // drawRouteIntoRequest puts its line into the new request if it is missing there.
    mapRequest_ = request;
    mapResponse_ = nullptr;
    currentLocation_ = nullptr;
}

void WOMapPage::changeVisibleSection(double dx, double dy, double dw, double dh)
{
    if (!mapRequest_)
        return;
    const Rect section = mapRequest_->visibleMapSection();
    // Rounds an offset to float precision and widens it again; the section itself stays in double
    // precision.
    auto single = [](double value) { return static_cast<double>(static_cast<float>(value)); };
    mapRequest_->setVisibleRect(makeRect(section.origin.x + single(dx), section.origin.y + single(dy), section.size.width + single(dw),
        section.size.height + single(dh)));
    // Without a response the next processSessionInfo computes the picture again, so several
    // changes before it cost one computation.
    mapResponse_ = nullptr;
}

void WOMapPage::zoomIn()
{
    const Rect section = mapRequest_ ? mapRequest_->visibleMapSection() : Rect {};
    // The origin moves in by d and the size shrinks by twice that, which keeps the centre. For a
    // width of 100, d is 12.5: the origin moves by 12.5 and the width becomes 75.
    const double d = (mapStep * section.size.width - section.size.width) * 0.5;
    const double e = (mapStep * section.size.height - section.size.height) * 0.5;
    changeVisibleSection(d, e, -2 * d, -2 * e);
}

void WOMapPage::zoomOut()
{
    const Rect section = mapRequest_ ? mapRequest_->visibleMapSection() : Rect {};
    // Here d is negative, so the origin moves out and the size grows around the same centre. For a
    // width of 100, d is (80 - 100) * 4 * 0.5 = -40, and the width becomes 180. A step out is thus
    // larger than a step in and does not undo it.
    const double d = (section.size.width / mapStep - section.size.width) * 4 * 0.5;
    const double e = (section.size.height / mapStep - section.size.height) * 4 * 0.5;
    changeVisibleSection(d, e, -2 * d, -2 * e);
}

void WOMapPage::moveUp()
{
    const Rect section = mapRequest_ ? mapRequest_->visibleMapSection() : Rect {};
    // Shifts by an eighth of the visible height, 12.5 for a height of 100, and leaves the size
    // alone. Up is the direction of growing y.
    changeVisibleSection(0, (mapStep * section.size.height - section.size.height) * 0.5, 0, 0);
}

void WOMapPage::moveDown()
{
    const Rect section = mapRequest_ ? mapRequest_->visibleMapSection() : Rect {};
    changeVisibleSection(0, -(mapStep * section.size.height - section.size.height) * 0.5, 0, 0);
}

void WOMapPage::moveLeft()
{
    const Rect section = mapRequest_ ? mapRequest_->visibleMapSection() : Rect {};
    // The same eighth, taken of the width; left is the direction of falling x.
    changeVisibleSection(-(mapStep * section.size.width - section.size.width) * 0.5, 0, 0, 0);
}

void WOMapPage::moveRight()
{
    const Rect section = mapRequest_ ? mapRequest_->visibleMapSection() : Rect {};
    changeVisibleSection((mapStep * section.size.width - section.size.width) * 0.5, 0, 0, 0);
}

void WOMapPage::mapServerSelected()
{
    // The form posts the choice under the identifier the markup gave the outlet, not under the
    // outlet's name. With no identifier, no session info or no posted value the request stays as
    // it is.
    auto ident = identForOutlet(*webText("selPopUp"));
    auto* posted = ident && sessionInfo_ ? sessionInfo_->objectForKey(*ident) : nullptr;
    if (posted)
        adjustMapRequestClassToMapServer(descriptionOf(posted)->intValue());
}

void WOMapPage::adjustMapRequestClassToMapServer(int32_t kind)
{
    // A forced map server outranks the visitor's choice.
    if (SRMapRequest::hasForcedMapServer() || !mapRequest_)
        return;
    const Class* requestClass = SRMapRequest::classForMapServer(kind);
    // The current request also stays when the server has no class, when it already is of that
    // class, or when the class cannot create instances.
    if (!requestClass || &mapRequest_->objectClass() == requestClass || !requestClass->hasFactory())
        return;
    auto request = as<SRMapRequest>(requestClass->createInstance());
    if (!request)
        return;
    request->addTextMarks(mapRequest_->textMarks().get());
    request->addLocations(mapRequest_->locations().get());
    // The route's line travels among the hint paths; drawRouteIntoRequest looks for routePath_
    // there by identity before adding it.
    request->addHintPaths(mapRequest_->hintPaths().get());
    request->setImageSize(mapRequest_->imageSize());
    request->setVisibleMapSection(mapRequest_->visibleMapSection());
    request->setVisibleRect(mapRequest_->visibleRect());
    // The new request holds the same locations: the visitor's position among them stays the one
    // the next post moves or takes away.
    Ref<SRMapLocation> position = currentLocation_;
    // setMapRequest clears currentLocation_, which is why the position is saved before this call
    // and put back after it.
    setMapRequest(request.get());
    currentLocation_ = position;
}

// A route the map draws leaves it: its line goes from the request and the map is drawn anew.
void WOMapPage::clearRoute()
{
    // Request and answer go in any case; only a line that was really drawn makes a new picture
    // necessary.
    routeRequest_ = nullptr;
    routeResponse_ = nullptr;
    if (!routePath_)
        return;
    if (mapRequest_)
        mapRequest_->removeHintPath(routePath_.get());
    routePath_ = nullptr;
    mapResponse_ = nullptr;
}

void WOMapPage::calculateRoute()
{
    // The old route goes first, so each early return below leaves the page with no route rather
    // than an outdated one.
    clearRoute();
    // The visitor's position counts as well, since takePosition adds it to the same list: one
    // given location plus the position makes a route.
    if (!mapRequest_ || mapRequest_->locations()->count() != 2)
        return;
    auto route = SRRouteRequest::create();
    if (!route)
        return;
    route->setGenerateNodes(true);
    for (const auto& element : mapRequest_->locations()->elements())
        route->addNodeForPoint(static_cast<SRMapLocation*>(element.get())->point());
    routeRequest_ = route;
    // The thread owns what it uses: a request that outlives the limit finishes alone.
    auto answer = std::make_shared<Ref<SRRouteResponse>>();
    // The lambda holds its own references and not the page. After a timeout the thread may still
    // write *answer, so that is read only when the call was in time.
    const bool inTime = pageRequestWorker().runWithinTimeLimit([route, answer] { *answer = route->executeRequest(); }, requestTimeLimit());
    if (!inTime) {
        SRLog("The route request took longer than %g seconds", requestTimeLimit());
        routeRequest_ = nullptr;
        return;
    }
    // A failed answer leaves routeResponse_ empty, and processSessionInfo tries again on its next
    // pass while the route switch is on.
    if (*answer && (*answer)->requestSucceeded()) {
        routeResponse_ = *answer;
        // The picture so far lacks the route, so it has to be drawn again.
        mapResponse_ = nullptr;
    }
}
