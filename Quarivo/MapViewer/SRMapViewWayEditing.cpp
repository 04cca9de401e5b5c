// The way editing of the map viewer: drawn paths copied as point-list text or stored as overlay
// ways of the track-records database, pasted ways, and the removal of ways and hint paths.

#include "Quarivo/MapViewer/SRMapViewController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Mapestra/MapClient/VIZMapRequest.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Application/AlertPanel.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/MapViewer/SRMapViewTrackEditorController.h"

namespace {

// Counted in UTF-8 bytes, 1,048,576 in all. A text of exactly that size still passes, as only a
// larger one is refused. pasteWay checks it before parsing, so an oversized text is not split into
// points first.
constexpr size_t pastedWayLargestText = 1024 * 1024;
constexpr size_t pastedWayMostPoints = 10000;

// Copying a way and pasting one must name the same pasteboard type, so both go through this
// function. The text is made at the first call and lives on, so the returned reference stays
// valid.
const String& nodesPboardType()
{
    static const Ref<String> type = "SRNodesPboardType"_s;
    return *type;
}

// A button that is not connected counts as off, and every non-zero state counts as on.
bool wayEditingSwitchIsOn(const Button* button) { return button && button->state() != 0; }

// Stores an overlay way of the points (point texts on earth) in a track-records context of its own;
// nothing without the track-records database.
void storeOverlayWay(const Array& gpsPoints, long kind)
{
    // The text is made first, so points without a text form open no context. The return below
    // covers both a missing text and a missing database, and in neither case is there a context to
    // shut down.
    Ref<String> text = SRMapViewController::stringRepresentationForPointStrings(&gpsPoints);
    Ref<OVDatabaseEditingContext> context = text ? OVUDPMultiThreading::editingContextForTrackRecords() : nullptr;
    if (!context)
        return;
    // An Exception thrown while the way is made, filled or saved is shown as a message and goes no
    // further. The context is therefore shut down on that path too, and the caller can still reset
    // its switch.
    try {
        auto way = context->createObjectForEntity(context->model()->entityNamed(*"OverlayWay"_s).get());
        context->insertObject(*way);
        way->takeValueForKey(text.get(), "stringRep"_s.get());
        // Floored, as the overlay lookup keys its tiles.
        const Point last = pointFromText(*static_cast<String*>(gpsPoints.lastObject()));
        // The way is filed under a single tile, that of its last point: a way A, B, C is keyed by
        // C alone. The list must not be empty here, which the caller ensures by checking its
        // count.
        way->takeValueForKey(VIZMapTile::hashKeyForPointDetailLevel(last, 2).get(), "fineTile"_s.get());
        way->takeValueForKey(Number::numberWithLongLong(kind).get(), "kind"_s.get());
        context->saveChanges();
    } catch (const Exception& exception) {
        SRErrorManager::outputMessage(exception.reason());
    }
    context->shutdown();
}

// Deletes the overlay way of the public ID (the negated primary key) when it is stored.
void deleteOverlayWay(const Number& publicID)
{
    Ref<OVDatabaseEditingContext> context = OVUDPMultiThreading::editingContextForTrackRecords();
    if (!context)
        return;
    try {
        // The sign is turned back to reach the row: public ID -42 looks up primary key 42.
        Ref<OVObject> way = context->objectWithPrimaryKey(Number::numberWithLongLong(-publicID.longLongValue()).get(), *"OverlayWay"_s);
        // Changes are saved only when a way was found and the context accepted its deletion.
        if (way && context->deleteObject(*way))
            context->saveChanges();
    } catch (const Exception& exception) {
        SRErrorManager::outputMessage(exception.reason());
    }
    context->shutdown();
}

} // namespace

