#pragma once

#include "Webbara/Pages/WOPage.h"

#include <cstdint>

class SRHintPath;
class SRMapLocation;
class SRMapRequest;
class SRMapResponse;
class SRRouteRequest;
class SRRouteResponse;
class WorkerThread;

// A page that shows the map of a map request ("MapPage.smib"): the page computes the picture and
// registers it in the session under its own identifier, which the image element "mapView" names;
// its buttons zoom and pan, choose the map server ("selPopUp"), show the visitor's position (switch
// "showMeSwitch", posted "longitude" and "latitude") and the route between two locations (switch
// "routeSwitch"), and download the map as PDF. The page shows the request it is given with
// setMapRequest; without one its actions change nothing and no map is computed. The picture is
// computed lazily: every change drops it and the next rendering asks again. Map and route requests
// run with a time limit; a failing one leaves the page without map or route. Web thread only.
class WOMapPage : public WOPage {
    OBJECT_CLASS(WOMapPage)
public:
    WOMapPage();
    ~WOMapPage() override;

    using WOPage::initWithEditingContext;
    bool initWithEditingContext(OVEditingContext* editingContext, const String* pageTemplate, const String* formAction, bool templateIsPath) override;
    Ref<String> resourceName() const override;
    Ref<String> menuTitle() const override;
    // Whether the page computes the picture itself (a browser-drawn form does not).
    virtual bool shouldCalculateMapLocally() const { return true; }
    using WOPage::processSessionInfo;
    Ref<Dictionary> processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions) override;
    void insertingValuesForCustomPlaceHolderIntoString(std::u16string& page, const Dictionary* sessionInfo) override;

    // Seconds a map or route request of a page may take (20 until set); later it counts as failed.
    static double requestTimeLimit();
    static void setRequestTimeLimit(double seconds);

    // Actions.
    void zoomIn();
    void zoomOut();
    void moveUp();
    void moveDown();
    void moveLeft();
    void moveRight();
    void mapServerSelected();
    // A request of the server's class takes over the request's content; the visitor's position
    // stays the position in it.
    void adjustMapRequestClassToMapServer(int32_t kind);
    void showMe() { showCurrentLocation_ = true; }
    void generatePDF() { downloadPDF_ = true; }
    void calculateRoute();
    void clearRoute();

    // Keeps the request, drops the computed map and forgets the visitor's position.
    void setMapRequest(SRMapRequest* request);
    SRMapRequest* mapRequest() const { return mapRequest_.get(); }
    SRMapResponse* mapResponse() const { return mapResponse_.get(); }
    SRRouteRequest* routeRequest() const { return routeRequest_.get(); }
    SRRouteResponse* routeResponse() const { return routeResponse_.get(); }
    // The route's line in the map request, while the map draws it.
    SRHintPath* routePath() const { return routePath_.get(); }
    SRMapLocation* currentLocation() const { return currentLocation_.get(); }
    bool showsCurrentLocation() const { return showCurrentLocation_; }
    bool showsRoute() const { return showRoute_; }
    // The key under which the session holds the picture.
    const Ref<String>& uniqueIdent() const { return uniqueIdent_; }

protected:
    // The form file of the name among the web front end's resources.
    static Ref<String> webbaraForm(const char* name);
    static WorkerThread& pageRequestWorker();

private:
    // Origin moved by (dx, dy) and size grown by (dw, dh), offsets in single precision.
    void changeVisibleSection(double dx, double dy, double dw, double dh);
    // The visitor's position from the posted "longitude" and "latitude" while it is shown.
    void takePosition(const Dictionary& sessionInfo);
    void forgetCurrentLocation();
    void computeMap();
    // The route's line goes into the request once, where a changed request lacks it.
    void drawRouteIntoRequest();
    // After a late request the page goes on with its copy: the position and the route's line are
    // the copy's at the same places.
    void continueWithCopy(SRMapRequest* copy, const SRMapRequest& late);
    Ref<Dictionary> pdfDownload(const Dictionary* sessionInfo);

    Ref<SRMapRequest> mapRequest_;
    Ref<String> uniqueIdent_;
    Ref<SRMapResponse> mapResponse_;
    bool downloadPDF_ = false;
    bool showCurrentLocation_ = false;
    bool showRoute_ = false;
    Ref<SRMapLocation> currentLocation_;
    Ref<SRRouteRequest> routeRequest_;
    Ref<SRRouteResponse> routeResponse_;
    Ref<SRHintPath> routePath_;
};
