#pragma once

#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/MapViewer/FBMapView.h"
#include "Quarivo/MapViewer/MapViewControllerProtocol.h"
#include "Quarivo/MapViewer/SRMapViewRequestCore.h"

#include <vector>

class Box;
class Button;
class MapViewAccessoryController;
class OVEditingContext;
class PopUpButton;
class TextField;
class View;
class Window;

// Posted by modules outside the system with the map window as object: user info "gpsRect" → the
// rectangle on earth the map is to show.
DECLARE_NOTIFICATION_NAME(MapViewControllerVisibleRectChangedNotificationName);
// Posted with the map window as object when the request's rectangle was set: user info
// "visibleRect" → the rectangle.
DECLARE_NOTIFICATION_NAME(StandardMapVisibleRectSetNotificationName);

// The map controller inside a map window of the form "MapView" (MapViewController): made by the
// form, started by awakeFromSleep, it hears the window controller only by notifications with the
// window as object. It runs its map through the request core the shared map viewer uses, leaner:
// runs whose rectangle stays undetermined are skipped, no hint path list, tracks or overlay ways;
// showing objects keeps the request and replaces its objects. An accessory panel, made by class
// name, fills the accessory box beside the map and decides what is shown. Main thread only.
class StandardMapViewController : public Object,
                                  public GSMarkupMadeObject,
                                  public MapViewControllerProtocol,
                                  public FBMapViewDropHandlerProtocol,
                                  public SRMapViewRequestCoreOwner {
    OBJECT_CLASS(StandardMapViewController)
public:
    StandardMapViewController();
    ~StandardMapViewController() override;

    void awakeFromSleep() override;
    void shutdown() override;

    // MapViewControllerProtocol.
    void displayMapForPresentableObjects(const Array* objects) override;
    Ref<Array> presentableObjects() override;
    void setDisplayedPresentableObjects(Array* objects) override;
    void setDrawLegend(bool drawLegend) override;
    void run() override { core_.run(); }
    FBMapView* mapView() override { return mapView_.get(); }
    Point gpsFromPixel(Point pixel) override;
    void clear() override;
    void removeAllHintPaths() override;
    void addArrivalPathForNodeArray(const Array* nodes) override;
    void addDeparturePathForNodeArray(const Array* nodes) override;
    void addAdditionalLocations(const Array* objects) override;
    void addRouteResponses(const Array* responses) override;

    Window* mainWin() const { return mainWin_.get(); }
    SRMapViewRequestCore& core() { return core_; }
    SRMapRequest* mapRequest();
    void setMapRequest(SRMapRequest* request) { core_.setMapRequest(request); }
    MapViewAccessoryController* accessoryController() const { return accessoryController_.get(); }
    // The editing context of the first shown object that is a record; nil without one.
    OVEditingContext* editingContext();

    void selectMapServer(int32_t kind) { core_.selectMapServer(kind, serverPopUp_.get()); }
    void serverPopUpClicked(Object* sender) { core_.serverPopUpClicked(serverPopUp_.get()); }
    void runWithImageSize(Size size) { core_.runWithImageSize(size); }
    void abortMapCreation() { core_.abortMapCreation(); }
    void generatePNG() { core_.generatePNG(); }
    void generatePDF() { core_.generatePDF(); }
    void zoomIn() { core_.zoomIn(); }
    void zoomOut() { core_.zoomOut(); }
    void moveUp() { core_.moveBy(0, 1); }
    void moveDown() { core_.moveBy(0, -1); }
    void moveLeft() { core_.moveBy(-1, 0); }
    void moveRight() { core_.moveBy(1, 0); }
    void refresh();
    void restartUMN();
    // The box gets back its own content, the panel goes, and the request is a new, empty one.
    void reset();
    void displayMapAfterAddingPresentableObjects(const Array* objects, bool drawMark = true);
    // The box shows the view, or its own content for nil; the window lays itself out again.
    void setAccessoryContentView(View* view);
    void updateSelectionAnchors();

    // Drops.
    Ref<Array> pboardTypes() override { return SRMapViewRequestCore::dropPboardTypes(); }
    Ref<Array> concludeDragOperation(DraggingInfo* info, FBMapView* mapView) override;

    // The size of the map view's bounds (zero without a map view).
    Size imageSize() const { return core_.imageSize(); }

    // The request core's owner.
    void showMap() override;
    void mapRequestChanged() override;

    // Outlets.
    void setMapView(FBMapView* view) { mapView_ = view; }
    void setServerPopUp(PopUpButton* popUp) { serverPopUp_ = popUp; }
    void setShowMarksSwitch(Button* button) { core_.setMarksSwitch(button); }
    void setXClickedField(TextField* field) { xClickedField_ = field; }
    void setYClickedField(TextField* field) { yClickedField_ = field; }
    void setAccessoryBox(Box* box) { accessoryBox_ = box; }
    Box* accessoryBox() const { return accessoryBox_.get(); }

private:
    // The window controller's notifications.
    void mapViewDisplayObjects(Notification& notification);
    void saveChanges(Notification& notification);
    void configureAccessoryClass(Notification& notification);
    void resetMap(Notification& notification);
    void visibleRectChanged(Notification& notification);
    void mapRequestVisibleRectSet(Notification& notification);
    // The map view's.
    void mapViewSelectedRect(Notification& notification);
    void mapViewSelectedObjects(Notification& notification);
    void mapViewMouseDown(Notification& notification);
    void observe(const Key& name, Object* object, void (StandardMapViewController::*handler)(Notification&));
    void releaseAccessory();

    SRMapViewRequestCore core_;
    WeakRef<Window> mainWin_;
    WeakRef<FBMapView> mapView_;
    WeakRef<PopUpButton> serverPopUp_;
    WeakRef<TextField> xClickedField_;
    WeakRef<TextField> yClickedField_;
    WeakRef<Box> accessoryBox_;
    Ref<View> plainContentView_;
    Ref<MapViewAccessoryController> accessoryController_;
    std::vector<ObserverToken> observations_;
    ObserverToken requestVisibleRect_;
};
