#pragma once

#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "Mapestra/Import/VIZOSMRefresh.h"
#include "Mapestra/Support/VIZServerPrograms.h"
#include "Mapestra/Support/VIZEditingGate.h"
#include "Mapestra/Tiles/VIZMapServerConfiguration.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <optional>

class Array;
class BitmapImageRep;
class Data;
class Dictionary;
class MutableArray;
class String;
class VIZMapPresentation;
class VIZMapServerMaster;
class VIZShapeFile;
class VIZVectorMapDrawing;

// The section and picture size of a map request after correction: the section keeps the middle
// the client asked for and takes the picture's proportions on the ground (degrees of longitude
// shrink with the cosine of the latitude).
struct VIZMapSection {
    Rect visibleMapSection;
    Size imageSize;
};

// The root object of the map server: it answers map requests (dictionaries of a section in degrees,
// a picture size, locations, hint paths, a legend and switches) with a picture of the section or
// with the same content as a flat shape stream, which the client draws itself. Tile presentations
// of the data folder give roads, ways and places; the world's land outlines come from the
// shapefiles "worldland-high" and "worldland-low".
//
// Pictures are drawn by the engine's vector drawing into a bitmap, without any window, and
// encoded as PNG (TIFF when PNG fails). The map server program serves one controller on the main
// run loop, one call at a time, for all its clients (the class does not adopt thread-secure
// copying); inside an application one controller serves the process behind a lock (VIZMapRequest).
// Presentations and shapefiles belong to the controller and are used one call at a time.
//
// Made from an option and a configuration (the data folder "path" and the map database's log-on):
// an option beginning with "serve" makes a tile presentation of every folder "S_<edge>" of the data
// folder. "writeTiles:<kind>:<data folder>[@<rectangle>]" writes the map tiles of the kind ("S_0.1",
// "S_0.2", "S_2.0") from the map database and answers the controller when that ran, nil
// otherwise, so the program's exit status tells the outcome; "fixWays" fills in the missing tile
// values of the stored highways the same way. Any other option leaves a controller without
// presentations.
//
// Data upkeep (VIZMapDataUpkeep.cpp): updateDatabaseWithRectDic: refreshes an area from the OSM
// API into the map database (VIZOSMRefresh), then rewrites the map tiles of levels 2 and 1 of the
// area (forced), starts the route/tile program's forced rebuild of its route tiles
// ("rewriteTiles:") and reloads the area's tiles in the serving presentations.
class VIZMapServerController : public Object, public VIZOSMRefreshDelegate {
    OBJECT_CLASS(VIZMapServerController)
public:
    VIZMapServerController();
    ~VIZMapServerController() override;

    // initWithOption:configPath:mapServerMaster: — reads the configuration file; when it cannot be
    // read, the configuration is {"path": the map data path}.
    static Ref<VIZMapServerController> initWithOption(const String& option, const String* configPath, VIZMapServerMaster& master);
    // initWithOption:config:mapServerMaster: — configPath is the file the configuration came from
    // (nil: the default file), handed on to the programs the controller starts.
    static Ref<VIZMapServerController> initWithOption(const String& option, const VIZMapServerConfiguration& config, VIZMapServerMaster& master,
        const String* configPath = nullptr);

    // The answer to a picture request: the corrected section ("visibleMapSection.origin.x", ...,
    // "visibleMapSection.size.height") and "imageData" (PNG, else TIFF; absent when no picture
    // could be made). nil (logged) without "pixelWidth", "pixelHeight", "x", "y", "width" or
    // "height", for a picture side outside 1 to the largest side (setting
    // "VIZMapPictureMaximumSide") and for a section that is not finite with positive size.
    Ref<Dictionary> PNGForMapRequestDic(Ref<Dictionary> request);
    // The same content as a flat shape stream under "shapeData": land outlines, places, ways,
    // roads, locations and hint paths. nil (logged) for a section missing a value, not finite or
    // not above 0.00001 degrees a side, and for a picture size that is missing, not finite or not
    // positive.
    Ref<Dictionary> serializedDataForMapRequestDic(Ref<Dictionary> request);
    // Caches a tile picture a client made in the picture folder (VIZPictureCache), when editing is
    // allowed.
    void setTileDataForPath(Ref<Data> data, Ref<String> path);
    // Refreshes the area "x", "y", "width", "height" (numbers or texts) from the OSM API, when
    // editing is allowed and the configuration names a map database; an area lacking a value is
    // not downloaded.
    void updateDatabaseWithRectDic(Ref<Dictionary> rect);
    // Way editing on the map database (its presentation of level 2) and in the fine tile files
    // of the serving presentation of level 2. Changes need editing allowed; a deletion without
    // force takes only the negative public IDs of ways made by editing, and starts the forced
    // route tile rebuild of the way's first tile.
    Ref<Dictionary> infoDicForWayWithPublicID(Ref<Object> publicID);
    void setNameForWayWithPublicID(Ref<Object> name, Ref<Object> maxHeight, Ref<Object> maxSpeed, Ref<Object> maxWeight,
        Ref<Object> streetCategory, Ref<Object> publicID);
    void deleteWayWithPublicID(Ref<Object> publicID, Ref<Object> force);
    // Draws a road in the map database (VIZMapPresentation), adds it to the fine tile files of the
    // serving presentation of level 2 and starts the route/tile program's check of it; answers its
    // public ID, nil when none was made.
    Ref<Object> createNewWayWithStringRepresentation(Ref<String> text, Ref<Object> kind);
    // The dictionary forms of the ways through the first node in the area "x", "y", "width",
    // "height" (numbers or texts) of the serving presentation of level 2; empty when the area lacks
    // a value or no node lies in it.
    Ref<Array> referencedWaysForGPSRectDic(Ref<Dictionary> rect);
    // The refresh under way (nil before the first update).
    VIZOSMRefresh* osmRefresh() const noexcept { return osmRefresh_.get(); }
    // How programs are started; tests record them. The default runs each on a thread of its own.
    void setProgramRunner(VIZServerPrograms::Runner runner) { programRunner_ = std::move(runner); }
    void osmRefreshDidImportArea(const VIZRect& area) override;
    void osmRefreshDidEndArea(const VIZRect& area, bool imported) override;

