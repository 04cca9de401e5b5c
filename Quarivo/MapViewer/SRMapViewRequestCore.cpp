/*
 * Drives one map request from the user's actions to the picture or shape data in the map view.
 * Zooming, moving, resizing and server changes set the request's rectangle or class and lead to a
 * run, which sends the request and starts an overlay lookup beside it. Answers come back as
 * notifications and go to the view or, while printing, to an output file. Counters of runs sent,
 * answered and aborted decide which answers still matter, and a separate overlay number rejects
 * lookups that belong to an earlier run.
 */
#include "Quarivo/MapViewer/SRMapViewRequestCore.h"

#include "Appterra/Desktop/Panels/ProgressIndicatorController.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/Routing/SRRouteRequest.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Mapestra/MapClient/VIZMapRequest.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/MapViewer/FBMapView.h"
#include "Quarivo/MapViewer/SRMapOutputFiles.h"

#include <cmath>

namespace {

constexpr double mapViewResizeRunDelay = 0.5;
constexpr double mapViewZoomingSelection = 25;
constexpr int32_t mapViewOwnEngineKind = 2;
constexpr int32_t mapViewOwnEngineServerType = 3;
constexpr size_t mapViewLargestDrop = 1 << 20;

// The classes a drop of map-presentable objects may hold besides plain values.
std::vector<std::string> mapViewDropClasses()
{
    return {"SRMapPresentableObject", "SRLocateResponseAddress"};
}

// A missing value and an empty text both count as empty; a value of another type, such as a
// number, counts as set.
bool mapViewDefaultIsEmpty(const char* key)
{
    Ref<Object> value = UserDefaults::standardUserDefaults().objectForKey(*String::withUTF8(key));
    if (!value)
        return true;
    auto* text = as<String>(value.get());
    return text ? text->length() == 0 : false;
}

// Compares the class itself, so a request of a subclass does not match its base class.
bool mapViewIsExactly(const SRMapRequest* request, const Class* cls) { return request && cls && &request->objectClass() == cls; }

} // namespace

void SRMapViewRequestCoreOwner::drawTracks(FBMapView& view)
{
    view.setTrackPaths(nullptr);
    view.updateDrawPath();
}

SRMapViewRequestCore::SRMapViewRequestCore(SRMapViewRequestCoreOwner& owner) : owner_(owner), opener_([](const String& path) { Workspace::openFile(path); }) {}

SRMapViewRequestCore::~SRMapViewRequestCore() { shutdown(); }

// Without a view the size is zero, which gpsRectForSelection() tests before it divides.
Size SRMapViewRequestCore::imageSize() const
{
    FBMapView* view = mapView_.get();
    return view ? view->bounds().size : Size {};
}

// With no switch connected, text marks are shown.
bool SRMapViewRequestCore::showsTextMarks() const
{
    Button* marks = marksSwitch_.get();
    return !marks || marks->state() != 0;
}

// A request made here goes through setMapRequest(), so that it is observed and the owner hears of
// it like any other.
SRMapRequest& SRMapViewRequestCore::ensureMapRequest()
{
    if (!mapRequest_)
        setMapRequest(SRMapRequest::createMapRequest().get());
    return *mapRequest_;
}

void SRMapViewRequestCore::setMapRequest(SRMapRequest* request)
{
    if (request == mapRequest_.get())
        return;
    // The abort works on mapRequest_, so it has to come before the pointer changes.
    if (mapRequest_)
        abortMapCreation();
    requestObservations_.clear();
    mapRequest_ = request;
    // A new number makes overlay entries still under way for the former request fail the
    // comparison in runWithImageSize().
    ++overlayRun_;
    // Runs of the request before are answered no more.
    answersReceived_ = runsSent_ = abortedThrough_ = 0;
    if (mapRequest_) {
        mapRequest_->updateRequestVector();
        // The view's size is taken over only while its window is visible; otherwise the request
        // keeps the size it came with.
        if (FBMapView* view = mapView_.get(); view && view->window() && view->window()->isVisible())
            mapRequest_->setImageSize(imageSize());
        observe();
    }
    owner_.mapRequestChanged();
}

