#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Windows/WindowDelegate.h"

class Array;
class Dictionary;
class GSMarkupCarrier;
class String;
class Window;

// Posted with the map window as object; the window's map controller (StandardMapViewController)
// acts on them.
// User info "objects" and "legendDics", either may be missing.
DECLARE_NOTIFICATION_NAME(MapViewControllerDisplayObjectsNotificationName);
DECLARE_NOTIFICATION_NAME(MapViewControllerSaveChangesNotificationName);
// User info "className" and, when given, "userInfo".
DECLARE_NOTIFICATION_NAME(MapViewControllerConfigureAccessoryClassNotificationName);
DECLARE_NOTIFICATION_NAME(MapViewControllerResetNotificationName);

// The map window of the business modules, of the form "MapView": one shared window ("Map
// Viewer"), or one a client makes per object. It keeps the client and the legend, checks what is
// to be shown, and tells the map controller inside the window by notifications on the window. A
// business module may put an accessory panel (a MapViewAccessoryController, by class name) beside
// the map. The first window made loads the map kit plug-in "Trovalis.bundle" from the bundles
// folder when it is there. The client is held weakly. Main thread only.
class MapViewController : public Object, public WindowDelegate {
    OBJECT_CLASS(MapViewController)
public:
    // Made on first use, titled "Map Viewer"; kept for the life of the process.
    static MapViewController& sharedController();
    static MapViewController* existingSharedController();

    MapViewController();
    ~MapViewController() override;

    Window* mainWin() const { return mainWin_.get(); }
    // No text, no change.
    void setTitle(const String* title);
    // The client must adopt SRMapViewGenericClientProtocol; setting one resets the map.
    void setGenericMapViewClient(Object* client);
    // Clears the client only when it is the one given.
    void deregisterGenericMapViewClient(Object* client);
    Object* genericMapViewClient() const { return genericMapViewClient_.get(); }
    void setLegendDics(Array* legendDics);
    // The accessory panel of that class (a subclass of MapViewAccessoryController; any other name
    // is ignored) with the user info, or none.
    void setAccessoryControllerClass(const String& className, Dictionary* userInfo);

    // The objects that are map-presentable and lie at a valid position (longitude strictly
    // between -180 and 180, latitude between -80 and 80) are shown; none of them: a beep and
    // message 62, the map unchanged.
    void displayMapForPresentableObjects(const Array* objects);
    // The map controller runs its request, or hands nothing to its panel.
    void displayMap();
    // Saves the shown records' context; a failure is reported, the window stays.
    void save(Object* sender);
    void reset();
    void shutdown();

    // Outlet of the form, used by no code here.
    void setTabView(TabView* tabView) { tabView_ = tabView; }
    TabView* tabView() const { return tabView_.get(); }

private:
    void post(const Key& name, Dictionary* userInfo = nullptr);

    WeakRef<Window> mainWin_;
    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<TabView> tabView_;
    WeakRef<Object> genericMapViewClient_;
    Ref<Array> legendDics_;
};