// Takes the drawn path as pixel texts and makes a second list in earth coordinates. The earth
// points go to the copying and storing of ways, while the hint path drawn otherwise is built from
// the pixels.
void SRMapViewController::mapViewCreatedPath(Notification& notification)
{
    SRMapRequest* request = core_.mapRequest();
    auto* pixels = notification.userInfo() ? as<Array>(notification.userInfo()->objectForKey("path")) : nullptr;
    if (!request || !pixels)
        return;
    Array::Elements gps;
    for (const Ref<Object>& each : *pixels)
        gps.push_back(textFromPoint(request->gpsFromPixel(pointFromText(*static_cast<String*>(each.get())))));
    // Read before the path is handled, because handling turns the create switch off. Read
    // afterwards, that switch would look off and the map would run a second time.
    const bool eitherSwitchOn = wayEditingSwitchIsOn(recordWaySwitch_.get()) || wayEditingSwitchIsOn(createOSMWayButton_.get());
    if (!handledMapViewCreatedPath(Array::withElements(std::move(gps)).get(), request))
        request->addHintPathForPixelArray(pixels, Color::greenColor().get());
    mapRequestChanged();
    // With both switches off, this run draws the new green hint path. With the create switch on,
    // handledMapViewCreatedPath has already run the map, and copying a way adds nothing to it.
    if (!eitherSwitchOn)
        run();
}

// Returns whether a switch claimed the path; false leaves it to the caller. The record switch is
// asked first, so with both switches on the path is copied and not stored.
bool SRMapViewController::handledMapViewCreatedPath(const Array* gpsPoints, SRMapRequest* request)
{
    if (wayEditingSwitchIsOn(recordWaySwitch_.get())) {
        Ref<String> text = stringRepresentationForPointStrings(gpsPoints);
        Pasteboard& pasteboard = Pasteboard::generalPasteboard();
        pasteboard.declareTypes(*Array::withObjects({Ref<String>(const_cast<String*>(&nodesPboardType()))}), nullptr);
        pasteboard.setString(text ? *text : *""_s, nodesPboardType());
        SRErrorManager::errorCode(50, *"Quarivo"_s);
        return true;
    }
    Button* create = createOSMWayButton_.get();
    if (!wayEditingSwitchIsOn(create))
        return false;
    // Storing needs a VIZMapRequest and at least one point. Otherwise nothing is stored, yet the
    // path still counts as handled. The kind is the index of the selected menu entry, or 0 without
    // a menu.
    if (as<VIZMapRequest>(request) && gpsPoints && gpsPoints->count() > 0) {
        PopUpButton* kinds = kindSelPopUp_.get();
        storeOverlayWay(*gpsPoints, kinds ? static_cast<long>(kinds->indexOfSelectedItem()) : 0);
    }
    // The create switch serves one path and then goes off, whereas the record switch stays on for
    // further copies.
    create->setState(0);
    run();
    return true;
}

// Pasting sets the switches as if the user were about to draw a way and then hands the points to
// handledMapViewCreatedPath. The record switch has to go off, since that method would otherwise
// copy the points back to the pasteboard instead of storing them.
void SRMapViewController::pasteWay()
{
    if (Button* record = recordWaySwitch_.get())
        record->setState(0);
    if (Button* create = createOSMWayButton_.get())
        create->setState(1);
    SRMapRequest* request = core_.mapRequest();
    if (!as<VIZMapRequest>(request))
        return;
    Ref<String> text = Pasteboard::generalPasteboard().stringForType(nodesPboardType());
    if (!text)
        return;
    if (text->utf8().size() > pastedWayLargestText) {
        SRLog("A pasted way of more than %d bytes is refused", static_cast<int>(pastedWayLargestText));
        Application::beep();
        return;
    }
    Ref<Array> points = pointStringsForStringRepresentation(text.get());
    // Exactly 10000 points are still accepted; 10001 are refused with a log line and a beep.
    if (points && points->count() > pastedWayMostPoints) {
        SRLog("A pasted way of more than %d points is refused", static_cast<int>(pastedWayMostPoints));
        Application::beep();
        return;
    }
    if (points)
        handledMapViewCreatedPath(points.get(), request);
    mapRequestChanged();
}

