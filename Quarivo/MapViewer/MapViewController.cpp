/*
 * Runs a map window by checking requests and passing them on as notifications, without calling the
 * map controller inside the window directly. Every request goes through post, which names the
 * window as the sender. Objects to be shown are first filtered by position and joined with the
 * legend kept from setLegendDics. One shared instance is made on demand, but further windows can
 * be made independently of it.
 */
#include "Quarivo/MapViewer/MapViewController.h"

#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Maps/SRMapPresentableObjectProtocol.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/LayoutViews/GSBoxView.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/MapViewer/SRMapViewGenericClientProtocol.h"

#include <mutex>

DEFINE_NOTIFICATION_NAME(MapViewControllerDisplayObjectsNotificationName);
DEFINE_NOTIFICATION_NAME(MapViewControllerSaveChangesNotificationName);
DEFINE_NOTIFICATION_NAME(MapViewControllerConfigureAccessoryClassNotificationName);
DEFINE_NOTIFICATION_NAME(MapViewControllerResetNotificationName);

DEFINE_CLASS(MapViewController, Object,
    c.adopts<WindowDelegate>();
    c.method("save:", &MapViewController::save);
    c.method("displayMap", &MapViewController::displayMap);
    c.method("reset", &MapViewController::reset);
    c.keySetter("setTabView:", &MapViewController::setTabView););

namespace {

// "Nothing to show on the map: none of the objects has a valid position."
constexpr int mapWindowNothingToShowMessage = 62;

// Returns a reference to the pointer, so that sharedController can set it and the destructor can
// clear it.
MapViewController*& sharedMapWindow()
{
    static MapViewController* shared = nullptr;
    return shared;
}

// The map kit plug-in lies outside the system: nothing depends on it.
void loadMapKitPlugIn()
{
    static std::once_flag loaded;
    // A failed load is not tried again: call_once counts a normal return as done, whether or not
    // the bundle was found.
    std::call_once(loaded, [] {
        Ref<String> path = bundleDirectory()->stringByAppendingPathComponent(*"Trovalis.bundle"_s);
        Ref<Bundle> bundle = Bundle::bundleWithPath(*path);
        if (bundle && bundle->load())
            SRLog("%@ loaded!", path.get());
        else
            SRLog("Trovalis.bundle could not be loaded!");
    });
}

// An object without an x or a y is refused before the location test, so the two values are read
// only when both exist.
bool liesAtValidPosition(Object* object)
{
    SRMapPresentableObjectProtocol* presentable = asPresentableObject(object);
    if (!presentable)
        return false;
    const std::optional<double> x = doubleValueOf(presentable->x().get());
    const std::optional<double> y = doubleValueOf(presentable->y().get());
    return x && y && SRMapNode::isValidLocation(Point {*x, *y});
}

} // namespace

MapViewController& MapViewController::sharedController()
{
    MapViewController*& shared = sharedMapWindow();
    if (!shared) {
        // Kept for the life of the process: every business form may show through it.
        shared = make<MapViewController>().leak();
        shared->setTitle("Map Viewer"_s.get());
    }
    return *shared;
}

// Never makes a window: null until sharedController has run.
MapViewController* MapViewController::existingSharedController() { return sharedMapWindow(); }

MapViewController::MapViewController()
{
    loadMapKitPlugIn();
    markupCarrier_ = loadSmibNamed(*"MapView"_s, this);
    mainWin_ = markupCarrier_ ? as<Window>(markupCarrier_->rootWindow()) : nullptr;
    Window* window = mainWin_.get();
    // The object remains usable without a window, because the later methods test mainWin_ and then
    // do nothing to it.
    if (!window) {
        SRLog("The form MapView could not be loaded: the map window shows no map");
        return;
    }
    FBApplication::positionNewWindow(window);
    window->setDelegate(this);
    if (auto* content = as<GSBoxView>(window->contentView()))
        content->setHasWindowMargin(false);
}

