// The locate server controller: its option and configuration, the indexes of "ZipCity.map", the
// lookups and the remote calls. The files are written in VIZLocateFileWriting.cpp.

#include "Mapestra/Locating/VIZLocateServerController.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Locating/SRLocateResponse.h"
#include "Baserik/Locating/SRLocateResponseAddress.h"
#include "Baserik/Locating/SRLocateReverseRequest.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Mapestra/Locating/VIZLocateFiles.h"
#include "Mapestra/Locating/VIZLocateServerMaster.h"
#include "Mapestra/Tiles/VIZMapTile.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <cmath>

// The selectors are plain strings that the compiler does not compare, so they must be spelled as
// in vizLocateServerProtocol and in the calls of VIZLocateRequest.
DEFINE_CLASS(VIZLocateServerController, Object,
    c.method("serializedLocateResponseForSerializedLocateRequest:", &VIZLocateServerController::serializedLocateResponseForSerializedLocateRequest);
    c.method("serializedLocateResponseForSerializedLocateReverseRequest:",
        &VIZLocateServerController::serializedLocateResponseForSerializedLocateReverseRequest);
    c.method("zipCityDic", &VIZLocateServerController::zipCityDic);
    c.method("secureExistenceOfLocationForZip:city:x:y:", &VIZLocateServerController::secureExistenceOfLocationForZip););

const SRProtocol& vizLocateServerProtocol()
{
    // The static makes the definition run once, at the first call; later calls return the same
    // protocol object.
    static const SRProtocol& protocol = SRProtocol::define("VIZLocateServerProtocol", {
        SRProtocol::method<Ref<Data>(Ref<Data>)>("serializedLocateResponseForSerializedLocateRequest:"),
        SRProtocol::method<Ref<Data>(Ref<Data>)>("serializedLocateResponseForSerializedLocateReverseRequest:"),
        SRProtocol::method<Ref<Dictionary>()>("zipCityDic"),
        SRProtocol::method<void(Ref<String>, Ref<String>, Ref<Number>, Ref<Number>)>("secureExistenceOfLocationForZip:city:x:y:"),
    });
    return protocol;
}

namespace {

// The edge of the fine tiles that the reverse lookup looks around in.
constexpr double reverseLookupStep = 0.1;

Ref<String> stringOf(std::string_view text) { return String::withUTF8(text); }

// A value that is not a string counts as missing, just like an absent key.
Ref<String> configurationText(const Dictionary* config, const char* key) { return config ? as<String>(config->objectForKey(key)) : nullptr; }

// The words of a city name that the city index lists it under: the name split at blanks, a name
// beginning with "Bad " keeping its first two words together.
std::vector<std::string> cityIndexWords(std::string_view city)
{
    // "Frankfurt am Main" gives "Frankfurt", "am" and "Main"; "Bad Homburg" gives just "Bad
    // Homburg", so it is not listed under "Homburg" alone. An empty name gives no words.
    std::vector<std::string> words;
    size_t start = 0;
    // The start may equal the size after a trailing blank; that round adds nothing and moves the
    // start past the end. Double blanks add no empty word either.
    while (start <= city.size()) {
        size_t end = city.find(' ', start);
        if (end == std::string_view::npos)
            end = city.size();
        if (end > start)
            words.emplace_back(city.substr(start, end - start));
        start = end + 1;
    }
    // The size test matters for the name "Bad " with nothing behind it, which has one word and no
    // second to join.
    if (city.starts_with("Bad ") && words.size() >= 2) {
        words[1] = words[0] + " " + words[1];
        words.erase(words.begin());
    }
    return words;
}

// Street and house number stay unset, which suits results from the indexes; exhaustLines adds them
// for tile lines.
Ref<SRLocateResponseAddress> addressAt(Point location, std::string_view zip, std::string_view city)
{
    auto address = make<SRLocateResponseAddress>();
    address->setLocation(location);
    address->setZip(stringOf(zip).get());
    address->setCity(stringOf(city).get());
    return address;
}

// A text of the request; empty for none.
std::string requestText(const Ref<String>& text) { return text ? text->utf8() : std::string(); }

// The last blank-separated word of a street and the street before it.
std::pair<std::string_view, std::string_view> streetAndLastWord(std::string_view street)
{
    // "Lange Straße 5" gives "Lange Straße" and "5". A street without a blank comes back whole
    // with an empty last word, which exhaustLines takes as nothing to cut off. Both parts are
    // views into the caller's text.
    const size_t blank = street.rfind(' ');
    if (blank == std::string_view::npos)
        return {street, {}};
    return {street.substr(0, blank), street.substr(blank + 1)};
}

bool isPositiveNumber(std::string_view word) { return String::withUTF8(word)->intValue() > 0; }

} // namespace