    // The drawing of a picture request, for the section and picture size then current: what
    // PNGForMapRequestDic draws and encodes. nil (logged) for a request it answers nil.
    Ref<VIZVectorMapDrawing> mapDrawingForMapRequestDic(const Dictionary& request);
    // The drawing drawn into a bitmap of the current picture size; nil (logged) when it cannot be
    // drawn.
    Ref<BitmapImageRep> pictureOfDrawing(VIZVectorMapDrawing& drawing) const;
    // The picture encoded as PNG, else as TIFF; nil (logged) when neither can be written.
    static Ref<Data> encodedPicture(const BitmapImageRep& picture);
    // The section and picture size of the request being answered, after correction.
    const Rect& visibleMapSection() const noexcept { return visibleMapSection_; }
    const Size& imageSize() const noexcept { return imageSize_; }

    // The section and picture size of a request dictionary, corrected; nothing (logged) when the
    // request lacks one of the values or they do not describe a section of the earth in a picture.
    static std::optional<VIZMapSection> correctedSection(const Dictionary& request);
    // The pixel of a point (degrees) in the picture of the section being answered.
    Point pixelFromGPS(Point point) const;
    // The mapping presentations whose tile edge suits the section's height, all of one edge;
    // none for sections 20 degrees high and more, and nil (logged) when 101 widenings of the
    // range of edges find none.
    Ref<Array> suitablePresentationsForRect(const Rect& rect) const;

    const Array& mappingPresentations() const;
    const VIZMapServerConfiguration& config() const noexcept { return config_; }
    const Ref<String>& option() const noexcept { return option_; }
    VIZMapServerMaster& mapServerMaster() const noexcept;
    // Whether calls that change map data are taken (the host's "--allow-editing").
    VIZEditingGate& editingGate() noexcept { return editingGate_; }

    // The option and the number of presentations; never the configuration.
    Ref<String> description() const override;

private:
    // Answers whether the controller is to be kept.
    bool interpretOption(const String& option);
    bool writeTilesForOption(const String& option);
    bool fixWays();
    // The serving (file) presentation of the level; nil when there is none.
    VIZMapPresentation* mappingPresentation(int32_t detailLevel) const;
    // The database presentation of the level that writes tiles, made on first use; nil without
    // a map database.
    VIZMapPresentation* tileWritingPresentation(int32_t detailLevel);
    // The land outlines of the section's height, loaded on first use; nil when there are none.
    VIZShapeFile* landShapeFileForHeight(double height);
    // What a picture shows, set into the drawing.
    void fillDrawing(VIZVectorMapDrawing& drawing, const Dictionary& request, const Array* presentations);

    Ref<VIZMapServerMaster> mapServerMaster_;
    Rect visibleMapSection_;
    Size imageSize_;
    Ref<MutableArray> mappingPresentations_;
    VIZMapServerConfiguration config_;
    Ref<String> option_;
    Ref<VIZShapeFile> fineShapeFile_;
    Ref<VIZShapeFile> roughShapeFile_;
    bool fineShapeFileLooked_ = false;
    bool roughShapeFileLooked_ = false;
    VIZEditingGate editingGate_;
    Ref<String> configPath_;
    Ref<VIZOSMRefresh> osmRefresh_;
    Ref<MutableArray> tileWritingPresentations_;
    VIZServerPrograms::Runner programRunner_;
};

// The map server's remote protocol, VIZMapServerProtocol: PNGForMapRequestDic:,
// serializedDataForMapRequestDic: and the upkeep calls updateDatabaseWithRectDic:,
// createNewWayWithStringRepresentation:kind:, deleteWayWithPublicID:force:,
// referencedWaysForGPSRectDic:, infoDicForWayWithPublicID:,
// setName:maxHeight:maxSpeed:maxWeight:streetCategory:forWayWithPublicID: and setTileData:forPath:.
const SRProtocol& vizMapServerProtocol();

// The map server program's port, which map requests ask when no map data lies on their machine.
inline constexpr int VIZMapServerDefaultPort = 47004;
