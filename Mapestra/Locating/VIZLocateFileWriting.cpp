// The locate files written from the Location rows of the map database, and the Location row made
// on request.

#include "Mapestra/Locating/VIZLocateServerController.h"

#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Mapestra/Entities/Node.h"
#include "Mapestra/Entities/Way.h"
#include "Mapestra/Locating/VIZLocateFiles.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// "ZipCity.map" is written again after this many postal codes.
constexpr int zipCityWritingInterval = 31;

// Kinds in the "key_value" form that VIZOSMTagRule::proposedKind builds, as "place" with "city"
// gives "place_city". Only nodes of these kinds may lend their name to a location without a city.
constexpr std::array<std::string_view, 5> placeKinds {"place_city", "place_town", "place_village", "place_hamlet", "place_suburb"};

Ref<OVQualifier> equalQualifier(const char* key, Ref<Object> value)
{
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector("isEqualTo:"), std::move(value));
}

Ref<Array> fetched(OVEditingContext& context, const char* entityName, Ref<OVQualifier> qualifier)
{
    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8(entityName).get(), std::move(qualifier), nullptr);
    return context.objectsWithFetchSpecification(*specification);
}

// A database null and a value that is not a string both come back as null, so callers need just
// one test.
Ref<String> textOf(Object& object, const char* key) { return as<String>(nilForNull(object.valueForKey(*String::withUTF8(key)))); }

std::string utf8OrEmpty(const Ref<String>& text) { return text ? text->utf8() : std::string(); }

// The city of a location: its own, else the name of the place node that stands for it (stored
// as the location's city).
Ref<String> cityOfLocation(OVEditingContext& context, OVObject& location)
{
    if (Ref<String> city = textOf(location, "addr:city"))
        return city;
    // Looks for the nodes that refer to this location by its locationId. The first one with a
    // listed kind and a name wins; nodes lacking either are passed over.
    Ref<Array> places = fetched(context, "KindNode", equalQualifier("locationId", nilForNull(location.valueForKey("locationId"_key))));
    for (const auto& element : places->elements()) {
        auto* place = static_cast<OVObject*>(element.get());
        Ref<String> kind = textOf(*place, "kind");
        Ref<String> name = textOf(*place, "name");
        if (!kind || !name || std::find(placeKinds.begin(), placeKinds.end(), kind->utf8()) == placeKinds.end())
            continue;
        // This changes the fetched row in the editing context only. The caller has to save the
        // context, as writeTilesToPath does after each postal code.
        location.takeValueForKey(name.get(), &"addr:city"_key);
        SRLog("%@ had no addr:city! We have fixed this and set %@ kind %@", &location, name, kind);
        return name;
    }
    return nullptr;
}

// The position of a location: the centre of its way, else the point of its node.
std::optional<Point> positionOfLocation(OVObject& location)
{
    // The way takes precedence: a location that has one never falls back to its node.
    if (auto* way = as<Way>(nilForNull(location.valueForKey("way"_key)).get()))
        return way->centerPoint();
    if (auto* node = as<Node>(nilForNull(location.valueForKey("node"_key)).get()))
        return node->point();
    return std::nullopt;
}

bool writeText(const String& path, const std::string& text) { return Data::withString(text)->writeToFile(path, true); }

} // namespace

// Works out the range of postal codes and hands it to the overload that writes the files. path_ is
// set first and keeps the new path even when a check below returns false.
bool VIZLocateServerController::writeTilesToPath(const String& path)
{
    path_ = as<String>(path.copy());
    if (!zivazaVuzPath())
        return false;
    if (!editingContext_) {
        SRLog("No map database to write the locate files of %@ from", &path);
        return false;
    }
    // A number in the configuration wins; otherwise the smallest or largest zip of the CityNode
    // rows is used. Without either, the start is 0 and the stop is -1, an empty range, so the loop
    // over the codes does not run.
    auto bound = [&](const char* key, bool smallest) {
        if (std::optional<int> configured = intValueOf(config_->objectForKey(key)))
            return *configured;
        Ref<OVEntity> cityNodes = editingContext_->model()->entityNamed(*"CityNode"_s);
        Ref<Object> zip = smallest ? editingContext_->minForKey(*"zip"_s, *cityNodes, nullptr) : editingContext_->maxForKey(*"zip"_s, *cityNodes, nullptr);
        auto* text = as<String>(zip.get());
        return text ? text->intValue() : smallest ? 0 : -1;
    };
    writeTilesToPath(path, bound("startZip", true), bound("stopZip", false));
    return true;
}