VIZLocateServerController::VIZLocateServerController() = default;

VIZLocateServerController::~VIZLocateServerController()
{
    if (editingContext_)
        editingContext_->shutdown();
}

Ref<String> VIZLocateServerController::configurationFilePath() { return ProcessInfo::pathUnderRoot(*"/etc/VIZLocateService.conf"_s); }

Ref<VIZLocateServerController> VIZLocateServerController::initWithOption(const String& option)
{
    return initWithOption(option, *configurationFilePath(), nullptr);
}

Ref<VIZLocateServerController> VIZLocateServerController::initWithOption(const String& option, const String& configPath,
    VIZLocateServerMaster* master)
{
    Ref<Dictionary> config;
    if (Ref<Data> data = Data::withContentsOfFile(configPath)) {
        try {
            config = as<Dictionary>(PropertyList::propertyListFromData(*data));
        } catch (const Exception&) {
            // The parser's reason quotes the text where it stopped, which may be the password.
        }
        // A file that was read but did not parse to a dictionary is logged; a file that could not
        // be read is passed over silently.
        if (!config)
            SRLog("%@ holds no dictionary", &configPath);
    }
    // The empty dictionary stands in for nil because configuredBasePath uses config_ without a
    // null check.
    return initWithOption(option, config ? config : Dictionary::dictionary(), master);
}

Ref<VIZLocateServerController> VIZLocateServerController::initWithOption(const String& option, Ref<Dictionary> config,
    VIZLocateServerMaster* master)
{
    auto controller = make<VIZLocateServerController>();
    controller->config_ = std::move(config);
    controller->locateServerMaster_ = master;
    controller->option_ = as<String>(option.copy());
    // The members must be set before this, since interpretOption already reads or writes the files
    // and uses config_ while doing so. When it returns false the caller gets nil, and the
    // destructor shuts down a database context that was opened on the way.
    return controller->interpretOption(option) ? controller : nullptr;
}

bool VIZLocateServerController::interpretOption(const String& option)
{
    const std::string text = option.utf8();
    if (text == "writeTiles" || text.starts_with("writeTiles:")) {
        // 11 is the length of "writeTiles:". With "writeTiles:/srv/map" the base is "/srv/map" and
        // the folder "/srv/map/ZivazaVuz".
        Ref<String> base = text == "writeTiles" ? ProcessInfo::pathUnderRoot(*"/VIZ/Data"_s) : stringOf(std::string_view(text).substr(11));
        path_ = base->stringByAppendingPathComponent(*"ZivazaVuz"_s);
        // The result is not looked at here, because writeTilesToPath itself answers NO without a
        // database.
        createDatabaseConnectionWithConfig();
        if (writeTilesToPath(*path_))
            return true;
        SRLog("got a NO");
        return false;
    }
    if (text.starts_with("serve:")) {
        const std::string base = text.substr(6);
        // A relative base is refused before path_ is set or anything is read.
        if (!base.starts_with("/")) {
            SRLog("serve: needs an absolute base folder, not \"%s\"", base.c_str());
            return false;
        }
        path_ = stringOf(base)->stringByAppendingPathComponent(*"ZivazaVuz"_s);
        // This reports no failure: without "ZipCity.map" the controller is still made, with empty
        // indexes.
        readTilesFromPath(*path_);
        return true;
    }
    if (text == "serve") {
        Ref<String> base = configuredBasePath();
        SRLog("Using basepath %@", base);
        // Without a base the folder stays nil and the indexes empty, yet the controller is still
        // made; exhaustTileForZip checks for the nil folder.
        path_ = base ? base->stringByAppendingPathComponent(*"ZivazaVuz"_s) : nullptr;
        if (path_)
            readTilesFromPath(*path_);
    }
    return true;
}

Ref<String> VIZLocateServerController::configuredBasePath() const
{
    // Only the presence of the key counts, not its value. If it is there but "path" is no string,
    // the result is nil and the map data folder is not tried.
    if (config_->objectForKey("asas"))
        return configurationText(config_.get(), "path");
    return VIZMapTile::VIZDataPath();
}

Ref<String> VIZLocateServerController::description() const
{
    return String::format("<VIZLocateServerController option %@, folder %@, %d postal codes>", option_, path_,
        static_cast<int>(zipIndex_.size()));
}

