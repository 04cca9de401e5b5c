#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"
#include "Platform/Gui/Windows/WindowDelegate.h"
#include "Entavo/DisplayGroups/OVDisplayGroupDelegate.h"
#include "Quarivo/FormWindows/NativeSuperController.h"
#include "Quarivo/MapViewer/FBMapView.h"
#include "Quarivo/MapViewer/SRMapViewGenericClientProtocol.h"
#include "Quarivo/MapViewer/SRMapViewRequestCore.h"

#include <optional>
#include <vector>

class Button;
class Date;
class Dictionary;
class Number;
class GSMarkupCarrier;
class OVDatabaseEditingContext;
class OVDisplayGroup;
class OVEditingContext;
class OVQualifier;
class SRHintPath;
class SRRouteResponse;
class TableView;
class TextField;
class Window;

// Posted by the map viewer with itself as object when a small selection is to pick ways: user
// info "selectedGPSRect" → the rectangle on earth as a value.
DECLARE_NOTIFICATION_NAME(SRMapViewSelectedGPSRectNotificationName);

// The shared map window of the business forms ("Map Viewer"): the map of the current map request
// drawn by the server kind chosen, with located objects and hint paths over it. Its request core
// sends the request and shows the answer; this controller adds the window, its form, the hint path
// table, selections on the map (zoom into a large rectangle, ways of a small one, objects of a
// Shift-drag for the generic client), drops of map-presentable objects and the restart of map
// services. Outlets come from the form "FBMapView" (or "FBMapViewEdit"); an outlet the form lacks
// stays empty and what uses it does nothing. Main thread only.
class SRMapViewController : public NativeSuperController,
                            public FBMapViewDropHandlerProtocol,
                            public SRMapViewRequestCoreOwner,
                            public WindowDelegate,
                            public TableViewDataSource,
                            public TableViewDelegate,
                            public OVDisplayGroupDelegate {
    OBJECT_CLASS(SRMapViewController)
public:
    // Made on first use with the title "Map Viewer".
    static SRMapViewController& sharedController();
    static SRMapViewController* existingSharedController();
    // Forwards to the shared viewer if there is one; never makes it.
    static void deregisterGenericMapViewClientOfShared(Object* client);
    static float ptvFrontierWidth() { return 1000.14F; }

    // Point-list texts, the stored form of overlay ways, copied paths and routes: points written
    // "%f,%f" (longitude, latitude) and joined by "#". Writing takes point texts and answers nil
    // for no points. Reading takes the "#" parts up to the first empty one; a part splits at "," or,
    // when that gives not two pieces, at a blank; a part without two pieces is skipped (logged).
    // The readers answer point texts or nodes {"x", "y"} (single precision), nil for no point.
    static Ref<String> stringRepresentationForPointStrings(const Array* pointStrings);
    static Ref<Array> pointStringsForStringRepresentation(const String* text);
    static Ref<Array> nodeArrayForStringRepresentation(const String* text);

    // initWithSmibName: (nil: by the settings, see loadSmib).
    explicit SRMapViewController(const String* smibName = nullptr);
    ~SRMapViewController() override;

    void loadSmib();
    void showMainWin();
    void setTitle(const String* title);
    // The client must adopt SRMapViewGenericClientProtocol; it is held weakly.
    void setGenericMapViewClient(Object* client);
    void deregisterGenericMapViewClient(Object* client);
    Object* genericMapViewClient() const { return genericMapViewClient_.get(); }
    OVEditingContext* editingContext() const;
    void setLegendDics(Array* legendDics) { core_.setLegendDics(legendDics); }

    FBMapView* mapView() const { return mapView_.get(); }
    Window* mainWin() const { return mainWin_.get(); }
    SRMapViewRequestCore& core() { return core_; }
    SRMapRequest* mapRequest() const { return core_.mapRequest(); }

    // Showing objects; each runs the request.
    void displayMapForPresentableObjects(const Array* objects);
    void displayMapAfterAddingPresentableObjects(const Array* objects, bool drawMark = true);
    void displayMapForRouteResponse(SRRouteResponse* response, const Array* objects);
    void displayMapWithVisibleRect(const Rect& rect);
    SRMapRequest* mapRequestForRect(const Rect& rect);
    void displayMapForMapRequest(SRMapRequest* request);
    void reset();

    void selectMapServer(int32_t kind);
    void serverPopUpClicked(Object* sender);
    void run() { core_.run(); }
    void abortMapCreation() { core_.abortMapCreation(); }
    void generatePNG() { core_.generatePNG(); }
    void generatePDF() { core_.generatePDF(); }
    // Ask the rescue service on the host of "Durozuzo_IPADDRESS" (the UMN map server's) or of
    // "OSM_SERVER" (the own engine's) to end that map service, and tell the person it restarts;
    // a beep without host or rescue service.
    void restartUMN();
    void restartOSM();

    // Navigation and window actions.
    void zoomIn(Object* sender) { core_.zoomIn(); }
    void zoomOut(Object* sender) { core_.zoomOut(); }
    void moveUp(Object* sender) { core_.moveBy(0, 1); }
    void moveDown(Object* sender) { core_.moveBy(0, -1); }
    void moveLeft(Object* sender) { core_.moveBy(-1, 0); }
    void moveRight(Object* sender) { core_.moveBy(1, 0); }
    void refresh(Object* sender);
    void save(Object* sender);
    void revert(Object* sender);
    Size windowWillResizeToSize(Window* window, Size proposed) override;
    void windowDidResize(Notification* notification) override;
    void shutdown() override;

    // The hint path table.
    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    void tableViewSelectionDidChange(Notification* notification) override;
    void lineObjectDoubleClicked(Object* sender);
    SRHintPath* selectedHintPath() const;
    void updateSelectionAnchors();

    // Way editing on maps of the own engine. A path drawn on the map (Control-clicks) goes, with
    // the record switch on, as point-list text onto the general pasteboard ("SRNodesPboardType");
    // with the new-way button on, into the track-records database as an overlay way of the kind
    // chosen (the button then goes off and the map runs); otherwise it stays a green hint path and
    // the map runs.
    void mapViewCreatedPath(Notification& notification);
    // The drawn path's points on earth (point texts); YES when the path was taken as above.
    virtual bool handledMapViewCreatedPath(const Array* gpsPoints, SRMapRequest* request);
    // The pasteboard's point-list text as a new overlay way (at most 1 MB and 10,000 points).
    void pasteWay();
    // The selected hint path removed; an overlay way's row deleted from the track-records database.
    void deleteOSM();
    // The Delete command (delete:): deleteOSM while the hint path table is the window's first
    // responder (the form's table passes the command on); nothing otherwise.
    void deleteSelectedWay(Object* sender);
    // Every hint path removed, without a new map.
    void clearWayList();
    // A kind chosen: the next drawn path becomes a way of it.
    void highwayKindSelected();
    // The way editor for the selected hint path of an own-engine request (a way of the map data is
    // announced with message 49); a beep without selection or for another request kind.
    void showDetails();
    // After asking (message 48, No by default), the map server rebuilds its data of the section;
    // a beep for another request kind.
    void updateMapRect();
    // The own-engine request's answers and calls for a way; none (nothing) for other kinds.
    Ref<Number> publicIDForHintPath(const SRHintPath* path) const;
    Ref<Dictionary> infoDicForWayWithPublicID(Object* publicID) const;
    // setName:maxHeight:maxSpeed:maxWeight:streetCategory:forWayWithPublicID:, then a run.
    void setWayValues(Object* name, Object* maxHeight, Object* maxSpeed, Object* maxWeight, Object* streetCategory, Object* publicID);
    // Whether a subclass removed the hint path of another request kind itself; none: this class
    // leaves it to the request.
    virtual std::optional<bool> handledMapViewRemovedPath(SRHintPath* path, SRMapRequest* request) { return std::nullopt; }

    // Tracks and timber piles (SRMapViewTracks.cpp). The track list, made on first use when the form
    // has a track table and the track-records database is configured, holds the "TrackRecord"s of
    // the section fetched for the day field's day: with the purchaser switch the records of users
    // of that day (of `timestamp`'s day when it answers one), with the driver switch those of
    // vehicles from that day on. The selected records are drawn as track lines, cut where more
    // than 900 s pass or the vehicle or user changes; the selected piles' routes likewise.
    OVDisplayGroup* trackDisplayGroup();
    OVDisplayGroup* polterDisplayGroup() const { return polterDisplayGroup_.get(); }
    void fetchTracks();
    void updateTracks();
    void updateTrackPath();
    void displayGroupDidChangeSelection(Notification* notification) override;
    // The piles ("Hauvero_TimberItem" of the generic client's context) of the section that have an
    // arrival route; nothing without the client's context or the entity.
    void fetchPoltersInRect();
    // The selected pile in a viewer of the generic client's form window; a beep without one.
    void openPolter();
    // A day that replaces the day field's for records of users; none here.
    virtual Ref<Date> timestamp();
    // The selected tracks and routes as a GPX file (template "ExportTracks.gpx") at a path the
    // save panel asks for; message 39 when it cannot be written.
    void exportGPX();
    // Writes the GPX file of the selected tracks and routes; answers whether it was written.
    bool writeGPXToPath(const String& path);

    // Drops.
    Ref<Array> pboardTypes() override;
    Ref<Array> concludeDragOperation(DraggingInfo* info, FBMapView* mapView) override;

    // The size of the map view's bounds (zero without a map view).
    Size imageSize() const { return core_.imageSize(); }

    // The request core's owner.
    void showMap() override;
    void mapRequestChanged() override;
    void drawTracks(FBMapView& view) override { updateTrackPath(); }

    // Outlets.
    void setMapView(FBMapView* view) { mapView_ = view; }
    void setXClickedField(TextField* field) { xClickedField_ = field; }
    void setYClickedField(TextField* field) { yClickedField_ = field; }
    void setServerPopUp(PopUpButton* popUp) { serverPopUp_ = popUp; }
    void setPresentableObjectsTableView(TableView* table) { presentableObjectsTableView_ = table; }
    TableView* presentableObjectsTableView() const { return presentableObjectsTableView_.get(); }
    void setShowMarksSwitch(Button* button) { core_.setMarksSwitch(button); }
    void setCreateOSMWayButton(Button* button) { createOSMWayButton_ = button; }
    void setRecordWaySwitch(Button* button) { recordWaySwitch_ = button; }
    void setKindSelPopUp(PopUpButton* popUp) { kindSelPopUp_ = popUp; }
    Button* createOSMWayButton() const { return createOSMWayButton_.get(); }
    Button* recordWaySwitch() const { return recordWaySwitch_.get(); }
    PopUpButton* kindSelPopUp() const { return kindSelPopUp_.get(); }
    void setTrackTableView(TableView* table) { trackTableView_ = table; }
    void setPolterTableView(TableView* table) { polterTableView_ = table; }
    void setFetchTracksFromField(TextField* field) { fetchTracksFromField_ = field; }
    void setPurchaserSwitch(Button* button) { purchaserSwitch_ = button; }
    void setDriverSwitch(Button* button) { driverSwitch_ = button; }
    TableView* trackTableView() const { return trackTableView_.get(); }
    TableView* polterTableView() const { return polterTableView_.get(); }
    TextField* fetchTracksFromField() const { return fetchTracksFromField_.get(); }
    Button* purchaserSwitch() const { return purchaserSwitch_.get(); }
    Button* driverSwitch() const { return driverSwitch_.get(); }

protected:
    // Answers only "trackData" and "routeData", the GPX track segments of the selected tracks and
    // routes; every other key none.
    Ref<Object> ownValueForKey(const String& key) override;

    // For a subclass whose form sets outlets of its own: the form is loaded only when the
    // subclass's constructor calls finishLoading, once the subclass answers the outlets' setters.
    struct LoadedBySubclass {};
    SRMapViewController(const String* smibName, LoadedBySubclass);
    void finishLoading();

private:
    void mapViewSelectedRect(Notification& notification);
    void mapViewSelectedObjects(Notification& notification);
    void mapViewMouseDown(Notification& notification);
    void mapViewSelectedGPSRect(Notification& notification);
    void observe(const Key& name, Object* object, void (SRMapViewController::*handler)(Notification&));
    void setUpTrackControls();
    void bindTable(TableView* table, OVDisplayGroup& group);
    void shutdownTracks();

    SRMapViewRequestCore core_;
    WeakRef<Window> mainWin_;
    WeakRef<FBMapView> mapView_;
    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<TextField> xClickedField_;
    WeakRef<TextField> yClickedField_;
    WeakRef<PopUpButton> serverPopUp_;
    WeakRef<TableView> presentableObjectsTableView_;
    WeakRef<Button> createOSMWayButton_;
    WeakRef<Button> recordWaySwitch_;
    WeakRef<PopUpButton> kindSelPopUp_;
    WeakRef<TableView> trackTableView_;
    WeakRef<TableView> polterTableView_;
    WeakRef<TextField> fetchTracksFromField_;
    WeakRef<Button> purchaserSwitch_;
    WeakRef<Button> driverSwitch_;
    Ref<OVDatabaseEditingContext> trackContext_;
    Ref<OVDisplayGroup> trackDisplayGroup_;
    Ref<OVQualifier> trackSectionQualifier_;
    Rect trackSection_;
    Ref<OVDisplayGroup> polterDisplayGroup_;
    WeakRef<Object> genericMapViewClient_;
    Ref<String> smibName_;
    std::vector<ObserverToken> observations_;
};
