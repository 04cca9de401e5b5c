// The map viewer's tracks and timber piles: the track list of the track-records database fetched
// for the section and a day, the timber piles of the generic client's database, both drawn as
// track lines, and their GPX export.

#include "Quarivo/MapViewer/SRMapViewController.h"

#include "Appterra/Desktop/Panels/ProgressIndicatorController.h"
#include "Appterra/Desktop/Tables/FBColumnAssociation.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/ChangePropagation/OVUDPMultiThreading.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Formatters/DateFormatter.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/MapViewer/SRMapViewOverlay.h"
#include "Quarivo/MapViewer/SRTrackSegments.h"

namespace {

// A section of more tiles than this is fetched by ranges of "x" and "y" instead of tile keys.
constexpr int64_t largestTrackTileCount = 400;

// A switch the form does not have counts as off.
bool switchIsOn(const Button* button) { return button && button->state() != 0; }

Ref<OVQualifier> keyValue(const char* key, const char* selector, Ref<Object> value)
{
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector(selector), std::move(value));
}

Ref<OVQualifier> andOf(Array::Elements qualifiers)
{
    return OVAndQualifier::qualifierWithQualifierArray(*Array::withElements(std::move(qualifiers)));
}

// The records of users, of vehicles, or both (none).
Ref<OVQualifier> recordKindQualifier(bool purchasers, bool drivers)
{
    // Users' records are told from vehicles' records by whether "userId" is set. With both kinds
    // wanted the result is null, which callers take as no condition at all.
    if (!drivers)
        return OVKeyIsNotNullQualifier::qualifierWithKey(*"userId"_s);
    if (!purchasers)
        return OVKeyIsNullQualifier::qualifierWithKey(*"userId"_s);
    return nullptr;
}

// The records whose fine tile lies in the section: by their tile keys, or for a section of more
// than largestTrackTileCount tiles by the ranges of "x" and "y" those tiles cover.
Ref<OVQualifier> sectionQualifier(const Rect& section)
{
    // The corners become fine integers, which count hundredths of a record's "x" and "y"; the
    // divisions by 100 below turn them back.
    const int32_t left = VIZMapTile::fineIntegerForDouble(section.origin.x);
    const int32_t right = VIZMapTile::fineIntegerForDouble(section.origin.x + section.size.width);
    const int32_t bottom = VIZMapTile::fineIntegerForDouble(section.origin.y);
    const int32_t top = VIZMapTile::fineIntegerForDouble(section.origin.y + section.size.height);
    const int32_t step = VIZMapTile::intSizeForDetailLevel(2);
    // This is the number of keys the loops below would make, worked out before any is made. With a
    // step of 10, a span from 1000 to 1050 gives 50 / 10 + 1 = 6 columns. The product is taken in
    // 64 bits, so that a very large section does not overflow it.
    const int64_t count = (static_cast<int64_t>(right - left) / step + 1) * (static_cast<int64_t>(top - bottom) / step + 1);
    // A section of 20 by 20 tiles (400) still goes by keys, one of 21 by 20 (420) by ranges. The
    // upper bounds are exclusive and one hundredth further on, so that the last one counts in
    // full: left 1000 and right 1050 give x >= 10.00 and x < 10.51.
    if (count > largestTrackTileCount)
        return andOf({keyValue("x", "isGreaterThanOrEqualTo:", Number::numberWithDouble(left / 100.0)),
            keyValue("x", "isLessThan:", Number::numberWithDouble((right + 1) / 100.0)),
            keyValue("y", "isGreaterThanOrEqualTo:", Number::numberWithDouble(bottom / 100.0)),
            keyValue("y", "isLessThan:", Number::numberWithDouble((top + 1) / 100.0))});
    Array::Elements keys;
    // Both ends are included, so a section without width or height still yields one row or column
    // of keys.
    for (int32_t fineX = left; fineX <= right; fineX += step)
        for (int32_t fineY = bottom; fineY <= top; fineY += step)
            keys.push_back(VIZMapTile::keyForFineX(fineX, fineY));
    return OVInQualifier::qualifierWithKey(*"fineTile"_s, Array::withElements(std::move(keys)));
}