// Handles both ends of the range inclusively. For each code it writes a tile file with one line
// per usable location and merges the average position of each city into the ZipCity lines.
bool VIZLocateServerController::writeTilesToPath(const String& path, int startZip, int stopZip)
{
    if (!editingContext_)
        return false;
    const Ref<String> zipCityPath = path.stringByAppendingPathComponent(*String::withUTF8(VIZLocateFiles::zipCityFileName));
    std::vector<std::string> zipCityLines;
    // The existing lines are the starting point, so entries for codes outside the range survive
    // the rewriting. A missing file simply starts an empty list.
    if (Ref<Data> existing = Data::withContentsOfFile(*zipCityPath)) {
        for (std::string_view line : VIZLocateFiles::lines(existing->view()))
            zipCityLines.emplace_back(line);
    }
    int codesSinceWriting = 0;
    for (int zip = startZip; zip <= stopZip; ++zip) {
        // The same text serves as the query value, the tile file name and the start of the ZipCity
        // prefix, so all three agree on how a code is written.
        const std::string code = VIZLocateFiles::zipText(zip);
        Ref<Array> locations = fetched(*editingContext_, "Location", equalQualifier("addr:postcode", String::withUTF8(code)));
        std::vector<std::pair<std::string, std::vector<Point>>> positionsByCity;
        std::vector<std::string> tileLines;
        for (const auto& element : locations->elements()) {
            auto* location = static_cast<OVObject*>(element.get());
            Ref<String> city = cityOfLocation(*editingContext_, *location);
            // A location without a city or without a position is left out of both the tile file
            // and the averages.
            std::optional<Point> position = city ? positionOfLocation(*location) : std::nullopt;
            if (!position)
                continue;
            // Grouping uses the text as it is written to the file, so names that fieldText makes
            // equal share one average, and the prefix comparison below sees the same form.
            const std::string cityText = VIZLocateFiles::fieldText(city->utf8());
            auto found = std::find_if(positionsByCity.begin(), positionsByCity.end(), [&](const auto& entry) { return entry.first == cityText; });
            if (found == positionsByCity.end())
                found = positionsByCity.insert(positionsByCity.end(), {cityText, {}});
            found->second.push_back(*position);
            tileLines.push_back(VIZLocateFiles::tileLine(cityText, utf8OrEmpty(textOf(*location, "addr:street")),
                utf8OrEmpty(textOf(*location, "addr:housenumber")), position->x, position->y));
        }
        bool wroteTile = false;
        // A code without usable locations writes nothing, and a tile file already there for it
        // stays as it was.
        if (!tileLines.empty()) {
            const Ref<String> tilePath = path.stringByAppendingPathComponent(*String::withUTF8(VIZLocateFiles::tileFileName(code)));
            wroteTile = writeText(*tilePath, VIZLocateFiles::joinedLines(tileLines));
            SRLog(wroteTile ? "Wrote %@" : "ATTENTION: %@ could not be created!", tilePath);
        }
        // Stores the cities that cityOfLocation filled in. It must come before the rollback below,
        // which would discard them.
        if (editingContext_->hasChanges())
            editingContext_->saveChanges();
        // Releases the objects of this code so that the context does not grow with every code of a
        // long range. The averages below still work because positionsByCity holds its own points
        // and strings.
        if (wroteTile) {
            editingContext_->rollback();
            editingContext_->discardFetchedObjects();
        }
        for (const auto& [city, positions] : positionsByCity) {
            // One position alone is not averaged, so any existing ZipCity line of that city stays
            // unchanged.
            if (positions.size() < 2)
                continue;
            double sumX = 0, sumY = 0;
            for (const Point& position : positions) {
                sumX += position.x;
                sumY += position.y;
            }
            const auto count = static_cast<double>(positions.size());
            // The plain mean of the coordinates: positions (2, 50) and (4, 51) give 3 and 50.5.
            const std::string line = VIZLocateFiles::zipCityLine(code, city, sumX / count, sumY / count);
            // The closing tab makes the city match as a whole field; without it, "Essen" would
            // also match a line for "Essen-Nord".
            const std::string prefix = code + "\t" + city + "\t";
            bool kept = false;
            // Runs backwards so that erasing a line does not shift those still to be visited.
            // Lines with the same code and city but other coordinates go, and an identical one
            // stays in place. For an old line, another city and the new line, index 2 sets kept,
            // index 1 is skipped and index 0 is erased.
            for (size_t index = zipCityLines.size(); index-- > 0;) {
                if (!zipCityLines[index].starts_with(prefix))
                    continue;
                if (zipCityLines[index] == line) {
                    kept = true;
                    continue;
                }
                SRLog("Removing entry at index %d", static_cast<int>(index));
                SRLog("Removed: %@", String::withUTF8(zipCityLines[index]));
                zipCityLines.erase(zipCityLines.begin() + static_cast<std::ptrdiff_t>(index));
            }
            // A new or changed entry goes to the end, so the file's lines are not kept in sorted
            // order.
            if (!kept) {
                SRLog("Adding line: %@", String::withUTF8(line));
                zipCityLines.push_back(line);
            }
        }
        // Saves the progress of a long run. The counter is reset only after a successful write, so
        // a failure at the 31st code is tried again after the 32nd.
        if (++codesSinceWriting >= zipCityWritingInterval && writeText(*zipCityPath, VIZLocateFiles::joinedLines(zipCityLines)))
            codesSinceWriting = 0;
    }
    SRLog("Writing %@ with %d lines", zipCityPath, static_cast<int>(zipCityLines.size()));
    // The result reflects this last write alone; a tile file that could not be written is only
    // logged. With an empty range, the lines read at the start are written back.
    return writeText(*zipCityPath, VIZLocateFiles::joinedLines(zipCityLines));
}

