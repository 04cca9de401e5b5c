#pragma once

// A map window of the shared viewer's kind carrying the locality accessory for one locality, as
// the locality viewer's Map makes it: its map's controller, the accessory's Relocate switch, and
// double clicks on its map. The window is shut down with the object.

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Gui/Controls/Button.h"
#include "Quarivo/MapViewer/FBMapView.h"
#include "Quarivo/MapViewer/MapViewController.h"
#include "Quarivo/MapViewer/StandardMapViewController.h"
#include "Tessarine/tests/ControllerTestSupport.h"

struct ContactsLocalityMapWindow {
    explicit ContactsLocalityMapWindow(OVObject& locality) : controller(make<MapViewController>())
    {
        Window* window = controller->mainWin();
        if (!window)
            return;
        controller->setAccessoryControllerClass(*String::withUTF8("Contacts_MapViewLocalityMapAccessoryController"),
            Dictionary::withEntries({{String::withUTF8("locality"), Ref<Object>(&locality)}}).get());
        for (FBMapView* view : viewsIn<FBMapView>(*window))
            map = as<StandardMapViewController>(view->dropHandler());
        relocate = buttonIn(*window, "Relocate");
    }
    ~ContactsLocalityMapWindow() { controller->shutdown(); }
    ContactsLocalityMapWindow(const ContactsLocalityMapWindow&) = delete;
    ContactsLocalityMapWindow& operator=(const ContactsLocalityMapWindow&) = delete;

    // A double click on the map at the pixel, as the map view reports it.
    void doubleClickAt(Point pixel) const
    {
        NotificationCenter::defaultCenter().postNotificationName(MapViewMouseDoubleClickedNotificationName, map->mapView(),
            Dictionary::withEntries({{String::withUTF8("mouseDownLoc"), textFromPoint(pixel)}}).get());
        endOfEvent();
    }

    Ref<MapViewController> controller;
    StandardMapViewController* map = nullptr;
    Button* relocate = nullptr;
};