// Takes the date's own hours, minutes and seconds off again: 14:35:20 goes back by 14 h, 35 min
// and 20 s to 00:00:00 of the same day.
Ref<Date> startOfDay(const Date& date) { return date.dateByAddingYears(0, 0, 0, -date.hourOfDay(), -date.minuteOfHour(), -date.secondOfMinute()); }

// Fetches the group with statement logging on, under the progress panel of the title.
void fetchShowingProgress(OVDisplayGroup& group, const String& title)
{
    ProgressIndicatorController& progress = ProgressIndicatorController::sharedController();
    progress.setTitle(const_cast<String*>(&title));
    progress.setMessageDisplay(SRErrorManager::messageForErrorCode(47, *"Quarivo"_s).get(), true);
    progress.orderFront();
    OVDatabaseChannel::setVersatile(true);
    // An Exception is reported and ends here, so that the logging is switched off and the panel
    // hidden after a failed fetch too. The callers are not told and go on with what the group
    // holds.
    try {
        group.fetch();
    } catch (const Exception& exception) {
        SRErrorManager::reportException(exception);
    }
    OVDatabaseChannel::setVersatile(false);
    progress.hide();
}

Ref<Array> sortOrderings(std::initializer_list<const char*> keys)
{
    // The order of the keys is their precedence: a later key decides only between objects equal in
    // the earlier ones.
    Array::Elements orderings;
    for (const char* key : keys)
        orderings.push_back(SRSortOrdering::sortOrderingWithKey(*String::withUTF8(key), true));
    return Array::withElements(std::move(orderings));
}

} // namespace

void SRMapViewController::setUpTrackControls()
{
    if (TextField* day = fetchTracksFromField_.get()) {
        // The formatter lets the field hold a Date, which is the type fetchTracks looks for in its
        // object value; with anything else there the fetch has no limit by day.
        day->setFormatter(make<DateFormatter>(*"%Y-%m-%d"_s, true).get());
        day->setObjectValue(startOfDay(*Date::date()).get());
        day->setTarget(this);
        day->setAction(Selector("fetchTracks"));
    }
    // The lines drawn are those of the selected rows, and updateTracks selects all rows, so the
    // lists must allow more than one.
    for (TableView* table : {trackTableView_.get(), polterTableView_.get()})
        if (table)
            table->setAllowsMultipleSelection(true);
    // A record's day and time of day in the width the list has.
    if (TableColumn* time = trackTableView_ ? trackTableView_->tableColumnWithIdentifier(*"date"_s) : nullptr)
        time->dataCell()->setFormatter(make<DateFormatter>(*"%m-%d %H:%M"_s, false).get());
}

void SRMapViewController::bindTable(TableView* table, OVDisplayGroup& group)
{
    // The delegate is set before the test for a table, so that selection changes of a group
    // without a list still reach displayGroupDidChangeSelection.
    group.setDelegate(this);
    if (!table)
        return;
    for (const Ref<TableColumn>& column : table->tableColumns()) {
        column->setEditable(false);
        auto association = FBAssociation::associationWithObject<FBColumnAssociation>(column.get());
        // The column's identifier serves as the key whose value the column shows, so identifiers
        // in the form must be keys of the group's entity.
        association->bindAspect(&"value"_key, &group, as<String>(column->identifier()));
        association->establishConnection();
    }
}

OVDisplayGroup* SRMapViewController::trackDisplayGroup()
{
    // The group is made on first use and kept until shutdownTracks. After a failure below no group
    // is kept, so the next call tries again.
    if (trackDisplayGroup_ || !trackTableView_)
        return trackDisplayGroup_.get();
    trackContext_ = OVUDPMultiThreading::editingContextForTrackRecords();
    if (!trackContext_) {
        SRLog("No track-records database is configured: the map viewer shows no tracks");
        return nullptr;
    }
    trackDisplayGroup_ = OVDisplayGroup::createDisplayGroupForEntityNamed(*"TrackRecord"_s, trackContext_.get());
    if (!trackDisplayGroup_) {
        SRLog("The track-records model has no TrackRecord: the map viewer shows no tracks");
        return nullptr;
    }
    // updateTrackPath draws runs of neighbouring records as lines, so the records of one vehicle
    // and user must stand together and in order of time.
    trackDisplayGroup_->setSortOrderings(sortOrderings({"vehicleId", "userId", "date", "trackrecordId"}).get());
    trackDisplayGroup_->setFetchOnLoad(false);
    bindTable(trackTableView_.get(), *trackDisplayGroup_);
    return trackDisplayGroup_.get();
}

