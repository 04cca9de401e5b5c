#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <cstdint>
#include <functional>
#include <vector>

class Array;
class FBMapView;
class Notification;
class SRMapRequest;
class SRMapResponse;
class String;
class Timer;

// What a map viewer's request core asks of the viewer that holds it.
class SRMapViewRequestCoreOwner {
public:
    virtual ~SRMapViewRequestCoreOwner() = default;

    // The size of the map view's bounds (zero without a map view).
    virtual Size imageSize() = 0;
    // Whether text marks are drawn (the marks switch; on without one).
    virtual bool showsTextMarks() { return true; }
    // A map was put into the map view: bring the window forward and place the anchors anew.
    virtual void showMap() {}
    // The request was replaced: the hint path table shows its paths.
    virtual void mapRequestChanged() {}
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

    // A run 0.5 s later, replacing one pending; cancelled by shutdown and destruction.
    void runLater();
    void shutdown();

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
    Ref<SRMapRequest> mapRequest_;
    Ref<Array> legendDics_;
    std::vector<ObserverToken> requestObservations_;
    ObserverToken progressCancel_;
    bool printing_ = false;
    bool convertToPDF_ = false;
    uint64_t runsSent_ = 0;
    uint64_t answersReceived_ = 0;
    uint64_t abortedThrough_ = 0;
    Ref<Timer> pendingRun_;
    FileOpener opener_;
};