void SRMapViewRequestCore::observe()
{
    // Both observers are bound to this one request object. setMapRequest() clears the former ones
    // first, as a second pair would count each answer twice.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    requestObservations_.push_back(center.observe(&SRMapRequestResponseAvailableNotificationName, mapRequest_.get(), [this](Notification& note) { handleMapResponse(note); }));
    requestObservations_.push_back(center.observe(&SRMapRequestServerDidDisconnectNotificationName, mapRequest_.get(), [this](Notification& note) { handleServerDisconnect(note); }));
}

void SRMapViewRequestCore::setLegendDics(Array* legendDics) { legendDics_ = legendDics; }

// Replaces the request by one of the class that serves the given kind and carries marks,
// locations, hint paths, sizes and section over. Nothing happens when there is no request, no such
// class, or the class already fits.
void SRMapViewRequestCore::adjustMapRequestClassToMapServer(int32_t kind)
{
    const Class* cls = SRMapRequest::classForMapServer(kind);
    if (!mapRequest_ || !cls || mapViewIsExactly(mapRequest_.get(), cls))
        return;
    Ref<SRMapRequest> made = as<SRMapRequest>(cls->createInstance());
    if (!made)
        return;
    // This reference is good only until setMapRequest() below, which gives up the core's hold on
    // the former request.
    SRMapRequest& old = *mapRequest_;
    made->setDrawTextMarks(old.drawTextMarks());
    made->setDrawLegend(old.drawLegend());
    made->addTextMarks(old.textMarks().get());
    made->addLocations(old.locations().get());
    made->addHintPaths(old.hintPaths().get());
    made->setImageSize(old.imageSize());
    made->setVisibleMapSection(old.visibleMapSection());
    made->setVisibleRect(old.visibleRect());
    setMapRequest(made.get());
}

void SRMapViewRequestCore::run()
{
    Rect visible = mapRequest_ ? mapRequest_->visibleRect() : Rect {};
    // A width of almost zero means that no section has been chosen yet, so the request is asked to
    // work one out. If it still has none, lean runs stop here while others are sent all the same.
    if (visible.size.width < 0.00001 && mapRequest_) {
        mapRequest_->determineVisibleRect();
        visible = mapRequest_->visibleRect();
    }
    if (!mapRequest_)
        return;
    if (leanRuns_ && visible.size.width < 0.00001) {
        SRLog("Still not determined. Skipping ...");
        return;
    }
    const double frontier = 1000.14F;
    // With a port set, the section's width picks the class: above the frontier kind 0 is used,
    // provided an address is set too, and below it the selected map server. A section 0.5 wide
    // takes the selected server. Without a port, server type 0 falls back to kind 2.
    if (!mapViewDefaultIsEmpty("SRMapRequest_PORT")) {
        if (!mapViewDefaultIsEmpty("SRMapRequest_IPADDRESS") && visible.size.width > frontier && !mapViewIsExactly(mapRequest_.get(), &SRMapRequest::staticClass()))
            adjustMapRequestClassToMapServer(0);
        else if (visible.size.width < frontier && !mapViewIsExactly(mapRequest_.get(), SRMapRequest::classForMapServer(SRMapRequest::mapserver())))
            adjustMapRequestClassToMapServer(SRMapRequest::mapserver());
    } else if (SRMapRequest::serverType() == 0) {
        adjustMapRequestClassToMapServer(2);
    }
    runWithImageSize(imageSize());
}