void SRMapViewController::fetchTracks()
{
    SRMapRequest* request = core_.mapRequest();
    OVDisplayGroup* group = trackDisplayGroup();
    const bool purchasers = switchIsOn(purchaserSwitch_.get());
    const bool drivers = switchIsOn(driverSwitch_.get());
    // Tested ahead of the request and the group, so that the beep comes even when there is nothing
    // to fetch from.
    if (!purchasers && !drivers) {
        Application::beep();
        return;
    }
    if (!request || !group)
        return;
    Array::Elements qualifiers {sectionQualifier(request->visibleRect())};
    auto* day = fetchTracksFromField_ ? as<Date>(fetchTracksFromField_->objectValue()) : nullptr;
    // With users' records wanted, the fetch covers one day, from its midnight up to but not
    // including the next: for the 3rd, from 00:00 on the 3rd to before 00:00 on the 4th. A date
    // from timestamp() replaces the field's day, but only while the field holds one.
    if (day && purchasers) {
        Ref<Date> timestamped = timestamp();
        Ref<Date> from = startOfDay(timestamped ? *timestamped : *day);
        qualifiers.push_back(keyValue("date", "isGreaterThanOrEqualTo:", from));
        qualifiers.push_back(keyValue("date", "isLessThan:", from->dateByAddingYears(0, 0, 1, 0, 0, 0)));
    } else if (day) {
        // For vehicles alone the range is open to the end and starts at the field's exact value,
        // which is not cut back to midnight.
        qualifiers.push_back(keyValue("date", "isGreaterThanOrEqualTo:", Ref<Date>(day)));
    }
    if (Ref<OVQualifier> kind = recordKindQualifier(purchasers, drivers))
        qualifiers.push_back(kind);
    // This condition goes to the data source and limits what is read from the database; the
    // qualifier that updateTracks and updateTrackPath set on the group only filters records
    // already fetched.
    group->dataSource()->setAuxiliaryQualifier(andOf(std::move(qualifiers)).get());
    fetchShowingProgress(*group, *"Tracks"_s);
    updateTracks();
}

// Null leaves the choice of the day to the field in fetchTracks.
Ref<Date> SRMapViewController::timestamp() { return nullptr; }

void SRMapViewController::updateTracks()
{
    OVDisplayGroup* group = trackDisplayGroup_.get();
    if (!group)
        return;
    // Works on the fetched records without a new fetch. It also displaces the section's qualifier,
    // which updateTrackPath notices and sets again.
    group->setQualifier(recordKindQualifier(switchIsOn(purchaserSwitch_.get()), switchIsOn(driverSwitch_.get())).get());
    group->updateDisplayedObjects();
    // The new selection is reported to displayGroupDidChangeSelection, which has the lines drawn.
    group->selectAll();
}