// Removes the selected path. With a VIZMapRequest the way behind it is deleted by its public ID;
// with any other request the path is first offered to handledMapViewRemovedPath.
void SRMapViewController::deleteOSM()
{
    SRHintPath* path = selectedHintPath();
    SRMapRequest* request = core_.mapRequest();
    if (!path || !request)
        return;
    if (auto* own = as<VIZMapRequest>(request)) {
        Ref<Number> publicID = VIZMapRequest::publicIDForHintPath(path);
        if (!publicID)
            return;
        // A negative ID marks an overlay way, whose row in the track-records database has to go as
        // well. The request is told of the deletion for either sign.
        if (publicID->longLongValue() < 0)
            deleteOverlayWay(*publicID);
        own->deleteWayWithPublicID(publicID.get());
    } else if (!handledMapViewRemovedPath(path, request).value_or(false)) {
        // Reached when the removal was declined or got no answer, since an empty result counts as
        // false.
        request->removeHintPath(path);
    }
    mapRequestChanged();
    if (TableView* table = presentableObjectsTableView_.get())
        table->deselectAll(nullptr);
    run();
}

void SRMapViewController::deleteSelectedWay(Object* sender)
{
    Window* window = mainWin_.get();
    TableView* table = presentableObjectsTableView_.get();
    // Deletes only while the table has the keyboard focus, so the command does not remove a way
    // while another control is in use.
    if (window && table && window->firstResponder() == table)
        deleteOSM();
}

void SRMapViewController::clearWayList()
{
    // Empties the request's list of paths; the rows of stored overlay ways are not touched.
    if (SRMapRequest* request = core_.mapRequest())
        request->removeAllHintPaths();
    mapRequestChanged();
}

// Choosing a kind also switches way creation on. The kind itself is read later, when the next path
// is stored.
void SRMapViewController::highwayKindSelected()
{
    if (Button* create = createOSMWayButton_.get())
        create->setState(1);
}

void SRMapViewController::showDetails()
{
    SRHintPath* path = selectedHintPath();
    if (!path || !as<VIZMapRequest>(core_.mapRequest())) {
        Application::beep();
        return;
    }
    Ref<Number> publicID = publicIDForHintPath(path);
    if (!publicID)
        return;
    // A positive ID brings up message 49 first, but the editor opens afterwards in either case.
    if (publicID->longLongValue() > 0)
        SRErrorManager::errorCode(49, *"Quarivo"_s);
    SRMapViewTrackEditorController& editor = SRMapViewTrackEditorController::sharedController();
    editor.setHintPath(path, this);
    editor.showMainWin();
}

void SRMapViewController::updateMapRect()
{
    const auto translated = [](const char* key) { return SRErrorManager::messageForErrorIdent(*String::withUTF8(key), *"Quarivo"_s); };
    // "No" is the default button, so the default answer leaves the database as it is. Any other
    // result goes on to the update.
    if (runAlertPanel(translated("Attention").get(), translated("48").get(), translated("No").get(), translated("Yes").get(), nullptr)
        == AlertDefaultReturn)
        return;
    if (auto* own = as<VIZMapRequest>(core_.mapRequest()))
        own->updateDatabaseData();
    else
        Application::beep();
}

Ref<Number> SRMapViewController::publicIDForHintPath(const SRHintPath* path) const
{
    return path && as<VIZMapRequest>(core_.mapRequest()) ? VIZMapRequest::publicIDForHintPath(path) : nullptr;
}

Ref<Dictionary> SRMapViewController::infoDicForWayWithPublicID(Object* publicID) const
{
    auto* own = as<VIZMapRequest>(core_.mapRequest());
    return own && publicID ? own->infoDicForWayWithPublicID(publicID) : nullptr;
}

// Passes the values on to a VIZMapRequest and runs the map again so that it is drawn with them;
// with any other request nothing happens.
void SRMapViewController::setWayValues(Object* name, Object* maxHeight, Object* maxSpeed, Object* maxWeight, Object* streetCategory, Object* publicID)
{
    auto* own = as<VIZMapRequest>(core_.mapRequest());
    if (!own)
        return;
    own->setName(name, maxHeight, maxSpeed, maxWeight, streetCategory, publicID);
    run();
}