void SRMapViewRequestCore::runWithImageSize(Size size)
{
    if (!mapRequest_)
        return;
    // A plain request needs a configured address, so without one it is exchanged for kind 2 before
    // anything is set on it.
    if (mapViewIsExactly(mapRequest_.get(), &SRMapRequest::staticClass()) && mapViewDefaultIsEmpty("SRMapRequest_IPADDRESS"))
        adjustMapRequestClassToMapServer(2);
    // Taken only after the possible exchange above. The local reference also keeps the request
    // alive should mapRequest_ be replaced during the send.
    Ref<SRMapRequest> request = mapRequest_;
    request->setImageSize(size);
    request->setDrawTextMarks(showsTextMarks());
    // Hint paths from an earlier run's overlay are removed; this run's lookup adds those for its
    // own section.
    if (auto* own = as<VIZMapRequest>(request.get()))
        own->removeOSMHintPaths();
    ++overlayRun_;
    // Counted before sending, so that an answer arriving during the call already has its run. A
    // refused send takes the count back, because no answer will follow.
    ++runsSent_;
    if (request->sendRequest()) {
        // The request has settled its section by now (the own engine's requests run at once).
        overlay_.start(request->visibleRect(), as<VIZMapRequest>(request.get()) != nullptr, overlayRun_,
            [this](uint64_t run, Ref<Array> entries) {
                // Entries of an overtaken run are dropped: those of run 3 are ignored once run 4
                // has begun.
                if (run == overlayRun_)
                    addOSMHintPathDics(*entries);
            });
        ProgressIndicatorController& progress = ProgressIndicatorController::sharedController();
        // The shared panel keeps the title of its last user.
        progress.setTitle(ProcessInfo::processInfo().processName().get());
        progress.setMessage(SRErrorManager::messageForErrorCode(18, *"Quarivo"_s).get());
        // Cancel aborts the runs under way; the panel keeps no target of ours for its next user.
        progressCancel_ = NotificationCenter::defaultCenter().observe(&ProgressIndicatorCancelNotification, &progress,
            [this](Notification&) { abortMapCreation(); });
        progress.orderFront();
    } else {
        --runsSent_;
        Application::beep();
        SRErrorManager::errorCode(17, *"Quarivo"_s);
    }
}

// Marks all runs sent so far as aborted without waiting for their answers. With three sent and one
// answered, abortedThrough_ becomes 3, so the next two answers are swallowed and that of a fourth
// run is shown.
void SRMapViewRequestCore::abortMapCreation()
{
    if (mapRequest_)
        mapRequest_->abortRequest();
    abortedThrough_ = runsSent_;
    hideProgress();
}

// Counts an answer as well as judging it, so it must be called exactly once for each one. The
// count relies on answers coming in the order of their runs.
bool SRMapViewRequestCore::answerOfAbortedRun()
{
    ++answersReceived_;
    return answersReceived_ <= abortedThrough_;
}

void SRMapViewRequestCore::hideProgress()
{
    // Giving up the token ends the watch on Cancel, so a cancel meant for the panel's next user
    // does not abort a map run.
    progressCancel_ = ObserverToken();
    ProgressIndicatorController::sharedController().hide();
}

void SRMapViewRequestCore::handleServerDisconnect(Notification&)
{
    // A disconnect takes the place of an answer. It is counted although the result is not needed,
    // or later answers would be matched to the wrong runs.
    answerOfAbortedRun();
    hideProgress();
}

void SRMapViewRequestCore::handleMapResponse(Notification&)
{
    if (answerOfAbortedRun()) {
        hideProgress();
        return;
    }
    Ref<SRMapResponse> response = mapRequest_ ? mapRequest_->mapResponse() : nullptr;
    if (!response && leanRuns_)
        return;
    // The order of the cases matters. An error message wins over any picture, and a picture goes
    // to a file while printing_ is set; otherwise pictures and shape data both go to the view.
    if (!response)
        SRErrorManager::outputMessage(*"handleResponse (no image)!"_s);
    else if (response->errorMessage())
        SRErrorManager::outputMessage(*response->errorMessage());
    else if (response->imageData() && printing_)
        writeOutput(*response);
    else if (response->imageData() || response->shapeData())
        showResponse(*response);
    else if (leanRuns_)
        SRLog("handleResponse: an answer without picture or shape data");
    else
        SRErrorManager::outputMessage(*"handleResponse (no image)!"_s);
    hideProgress();
    // Tracks are drawn after the response is shown, so that the view already has the new map
    // section.
    if (FBMapView* view = mapView_.get())
        owner_.drawTracks(*view);
}