void SRMapViewController::updateTrackPath()
{
    SRMapRequest* request = core_.mapRequest();
    FBMapView* view = mapView_.get();
    if (!request || !view)
        return;
    const Rect section = request->visibleRect();
    std::vector<std::vector<Point>> paths;
    if (OVDisplayGroup* group = trackDisplayGroup_.get()) {
        // The displayed records are those of the section already while the group keeps the
        // section's qualifier (each fetch and updateTracks set another one).
        if (!trackSectionQualifier_ || group->qualifier() != trackSectionQualifier_.get() || section != trackSection_) {
            // The qualifier and its rectangle are stored before the displayed objects are updated:
            // should that update report a changed selection and lead back here, the test above
            // finds the section unchanged and does not filter again.
            trackSectionQualifier_ = andOf(VIZMapTile::nodeQualifiersForRect(section)->elements());
            trackSection_ = section;
            group->setQualifier(trackSectionQualifier_.get());
            group->updateDisplayedObjects();
        }
        // Read after the filtering, which can change what is selected.
        Ref<Array> selected = group->selectedObjects();
        std::vector<SRTrackSegments::TrackPoint> points;
        points.reserve(selected->count());
        for (const Ref<Object>& each : *selected)
            points.push_back(SRTrackSegments::trackPointOfRecord(*each));
        // Each range runs from begin up to but not including end and becomes a line of its own:
        // ranges 0 to 3 and 3 to 5 draw records 0, 1, 2 and records 3, 4, with no stroke between 2
        // and 3. A record without a position is left out, and its neighbours are joined directly.
        for (const auto& [begin, end] : SRTrackSegments::segmentRanges(points)) {
            std::vector<Point>& path = paths.emplace_back();
            for (size_t at = begin; at < end; ++at)
                if (points[at].hasPosition)
                    path.push_back(request->pixelFromGPS(makePoint(points[at].x, points[at].y)));
        }
    }
    // Before the first fetch of piles there is no group, and the empty array lets the loop below
    // run zero times.
    Ref<Array> piles = polterDisplayGroup_ ? polterDisplayGroup_->selectedObjects() : Array::array();
    for (const Ref<Object>& pile : *piles)
        for (const char* key : {"arrivalPath", "departurePath"})
            if (auto* route = as<String>(nilForNull(pile->valueForKey(*String::withUTF8(key))).get())) {
                // A pile adds up to two lines, one for each of its routes that is set; a missing
                // or Null route adds none.
                std::vector<Point>& path = paths.emplace_back();
                const Ref<Array> nodes = SRMapViewOverlay::nodeArrayForOverlayText(*route);
                for (const Ref<Object>& node : *nodes) {
                    auto* entry = static_cast<Dictionary*>(node.get());
                    // Each node must be a dictionary with a Number under both "x" and "y"; the
                    // positions on earth become pixels of the present section, so the lines hold
                    // for this section only.
                    path.push_back(request->pixelFromGPS(
                        makePoint(as<Number>(entry->objectForKey("x"))->floatValue(), as<Number>(entry->objectForKey("y"))->floatValue())));
                }
            }
    try {
        // The new paths replace the former ones, so an empty selection in both lists hands the
        // view an empty set of lines.
        view->setTrackPoints(std::move(paths));
        view->updateDrawPath();
    } catch (const Exception& exception) {
        SRLog("localException %@", &exception.reason());
    }
}

void SRMapViewController::displayGroupDidChangeSelection(Notification* notification)
{
    Object* group = notification ? notification->object().get() : nullptr;
    // The test for null comes first because a group not made yet is null too, and a notification
    // without an object would otherwise match it.
    if (group && (group == trackDisplayGroup_.get() || group == polterDisplayGroup_.get()))
        updateTrackPath();
}

void SRMapViewController::fetchPoltersInRect()
{
    OVEditingContext* context = editingContext();
    SRMapRequest* request = core_.mapRequest();
    if (!context || !request)
        return;
    // Made once in the generic client's editing context and reused by later fetches, which only
    // exchange the condition on the data source.
    if (!polterDisplayGroup_) {
        polterDisplayGroup_ = OVDisplayGroup::createDisplayGroupForEntityNamed(*"Hauvero_TimberItem"_s, context);
        if (!polterDisplayGroup_) {
            SRLog("The database knows no timber piles: the map viewer lists none");
            return;
        }
        polterDisplayGroup_->setSortOrderings(sortOrderings({"identification"}).get());
        polterDisplayGroup_->setFetchOnLoad(false);
        bindTable(polterTableView_.get(), *polterDisplayGroup_);
    }
    // A copy of the elements, so the condition added next leaves the array they came from
    // unchanged.
    Array::Elements qualifiers = VIZMapTile::polterQualifiersForRect(request->visibleRect())->elements();
    // Piles without an arrival route are not fetched, even when they have a departure route.
    qualifiers.push_back(OVKeyIsNotNullQualifier::qualifierWithKey(*"arrivalPath"_s));
    polterDisplayGroup_->dataSource()->setAuxiliaryQualifier(andOf(std::move(qualifiers)).get());
    fetchShowingProgress(*polterDisplayGroup_, *"Polters"_s);
}