bool VIZLocateServerController::createDatabaseConnectionWithConfig()
{
    // An open context is kept, so repeated calls neither reconnect nor look at the configuration
    // again.
    if (editingContext_)
        return true;
    Ref<String> database = configurationText(config_.get(), "database");
    Ref<String> host = configurationText(config_.get(), "host");
    Ref<String> user = configurationText(config_.get(), "user");
    // The password is not among the needed values; when it is missing, nil is passed on.
    if (!database || !host || !user)
        return false;
    editingContext_ = VIZMapTile::createEditingContextWithHost(host.get(), database.get(), nullptr, user.get(),
        configurationText(config_.get(), "password").get(), nullptr);
    return editingContext_ != nullptr;
}

OVEditingContext* VIZLocateServerController::editingContext() const noexcept { return editingContext_.get(); }

Ref<String> VIZLocateServerController::zivazaVuzPath()
{
    // Options that set no folder end here with nil and, unlike the failures below, without a log
    // line.
    if (!path_)
        return nullptr;
    bool isDirectory = false;
    if (FileManager::defaultManager().fileExistsAtPath(*path_, &isDirectory)) {
        if (isDirectory)
            return path_;
        SRLog("%@ is not a directory!", path_);
        return nullptr;
    }
    if (!FileManager::defaultManager().createDirectoryAtPath(*path_, true)) {
        SRLog("%@ could not be created!", path_);
        return nullptr;
    }
    return path_;
}

void VIZLocateServerController::readTilesFromPath(const String& path)
{
    // The three indexes hold positions in entries_, so all four must be emptied together; an old
    // position would point to a wrong entry or past the end. This comes before the file is looked
    // for, so a failed read leaves no old places behind.
    entries_.clear();
    cityIndex_.clear();
    zipIndex_.clear();
    tileIndex_.clear();
    Ref<String> file = path.stringByAppendingPathComponent(*stringOf(VIZLocateFiles::zipCityFileName));
    if (!FileManager::defaultManager().fileExistsAtPath(*file))
        file = path.stringByAppendingPathComponent(*"DE"_s)->stringByAppendingPathComponent(*stringOf(VIZLocateFiles::zipCityFileName));
    Ref<Data> data = Data::withContentsOfFile(*file);
    if (!data) {
        SRLog("No %@: no address can be found", file);
        return;
    }
    for (std::string_view line : VIZLocateFiles::lines(data->view())) {
        const std::vector<std::string_view> fields = VIZLocateFiles::fields(line);
        // Skips empty lines and lines with missing or surplus fields, so the indexes below see
        // only complete entries.
        if (fields.size() != 4)
            continue;
        // The indexes store positions, not pointers, because the vector may move its entries as it
        // grows.
        const size_t index = entries_.size();
        entries_.push_back({std::string(fields[0]), std::string(fields[1]), VIZLocateFiles::floatOfField(fields[2]),
            VIZLocateFiles::floatOfField(fields[3])});
        // This reference holds only until the next push_back into entries_, which comes in the
        // next round.
        const Entry& entry = entries_.back();
        zipIndex_[entry.zip].push_back(index);
        // The second argument must be the same as in the reverse lookup; with another one the keys
        // would not meet.
        tileIndex_[VIZMapTile::mapTileKeyForPoint({entry.x, entry.y}, 2)->utf8()].push_back(index);
        // One entry can be listed under several words, so a search for "Frankfurt" or for "Main"
        // finds "Frankfurt am Main".
        for (const std::string& word : cityIndexWords(entry.city))
            cityIndex_[word].push_back(index);
    }
    SRLog("Read %d places of %d postal codes from %@", static_cast<int>(entries_.size()), static_cast<int>(zipIndex_.size()), file);
}

Ref<Dictionary> VIZLocateServerController::zipCityDic() const
{
    auto dictionary = MutableDictionary::dictionary();
    for (const auto& [zip, indexes] : zipIndex_) {
        // The value per postal code is a list, because one code can cover several cities, each
        // with its own line in "ZipCity.map".
        auto list = MutableArray::array();
        for (size_t index : indexes) {
            const Entry& entry = entries_[index];
            list->addObject(Dictionary::withEntries({{"zip"_s, stringOf(entry.zip)}, {"city"_s, stringOf(entry.city)},
                {"x"_s, Number::numberWithFloat(entry.x)}, {"y"_s, Number::numberWithFloat(entry.y)}}).get());
        }
        dictionary->setObjectForKey(list.get(), zip);
    }
    return dictionary;
}