void SRMapViewRequestCore::showResponse(SRMapResponse& response)
{
    Ref<FBMapView> view(mapView_.get());
    if (!view)
        return;
    view->setVisibleMapSection(response.visibleMapSection());
    // A picture is only scaled and set. Shape data is drawn by the view itself, so it also needs
    // the legend and text-mark settings of the response.
    if (response.imageData()) {
        view->setImageScaling(ScaleProportionally);
        view->setImage(Image::imageWithData(*response.imageData()).get());
    } else {
        view->setDrawLegend(response.drawLegend());
        view->setLegendDics(response.legendDics());
        view->setDrawTextMarks(response.drawTextMarks());
        view->setShapeData(response.shapeData());
        view->decodeShapeData();
        view->prepareOSMDrawing();
        // A new map drops the path being made, as a new picture does.
        view->discardObjectsBeingCreated();
    }
    owner_.showMap();
}

void SRMapViewRequestCore::writeOutput(SRMapResponse& response)
{
    // Cleared before anything can fail, so the next picture goes to the view again even if this
    // one is not written.
    printing_ = false;
    const bool pdf = convertToPDF_;
    if (mapRequest_)
        mapRequest_->unforceImage();
    Ref<String> folder = outputFolder();
    if (!folder) {
        SRLog("The map picture cannot be written: no private folder can be made for it");
        return;
    }
    // A null path means that no file was written, and then nothing is opened.
    if (Ref<String> path = writeMapOutputFile(*response.imageData(), pdf, *folder))
        opener_(*path);
}

Ref<String> SRMapViewRequestCore::outputFolder() { return mapOutputFolder(); }

// The caller must have checked that there is a request. The flags are set before the run because
// its answer is sorted by them, and the forced picture is taken back in writeOutput().
void SRMapViewRequestCore::startOutput(bool pdf, Size size)
{
    mapRequest_->forceImage();
    printing_ = true;
    convertToPDF_ = pdf;
    runWithImageSize(size);
}

void SRMapViewRequestCore::generatePNG()
{
    if (mapRequest_)
        startOutput(false, makeSize(1024, 768));
}

void SRMapViewRequestCore::generatePDF()
{
    if (!mapRequest_) {
        Application::beep();
        return;
    }
    startOutput(true, makeSize(1024, 723));
}

// Cuts an eighth of the section off each side and keeps the centre. A width of 1 gives a margin of
// 0.125 and a new width of 0.75.
void SRMapViewRequestCore::zoomIn()
{
    if (!mapRequest_)
        return;
    const Rect section = mapRequest_->visibleMapSection();
    const float width = static_cast<float>(section.size.width);
    const float height = static_cast<float>(section.size.height);
    const float marginX = (1.25F * width - width) * 0.5F;
    const float marginY = (1.25F * height - height) * 0.5F;
    mapRequest_->setVisibleRect(makeRect(section.origin.x + marginX, section.origin.y + marginY, width - 2 * marginX, height - 2 * marginY));
    run();
}

// The margins are negative here, so the section grows around its centre: a width of 1 gives a
// margin of -0.4 and a new width of 1.8. Zooming in afterwards gives 1.35, so the two steps do not
// cancel out.
void SRMapViewRequestCore::zoomOut()
{
    if (!mapRequest_)
        return;
    const Rect section = mapRequest_->visibleMapSection();
    const float width = static_cast<float>(section.size.width);
    const float height = static_cast<float>(section.size.height);
    const float marginX = (width / 1.25F - width) * 4 * 0.5F;
    const float marginY = (height / 1.25F - height) * 4 * 0.5F;
    mapRequest_->setVisibleRect(makeRect(section.origin.x + marginX, section.origin.y + marginY, width - 2 * marginX, height - 2 * marginY));
    run();
}

// One step moves the section by an eighth of its own size, so a width of 1 and dx of 2 shift it by
// 0.25. Negative steps move it the other way.
void SRMapViewRequestCore::moveBy(int dx, int dy)
{
    if (!mapRequest_)
        return;
    Rect section = mapRequest_->visibleMapSection();
    const float width = static_cast<float>(section.size.width);
    const float height = static_cast<float>(section.size.height);
    section.origin.x += (1.25F * width - width) * 0.5F * static_cast<float>(dx);
    section.origin.y += (1.25F * height - height) * 0.5F * static_cast<float>(dy);
    mapRequest_->setVisibleRect(section);
    run();
}

