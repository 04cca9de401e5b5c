#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/MapViewer/SRMapViewOverlay.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class Array;
class Button;
class DraggingInfo;
class FBMapView;
class Notification;
class PopUpButton;
class SRMapRequest;
class SRMapResponse;
class String;
class TextField;
class Timer;

// What a map viewer's request core asks of the viewer that holds it.
class SRMapViewRequestCoreOwner {
public:
    virtual ~SRMapViewRequestCoreOwner() = default;

    // A map was put into the map view: bring the window forward and place the anchors anew.
    virtual void showMap() {}
    // The request was replaced: the hint path table shows its paths.
    virtual void mapRequestChanged() {}
    // An answer was handled: the tracks over the map are drawn anew (none by default).
    virtual void drawTracks(FBMapView& view);
};

// The request handling that every map viewer shares: one map request of the map server kind
// chosen, sent and answered into a map view (picture or vector data), navigation over its section,
// picture and PDF output, and the progress panel while a run is under way.
//
// Each run is numbered. Abort marks every run so far as aborted; the responses of those runs are
// dropped (the requests of a kind answer each run once, by response or disconnect, in order), so a
// later run of the same request still shows its map. Files of the output go to a private folder
// (mode 0700) and are opened by the opener (the workspace by default). Main thread only.
class SRMapViewRequestCore {
public:
    using FileOpener = std::function<void(const String& path)>;

    explicit SRMapViewRequestCore(SRMapViewRequestCoreOwner& owner);
    ~SRMapViewRequestCore();
    SRMapViewRequestCore(const SRMapViewRequestCore&) = delete;
    SRMapViewRequestCore& operator=(const SRMapViewRequestCore&) = delete;

    void setMapView(FBMapView* view) { mapView_ = view; }
    // The size of the map view's bounds (zero without a map view).
    Size imageSize() const;
    // Whether text marks are drawn: the marks switch (on without one).
    void setMarksSwitch(Button* button) { marksSwitch_ = button; }
    Button* marksSwitch() const { return marksSwitch_.get(); }
    bool showsTextMarks() const;
    // The standard map window's way: a run whose rectangle stays undetermined is skipped (logged),
    // and an answer without picture or vector data is only logged.
    void setLeanRuns(bool lean) { leanRuns_ = lean; }
    SRMapRequest* mapRequest() const { return mapRequest_.get(); }
    // Makes and sets a request of the current kind when there is none.
    SRMapRequest& ensureMapRequest();
    void setMapRequest(SRMapRequest* request);
    void setLegendDics(Array* legendDics);
    Array* legendDics() const { return legendDics_.get(); }
    void adjustMapRequestClassToMapServer(int32_t kind);

    void run();
    void runWithImageSize(Size size);
    void abortMapCreation();
    void generatePNG();
    void generatePDF();
    void setFileOpener(FileOpener opener) { opener_ = std::move(opener); }
    // Where picture and PDF files are written (made private on first use).
    static Ref<String> outputFolder();

    void zoomIn();
    void zoomOut();
    // Moves an eighth of the section's width (dx) or height (dy), by the sign given.
    void moveBy(int dx, int dy);
    // The section on earth of a pixel rectangle of the view: its centre, the view's proportions.
    Rect gpsRectForSelection(const Rect& pixelRect);

    // Adds the overlay entries ({"nodeArray", "publicID"}) to an own-engine request as its way
    // paths, shows them in the owner's table and sends the request once more, without the
    // progress panel. Each run looks its overlay ways up (SRMapViewOverlay) and comes here while
    // it is the latest run of the current request.
    void addOSMHintPathDics(const Array& entries);

    // A run 0.5 s later, replacing one pending; cancelled by shutdown and destruction.
    void runLater();
    void shutdown();

    // What both map windows do alike with their controls and their view:
    // the kind chosen: its pop-up item, vector drawing in the view for the own engine, the
    // class-wide kind, and for the own engine the route and locate servers of the own engine too;
    void selectMapServer(int32_t kind, PopUpButton* popUp);
    // the pop-up's kind chosen, and an existing request adjusted to it and run;
    void serverPopUpClicked(PopUpButton* popUp);
    // a selection of the view ("rect"): one whose sides both exceed 25 pixels is zoomed to, and
    // none is answered; a smaller one answers its rectangle on earth (none without request);
    std::optional<Rect> zoomToSelection(Notification& notification);
    // a Shift- or Option-drag ("rect"): the identities of the request's objects drawn inside it
    // (nil without request);
    Ref<Array> objectIDsOfSelection(Notification& notification);
    // a press on the view: its position on earth into the two fields;
    void showPressedPosition(Notification& notification, TextField* xField, TextField* yField);
    // the window resized: vector data of the own engine drawn anew at once, else a run later;
    void windowDidResize();
    // drops: the one type taken, and the map-presentable objects of a drop (nil for any other).
    static Ref<Array> dropPboardTypes();
    static Ref<Array> presentableObjectsOfDrop(DraggingInfo* info);

private:
    void observe();
    void handleMapResponse(Notification& notification);
    void handleServerDisconnect(Notification& notification);
    // Whether the answer that just came belongs to an aborted run (and is dropped).
    bool answerOfAbortedRun();
    void showResponse(SRMapResponse& response);
    void writeOutput(SRMapResponse& response);
    void startOutput(bool pdf, Size size);
    void hideProgress();

    SRMapViewRequestCoreOwner& owner_;
    WeakRef<FBMapView> mapView_;
    WeakRef<Button> marksSwitch_;
    Ref<SRMapRequest> mapRequest_;
    Ref<Array> legendDics_;
    std::vector<ObserverToken> requestObservations_;
    ObserverToken progressCancel_;
    bool leanRuns_ = false;
    bool printing_ = false;
    bool convertToPDF_ = false;
    uint64_t runsSent_ = 0;
    uint64_t answersReceived_ = 0;
    uint64_t abortedThrough_ = 0;
    Ref<Timer> pendingRun_;
    FileOpener opener_;
    uint64_t overlayRun_ = 0;
    // Last, so that its lookups end before the rest goes.
    SRMapViewOverlay overlay_;
};