const std::vector<size_t>* VIZLocateServerController::entriesOf(const Index& index, std::string_view key) const
{
    // An unknown key gives a null pointer, which callers must test. The pointer leads into the
    // index itself and must not be kept across readTilesFromPath, which clears it.
    auto found = index.find(std::string(key));
    return found == index.end() ? nullptr : &found->second;
}

void VIZLocateServerController::addAddressesOf(const std::vector<size_t>& entries, std::string_view containedCity, SRLocateResponse& response) const
{
    for (size_t index : entries) {
        const Entry& entry = entries_[index];
        // The asked city may be any part of the name, in the same case: "Frankfurt" accepts
        // "Frankfurt am Main". An empty text is found in every name and so filters nothing.
        if (entry.city.find(containedCity) == std::string::npos)
            continue;
        response.addResultAddress(addressAt({entry.x, entry.y}, entry.zip, entry.city).get());
    }
}

bool VIZLocateServerController::exhaustTileForZip(std::string_view zip, std::string_view city, std::string_view street, SRLocateResponse& response) const
{
    // The postal code becomes part of a file name, so the five-digit test has to come before the
    // path is built.
    if (!VIZLocateFiles::isZipText(zip) || !path_)
        return false;
    Ref<Data> data = Data::withContentsOfFile(*path_->stringByAppendingPathComponent(*stringOf(VIZLocateFiles::tileFileName(zip))));
    // A missing tile file gives no lines, and the search then simply finds nothing. The lines are
    // views into data, which must live until exhaustLines has returned.
    const std::vector<std::string_view> lines = data ? VIZLocateFiles::lines(data->view()) : std::vector<std::string_view>();
    return exhaustLines(lines, zip, city, street, response);
}

bool VIZLocateServerController::exhaustLines(const std::vector<std::string_view>& lines, std::string_view zip, std::string_view city,
    std::string_view street, SRLocateResponse& response) const
{
    // Tries the street as given and, only if no line matched, calls itself with a changed street
    // on the same lines. "Lange Str. 5" is followed by "Lange Straße 5" and then "Lange Straße",
    // which returns every house of that street. Each retry has one "Str." or one trailing number
    // less, so the recursion ends.
    bool matched = false;
    for (std::string_view line : lines) {
        const std::vector<std::string_view> fields = VIZLocateFiles::fields(line);
        // Unlike addAddressesOf, this compares the whole city name; an empty city accepts every
        // line.
        if (fields.size() != 5 || (!city.empty() && fields[0] != city))
            continue;
        const std::string streetAndNumber = std::string(fields[1]) + " " + std::string(fields[2]);
        // This is a prefix test, so "Lange Straße 1" also matches the houses 10 and 12 of that
        // street.
        if (!std::string_view(streetAndNumber).starts_with(street))
            continue;
        Ref<SRLocateResponseAddress> address = addressAt({VIZLocateFiles::floatOfField(fields[3]), VIZLocateFiles::floatOfField(fields[4])}, zip, fields[0]);
        address->setStreet(stringOf(fields[1]).get());
        address->setHouseNumber(stringOf(fields[2]).get());
        response.addResultAddress(address.get());
        matched = true;
    }
    // A match ends the search, so results of the given street are never mixed with those of a
    // looser spelling.
    if (matched)
        return true;
    if (const size_t abbreviation = street.find("Str."); abbreviation != std::string_view::npos) {
        // Skipping 4 characters drops "Str." itself and keeps what follows, such as a house
        // number. Only the capital form is looked for; "Hauptstr." stays as it is.
        const std::string spelledOut = std::string(street.substr(0, abbreviation)) + "Stra\u00DFe" + std::string(street.substr(abbreviation + 4));
        SRLog("Retrying with %@", stringOf(spelledOut));
        if (exhaustLines(lines, zip, city, spelledOut, response))
            return true;
    }
    const auto [withoutNumber, lastWord] = streetAndLastWord(street);
    // Only a last word that reads as a number above zero is cut off, so a street name of several
    // words is not shortened word by word.
    if (!lastWord.empty() && isPositiveNumber(lastWord))
        return exhaustLines(lines, zip, city, withoutNumber, response);
    return false;
}