// Keeps the centre and width of the selection but takes the height from the image's proportions.
// In an 800 by 400 image showing a section 2 by 1, a selection of 200 by 100 at (300, 150) becomes
// 0.5 by 0.25, offset by 0.75 and 0.375 from the section's origin.
Rect SRMapViewRequestCore::gpsRectForSelection(const Rect& pixelRect)
{
    const Size image = imageSize();
    if (!mapRequest_ || image.width <= 0 || image.height <= 0)
        return Rect {};
    const Rect section = mapRequest_->visibleMapSection();
    const double centreX = pixelRect.origin.x + 0.5 * pixelRect.size.width;
    const double centreY = pixelRect.origin.y + 0.5 * pixelRect.size.height;
    const double width = pixelRect.size.width / image.width * section.size.width;
    const double height = image.height * width / image.width;
    return makeRect(centreX / image.width * section.size.width + section.origin.x - 0.5 * width,
        centreY / image.height * section.size.height + section.origin.y - 0.5 * height, width, height);
}

void SRMapViewRequestCore::runLater()
{
    // Each call restarts the delay, so a burst of resizes leads to a single run half a second
    // after the last.
    if (pendingRun_)
        pendingRun_->invalidate();
    pendingRun_ = Timer::scheduledTimer(mapViewResizeRunDelay, false, [this](Timer&) {
        pendingRun_ = nullptr;
        run();
    });
}

// Ends what could still call back into this object: the timer, the observers and the overlay
// threads, which are waited for. Calling it again is harmless, as the destructor does after an
// earlier shutdown.
void SRMapViewRequestCore::shutdown()
{
    if (pendingRun_)
        pendingRun_->invalidate();
    pendingRun_ = nullptr;
    requestObservations_.clear();
    progressCancel_ = ObserverToken();
    overlay_.stop();
}

// Adds the ways found to the request and sends it once more, so that they are drawn. It does not
// go through runWithImageSize(), which would remove the paths again and start another lookup.
void SRMapViewRequestCore::addOSMHintPathDics(const Array& entries)
{
    auto* own = as<VIZMapRequest>(mapRequest_.get());
    if (!own)
        return;
    for (const Ref<Object>& each : entries) {
        auto* entry = as<Dictionary>(each.get());
        auto* nodes = entry ? as<Array>(entry->objectForKey("nodeArray")) : nullptr;
        auto* publicID = entry ? as<Number>(entry->objectForKey("publicID")) : nullptr;
        if (nodes && publicID)
            own->addOSMHintPathForNodeArray(nodes, publicID);
    }
    owner_.mapRequestChanged();
    // The second send brings an answer of its own and has to be counted like any run.
    ++runsSent_;
    if (!own->sendRequest())
        --runsSent_;
}

// The kind doubles as the item's index in the pop-up and is checked against its item count. Only
// the settings for requests to come change here; a request in use is exchanged by
// serverPopUpClicked().
void SRMapViewRequestCore::selectMapServer(int32_t kind, PopUpButton* popUp)
{
    if (popUp && kind >= 0 && static_cast<size_t>(kind) < popUp->numberOfItems())
        popUp->selectItemAtIndex(static_cast<size_t>(kind));
    if (FBMapView* view = mapView_.get())
        view->setDrawInDrawRect(kind == mapViewOwnEngineKind);
    SRMapRequest::setMapserver(kind);
    // The own engine also takes over routing and locating; other kinds leave those two settings as
    // they are.
    if (kind == mapViewOwnEngineKind) {
        SRRouteRequest::setServerType(mapViewOwnEngineServerType);
        SRLocateRequest::setServerType(mapViewOwnEngineServerType);
    }
}

void SRMapViewRequestCore::serverPopUpClicked(PopUpButton* popUp)
{
    if (!popUp)
        return;
    selectMapServer(static_cast<int32_t>(popUp->indexOfSelectedItem()), popUp);
    if (mapRequest_) {
        adjustMapRequestClassToMapServer(SRMapRequest::mapserver());
        run();
    }
}