MapViewController::~MapViewController()
{
    // A window made separately must not clear the pointer to the shared one.
    if (sharedMapWindow() == this)
        sharedMapWindow() = nullptr;
    // The window may outlive this object, so it must not keep it as delegate; a delegate set by
    // someone else in the meantime stays.
    if (Window* window = mainWin_.get(); window && window->delegate() == this)
        window->setDelegate(nullptr);
}

void MapViewController::setTitle(const String* title)
{
    if (Window* window = mainWin_.get(); window && title)
        window->setTitle(*title);
}

// An object that does not adopt the protocol is treated like null: the former client is dropped
// all the same, and the map is reset in each case.
void MapViewController::setGenericMapViewClient(Object* client)
{
    if (client && !dynamic_cast<SRMapViewGenericClientProtocol*>(client)) {
        SRLog("%@ is no client of the map window", client->description().get());
        client = nullptr;
    }
    genericMapViewClient_ = client;
    reset();
}

// A module that leaves late cannot remove a client set after its own. Unlike
// setGenericMapViewClient, this does not reset the map.
void MapViewController::deregisterGenericMapViewClient(Object* client)
{
    if (client && genericMapViewClient_.get() == client)
        genericMapViewClient_ = nullptr;
}

void MapViewController::setLegendDics(Array* legendDics) { legendDics_ = legendDics; }

// Having the window as sender lets observers tell several map windows apart. Without a window
// nothing is posted.
void MapViewController::post(const Key& name, Dictionary* userInfo)
{
    if (Window* window = mainWin_.get())
        NotificationCenter::defaultCenter().postNotificationName(name, window, userInfo);
}

void MapViewController::setAccessoryControllerClass(const String& className, Dictionary* userInfo)
{
    auto info = MutableDictionary::dictionary();
    // The cast only fits the dictionary's parameter; the string is not changed here.
    info->setObjectForKey(const_cast<String*>(&className), "className");
    if (userInfo)
        info->setObjectForKey(userInfo, "userInfo");
    post(MapViewControllerConfigureAccessoryClassNotificationName, info.get());
}

// Unsuitable objects are dropped silently as long as one remains: of three objects, one of them
// without a position, two are shown and no message appears. A null array is handled like an empty
// one.
void MapViewController::displayMapForPresentableObjects(const Array* objects)
{
    Array::Elements shown;
    if (objects)
        for (const Ref<Object>& each : *objects)
            if (liesAtValidPosition(each.get()))
                shown.push_back(each);
    if (shown.empty()) {
        Application::beep();
        SRErrorManager::errorCode(mapWindowNothingToShowMessage, *"Quarivo"_s);
        return;
    }
    auto info = MutableDictionary::dictionary();
    info->setObjectForKey(Array::withElements(std::move(shown)).get(), "objects");
    // The legend is kept between calls and goes with each later display of objects, so it must be
    // set before the display it belongs to and replaced when it no longer fits.
    if (legendDics_)
        info->setObjectForKey(legendDics_.get(), "legendDics");
    post(MapViewControllerDisplayObjectsNotificationName, info.get());
}

// Posts no user info, so neither the position check nor the kept legend plays a part here.
void MapViewController::displayMap() { post(MapViewControllerDisplayObjectsNotificationName); }

// Observers run within the post, so an exception thrown while saving arrives here and is reported
// instead of reaching the sender of the action.
void MapViewController::save(Object*)
{
    try {
        post(MapViewControllerSaveChangesNotificationName);
    } catch (const Exception& exception) {
        SRErrorManager::reportException(exception);
    }
}

void MapViewController::reset() { post(MapViewControllerResetNotificationName); }

void MapViewController::shutdown()
{
    // The progress panel holds no target of ours: the map controller hears its Cancel by
    // notification while its run is under way, and goes with the carrier.
    if (Window* window = mainWin_.get())
        window->close();
    // Released after closing, since the carrier holds the form. Once the window is gone, mainWin_
    // reads null and further requests do nothing.
    markupCarrier_ = nullptr;
}