Ref<Data> VIZLocateServerController::serializedLocateResponseForSerializedLocateRequest(Ref<Data> archive)
{
    auto response = make<SRLocateResponse>();
    Ref<SRLocateRequest> request;
    try {
        request = archive ? as<SRLocateRequest>(SRDeserializer::deserializedObjectOfClassesFromData(*archive, {"VIZLocateRequest", "SRLocateRequest"}))
                          : nullptr;
        if (!request)
            response->setErrorMessage("No locate request was sent"_s.get());
    } catch (const Exception& exception) {
        // A read failure is put into the response as its message, so the caller still receives an
        // archive it can decode.
        response->setErrorMessage(String::format("The locate request could not be read: %@", &exception.reason()).get());
    }
    if (request) {
        const std::string zip = requestText(request->zip());
        const std::string city = requestText(request->city());
        const std::string street = requestText(request->street());
        // The order of the cases matters: a street needs a postal code or a city beside it, and
        // the postal code wins because it names a single tile file. A street alone falls through
        // to the error at the end.
        if (!street.empty() && !zip.empty()) {
            // The result is not needed: without a match the response goes out with no addresses
            // and no error message.
            exhaustTileForZip(zip, city, street, *response);
        } else if (!street.empty() && !city.empty()) {
            if (const std::vector<size_t>* entries = entriesOf(cityIndex_, city)) {
                // The index gives the postal codes listed for the city, and a tile file is read
                // for each entry, so a city with many codes costs many file reads.
                for (size_t index : *entries)
                    exhaustTileForZip(entries_[index].zip, city, street, *response);
            }
        } else if (!zip.empty()) {
            if (const std::vector<size_t>* entries = entriesOf(zipIndex_, zip))
                addAddressesOf(*entries, city, *response);
        } else if (!city.empty()) {
            const std::vector<size_t>* entries = entriesOf(cityIndex_, city);
            // The index is case-sensitive, so "berlin" is looked up as typed first and then as
            // "Berlin".
            if (!entries)
                entries = entriesOf(cityIndex_, request->city()->capitalizedString()->utf8());
            if (entries)
                addAddressesOf(*entries, {}, *response);
        } else {
            response->setErrorMessage("Insufficient Data supplied"_s.get());
        }
    }
    if (response->errorMessage())
        SRLog("%@", response->errorMessage());
    return SRSerializer::serializedObject(response.get());
}

Ref<Data> VIZLocateServerController::serializedLocateResponseForSerializedLocateReverseRequest(Ref<Data> archive)
{
    auto response = make<SRLocateReverseResponse>();
    Ref<SRLocateReverseRequest> request;
    try {
        request = archive ? as<SRLocateReverseRequest>(SRDeserializer::deserializedObjectOfClassesFromData(*archive,
                                {"VIZLocateReverseRequest", "SRLocateReverseRequest"}))
                          : nullptr;
        if (!request)
            response->setErrorMessage("No reverse locate request was sent"_s.get());
    } catch (const Exception& exception) {
        response->setErrorMessage(String::format("The reverse locate request could not be read: %@", &exception.reason()).get());
    }
    // The zero point only fills the variable when there is no request; the lookup below is then
    // skipped.
    const Point point = request ? request->point() : Point {};
    if (request && (!std::isfinite(point.x) || !std::isfinite(point.y))) {
        response->setErrorMessage("The reverse locate request has no point"_s.get());
        // Dropping the request skips the lookup, which needs finite coordinates for tile keys and
        // distances, while the error response is still sent.
        request = nullptr;
    }
    if (request) {
        const double step = reverseLookupStep;
        // The point itself and its eight neighbours one step away, so that places just across a
        // tile edge are found too. For (13.4, 52.5) these are x 13.3, 13.4 and 13.5 combined with
        // y 52.4, 52.5 and 52.6.
        const Point around[9] = {{point.x, point.y}, {point.x, point.y + step}, {point.x, point.y - step}, {point.x + step, point.y},
            {point.x - step, point.y}, {point.x + step, point.y + step}, {point.x - step, point.y - step}, {point.x - step, point.y + step},
            {point.x + step, point.y - step}};
        for (const Point& corner : around) {
            const std::vector<size_t>* entries = entriesOf(tileIndex_, VIZMapTile::mapTileKeyForPoint(corner, 2)->utf8());
            // The null test in the condition covers tiles that have no entries.
            for (size_t index = 0; entries && index < entries->size(); ++index) {
                const Entry& entry = entries_[(*entries)[index]];
                Ref<SRLocateResponseAddress> address = addressAt({entry.x, entry.y}, entry.zip, entry.city);
                // Measured from the asked point, not from the shifted corner, and set before the
                // response is reduced to the closest addresses.
                address->calculateDistanceToSource(point);
                response->addResultAddress(address.get());
            }
        }
        // Runs after all nine lookups, because the closest place may lie in a neighbouring tile.
        response->reduceResultToClosestAddresses();
    }
    if (response->errorMessage())
        SRLog("%@", response->errorMessage());
    return SRSerializer::serializedObject(response.get());
}