// Gives the selected section back only when it is too small to zoom to. No value means either that
// the zoom was started or that there was no rectangle or request.
std::optional<Rect> SRMapViewRequestCore::zoomToSelection(Notification& notification)
{
    auto* text = notification.userInfo() ? as<String>(notification.userInfo()->objectForKey("rect")) : nullptr;
    if (!text || !mapRequest_)
        return std::nullopt;
    const Rect pixels = rectFromText(*text);
    const Rect selected = gpsRectForSelection(pixels);
    // Both sides must be longer than 25 pixels, so a selection of 25 by 100 is returned and not
    // zoomed to.
    if (pixels.size.width > mapViewZoomingSelection && pixels.size.height > mapViewZoomingSelection) {
        mapRequest_->setVisibleRect(selected);
        run();
        return std::nullopt;
    }
    return selected;
}

Ref<Array> SRMapViewRequestCore::objectIDsOfSelection(Notification& notification)
{
    auto* text = notification.userInfo() ? as<String>(notification.userInfo()->objectForKey("rect")) : nullptr;
    // Null stands for a missing rectangle or request, while a selection without objects gives an
    // empty array. Identifiers that yield no object ID are left out.
    if (!text || !mapRequest_)
        return nullptr;
    Array::Elements objectIDs;
    if (Ref<Array> identifiers = mapRequest_->objectStringIdentifiersForObjectsInPixelRect(rectFromText(*text)))
        for (const Ref<Object>& each : *identifiers)
            if (Ref<OVObjectID> objectID = OVObjectID::objectIDWithStringRepresentation(as<String>(each.get())))
                objectIDs.push_back(objectID);
    return Array::withElements(std::move(objectIDs));
}

void SRMapViewRequestCore::showPressedPosition(Notification& notification, TextField* xField, TextField* yField)
{
    auto* text = notification.userInfo() ? as<String>(notification.userInfo()->objectForKey("mouseDownLoc")) : nullptr;
    if (!text || text->length() == 0 || !mapRequest_)
        return;
    // The position goes through the request, which knows the section shown; either field may be
    // missing.
    const Point position = mapRequest_->gpsFromPixel(pointFromText(*text));
    if (xField)
        xField->setDoubleValue(static_cast<float>(position.x));
    if (yField)
        yField->setDoubleValue(static_cast<float>(position.y));
}

void SRMapViewRequestCore::windowDidResize()
{
    Ref<FBMapView> view(mapView_.get());
    Ref<String> vector = as<String>(UserDefaults::standardUserDefaults().objectForKey(*"OSM_USEVECTOR"_s));
    // With vector drawing on the own engine, the shapes at hand are prepared again for the new
    // size and no run is needed. In other cases the path being made is dropped and a delayed run
    // fetches a new map.
    if (view && vector && vector->isEqualToASCII("YES") && SRMapRequest::serverType() == mapViewOwnEngineServerType) {
        if (mapRequest_)
            mapRequest_->setImageSize(imageSize());
        view->prepareOSMDrawing();
        view->decodeShapeData();
        view->setNeedsDisplay(true);
        return;
    }
    if (view)
        view->discardObjectsBeingCreated();
    runLater();
}

Ref<Array> SRMapViewRequestCore::dropPboardTypes() { return Array::withObjects({"SRMapPresentableObjectPboardType"_s}); }

// Answers null for each drop it cannot use: another type, no data, too much data, unreadable
// content or an empty list. The caller therefore never gets an empty array.
Ref<Array> SRMapViewRequestCore::presentableObjectsOfDrop(DraggingInfo* info)
{
    Pasteboard* pasteboard = info ? info->draggingPasteboard() : nullptr;
    if (!pasteboard || !pasteboard->availableTypeFromArray(*dropPboardTypes()))
        return nullptr;
    Ref<Data> data = pasteboard->dataForType(*"SRMapPresentableObjectPboardType"_s);
    // The length is checked before decoding; exactly 1048576 bytes are still accepted.
    if (!data || data->length() > mapViewLargestDrop)
        return nullptr;
    Ref<Array> objects;
    try {
        // The decoder is given the list of expected classes, and a result that is not an array
        // becomes null.
        objects = as<Array>(SRDeserializer::deserializedObjectOfClassesFromData(*data, mapViewDropClasses()));
    } catch (const Exception& exception) {
        SRLog("A drop on the map could not be read: %@", &exception.reason());
    }
    return objects && objects->count() > 0 ? objects : nullptr;
}