void SRMapViewController::openPolter()
{
    Object* pile = polterDisplayGroup_ ? polterDisplayGroup_->selectedObject() : nullptr;
    if (!pile)
        return;
    // No client, a client of another class and a client without a form all end in a null form, and
    // so in the beep.
    auto* client = dynamic_cast<NativeSuperController*>(genericMapViewClient_.get());
    FBMarkupController* form = client ? client->formController() : nullptr;
    if (!form) {
        Application::beep();
        return;
    }
    form->openViewerForObject(pile);
}

Ref<Object> SRMapViewController::ownValueForKey(const String& key)
{
    // Both keys are answered from the selected objects, the same ones updateTrackPath draws, and
    // not from the whole lists. Without a group the data is built from an empty array.
    if (key.isEqualToASCII("trackData"))
        return SRTrackSegments::gpxTrackData(trackDisplayGroup_ ? *trackDisplayGroup_->selectedObjects() : *Array::array());
    if (key.isEqualToASCII("routeData"))
        return SRTrackSegments::gpxRouteData(polterDisplayGroup_ ? *polterDisplayGroup_->selectedObjects() : *Array::array());
    return nullptr;
}

void SRMapViewController::exportGPX()
{
    Ref<SavePanel> panel = SavePanel::savePanel();
    panel->setPrompt(*"Export"_s);
    panel->setTitle(*"Export GPX"_s);
    panel->setRequiredFileType(nullptr);
    // Only an answer of 1 confirms the panel; otherwise nothing is written.
    if (panel->runModal() != 1 || !panel->filename())
        return;
    writeGPXToPath(*panel->filename());
}

bool SRMapViewController::writeGPXToPath(const String& path)
{
    // The template comes from the resources on each export. Its absence is only logged, whereas a
    // file that cannot be written is also reported to the user below.
    Ref<String> templatePath = pathForResource(*"ExportTracks"_s, &*"gpx"_s, *"Quarivo"_s);
    Ref<String> gpxTemplate = templatePath ? String::withContentsOfFile(*templatePath, StringEncoding::UTF8) : nullptr;
    if (!gpxTemplate) {
        SRLog("The template ExportTracks.gpx is missing: no GPX file is written");
        return false;
    }
    // The placeholders are filled with this controller's values, the selected tracks and routes of
    // ownValueForKey among them.
    Ref<String> gpx = stringAfterFillingPlaceHoldersFromObject(*gpxTemplate, this, PlainTextDocumentFormat);
    if (gpx && gpx->writeToFile(path, true, StringEncoding::UTF8))
        return true;
    // The table's 39 is the log-on alert's button: the failure has a text of its own.
    Ref<String> format = SRErrorManager::messageForErrorIdent(*"GPXNotWritten"_s, *"Quarivo"_s);
    // The text from the table is used as a format with the path as its one argument, so it may
    // hold a single %@. Without a text the message is the bare path.
    SRErrorManager::inputMessage(*String::withFormat(format ? format->utf8() : "%@", {FormatArgument(&path)}));
    return false;
}

void SRMapViewController::shutdownTracks()
{
    // The delegates go first, so that changes of selection while the groups are taken down no
    // longer call into this controller.
    for (OVDisplayGroup* group : {trackDisplayGroup_.get(), polterDisplayGroup_.get()})
        if (group)
            group->setDelegate(nullptr);
    // Only the context of the track records is shut down here; the piles' group works in the
    // context that editingContext() gave it, which is left alone.
    if (trackContext_)
        trackContext_->shutdown();
    // The section's qualifier goes together with its group, since updateTrackPath recognises a
    // filtered group by this very object.
    trackDisplayGroup_ = nullptr;
    trackSectionQualifier_ = nullptr;
    polterDisplayGroup_ = nullptr;
    trackContext_ = nullptr;
}