// Adds a Location with a Node for its position unless one with this city and postal code exists,
// so repeating a successful call adds no second row. A missing argument or database ends it
// without a change.
void VIZLocateServerController::secureExistenceOfLocationForZip(Ref<String> zip, Ref<String> city, Ref<Number> x, Ref<Number> y)
{
    // Asked before anything else, so a call that is not admitted does not even open the database
    // connection.
    if (!editingGate_.admits("secureExistenceOfLocationForZip:city:x:y:"))
        return;
    // Has to precede the test of editingContext_, which checks whether there is a database to work
    // with after this call.
    createDatabaseConnectionWithConfig();
    if (!zip || !city || !x || !y || !editingContext_)
        return;
    // Both values must match: the same city under another postal code gets a Location of its own.
    auto qualifier = OVAndQualifier::qualifierWithQualifierArray(
        *Array::withObjects({equalQualifier("addr:city", city), equalQualifier("addr:postcode", zip)}));
    if (fetched(*editingContext_, "Location", qualifier)->count() > 0)
        return;
    OVModel* model = editingContext_->model();
    Ref<OVObject> location = editingContext_->createObjectForEntity(model->entityNamed(*"Location"_s).get());
    Ref<OVObject> node = editingContext_->createObjectForEntity(model->entityNamed(*"Node"_s).get());
    location->takeValueForKey(city.get(), &"addr:city"_key);
    location->takeValueForKey(zip.get(), &"addr:postcode"_key);
    // The coordinates go to the Node, not the Location, which is where positionOfLocation looks
    // when a location has no way.
    node->takeValueForKey(x.get(), &"x"_key);
    node->takeValueForKey(y.get(), &"y"_key);
    editingContext_->insertObject(*location);
    editingContext_->insertObject(*node);
    node->takeValueForKey(location.get(), &"location"_key);
    try {
        editingContext_->saveChanges();
        SRLog("Added Location for %@ %@", zip, city);
    } catch (const Exception& exception) {
        SRLog("The Location of %@ %@ could not be saved: %@", zip, city, &exception.reason());
        // Drops the two inserted objects after a failed save; left in the context, they would be
        // part of the next save made through it.
        editingContext_->rollback();
    }
}
