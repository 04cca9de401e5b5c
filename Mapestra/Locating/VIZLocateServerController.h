#pragma once

#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "Mapestra/Support/VIZEditingGate.h"
#include "Platform/Core/Runtime/Class.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Data;
class Dictionary;
class Number;
class OVEditingContext;
class SRLocateResponse;
class String;
class VIZLocateServerMaster;

// The root object of the locate server: it finds the positions of addresses (postal code, city,
// street with house number) and the places around a point, from the text files of its folder
// ("ZipCity.map" and one tile file per postal code, VIZLocateFiles.h), which it writes from the
// Location rows of the map database.
//
// Made from an option and a configuration (the property list "/etc/VIZLocateService.conf": the map
// database's log-on "database", "host", "user", "password", the postal-code range "startZip" and
// "stopZip" to write, and the data folder "path", which only counts beside the key "asas"; else it
// is the map data folder):
// - "serve" reads the indexes from "ZivazaVuz" below that data folder, "serve:/base" from
//   "/base/ZivazaVuz" (a base not starting with "/" gives no controller);
// - "writeTiles" or "writeTiles:/base" writes the files into "ZivazaVuz" below "/VIZ/Data" (under
//   the root prefix) or the base, and gives no controller when that fails;
// - any other option reads and writes nothing.
// The indexes are read once; tile files at every search. The program hosting the controller serves
// it on the main run loop, one call at a time; the controller keeps no lock.
class VIZLocateServerController : public Object {
    OBJECT_CLASS(VIZLocateServerController)
public:
    // What the indexes hold per postal code and city.
    struct Entry {
        std::string zip;
        std::string city;
        float x = 0;
        float y = 0;
    };

    VIZLocateServerController();
    ~VIZLocateServerController() override;

    // initWithOption: — the configuration "/etc/VIZLocateService.conf" (under the root prefix).
    static Ref<VIZLocateServerController> initWithOption(const String& option);
    // initWithOption:configPath:locateServerMaster: — a file that cannot be read gives an empty
    // configuration.
    static Ref<VIZLocateServerController> initWithOption(const String& option, const String& configPath, VIZLocateServerMaster* master);
    // initWithOption:config:locateServerMaster:
    static Ref<VIZLocateServerController> initWithOption(const String& option, Ref<Dictionary> config, VIZLocateServerMaster* master);
    // "/etc/VIZLocateService.conf" under the root prefix.
    static Ref<String> configurationFilePath();

    // Opens the map database of the configuration ("database", "host" and "user" needed); whether
    // the controller has a context.
    bool createDatabaseConnectionWithConfig();
    OVEditingContext* editingContext() const noexcept;
    // The folder, made when missing; nil (logged) when it is no folder or cannot be made.
    Ref<String> zivazaVuzPath();
    const Ref<String>& path() const noexcept { return path_; }

    // The locate files from the map database: the postal codes from "startZip" to "stopZip" of the
    // configuration, else from the smallest to the greatest "zip" of the CityNode rows. NO
    // (logged) without database or folder.
    bool writeTilesToPath(const String& path);
    bool writeTilesToPath(const String& path, int startZip, int stopZip);
    // Builds the indexes from "ZipCity.map" of the folder (of its subfolder "DE" when it has
    // none); a missing file leaves them empty.
    void readTilesFromPath(const String& path);
    // The zip index: postal code → [{"zip", "city", "x", "y"}, ...].
    Ref<Dictionary> zipCityDic() const;

    // Adds to the response an address per line of the postal code's tile file whose "street house
    // number" begins with the street and, when a city is asked, whose city is that one; a street
    // with "Str." is then tried with "Straße", one ending in a house number without it. NO when
    // nothing matched; a postal code that is not five digits matches nothing and reads no file.
    bool exhaustTileForZip(std::string_view zip, std::string_view city, std::string_view street, SRLocateResponse& response) const;

    // The remote calls (VIZLocateServerProtocol): the archive of a response to the archive of a
    // locate or reverse-locate request. Only those requests (with their texts and numbers) are
    // read from the archive; anything else is answered with an error response.
    Ref<Data> serializedLocateResponseForSerializedLocateRequest(Ref<Data> archive);
    Ref<Data> serializedLocateResponseForSerializedLocateReverseRequest(Ref<Data> archive);
    // Makes sure that a Location row of the city and postal code exists, with a Node at (x, y);
    // refused (logged) unless editing is allowed.
    void secureExistenceOfLocationForZip(Ref<String> zip, Ref<String> city, Ref<Number> x, Ref<Number> y);
    // Whether data-changing calls are taken (the host's "--allow-editing").
    VIZEditingGate& editingGate() noexcept { return editingGate_; }

    // The option and the folder; never the configuration.
    Ref<String> description() const override;

private:
    using Index = std::unordered_map<std::string, std::vector<size_t>>;

    bool interpretOption(const String& option);
    // The base folder of the option "serve".
    Ref<String> configuredBasePath() const;
    bool exhaustLines(const std::vector<std::string_view>& lines, std::string_view zip, std::string_view city, std::string_view street,
        SRLocateResponse& response) const;
    void addAddressesOf(const std::vector<size_t>& entries, std::string_view containedCity, SRLocateResponse& response) const;
    const std::vector<size_t>* entriesOf(const Index& index, std::string_view key) const;

    Ref<OVEditingContext> editingContext_;
    Ref<VIZLocateServerMaster> locateServerMaster_;
    Ref<String> path_;
    Ref<Dictionary> config_;
    Ref<String> option_;
    std::vector<Entry> entries_;
    Index cityIndex_;
    Index zipIndex_;
    Index tileIndex_;
    VIZEditingGate editingGate_;
};

// The locate server's remote protocol, VIZLocateServerProtocol.
const SRProtocol& vizLocateServerProtocol();

// The locate server program's port, which locate requests ask unless "OSM_LOCATE_PORT" names another.
inline constexpr int VIZLocateServerDefaultPort = 47006;
