#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

class Array;
class Dictionary;
class MutableDictionary;
class SRMap;

// Renders maps with the map server program, run as a child process: the settings of one map
// (program, configuration file, data and temporary folders, HTML template) and inline features
// per layer; for an extent and an image size it runs the program once with a query string and
// reads the paths of the images and the extent the program used from the page it writes.
//
// Every name and value of the query is URL-encoded, and features go only to layers that the map
// configuration file defines: a feature of any other layer is refused with an
// InvalidArgumentException naming the layer. The font set is the setting UMNFontSetPath. A
// controller is used from one thread.
class UMNController : public Object {
    OBJECT_CLASS(UMNController)
public:
    // No program; the library's "htmlTemplate.html"; the temporary folder; 400 by 400 pixels.
    UMNController();

    const Ref<String>& binary() const noexcept { return binary_; }
    void setBinary(const String* path) { binary_ = copied(path); }
    const Ref<String>& tmpPath() const noexcept { return tmpPath_; }
    void setTmpPath(const String* path) { tmpPath_ = copied(path); }
    const Ref<String>& dataDir() const noexcept { return dataDir_; }
    void setDataDir(const String* path) { dataDir_ = copied(path); }
    // The map configuration file.
    const Ref<String>& mapFile() const noexcept { return mapConfFile_; }
    void setMapFile(const String* path) { mapConfFile_ = copied(path); }
    const Ref<String>& htmlTemplate() const noexcept { return htmlTemplate_; }

    // A feature is a dictionary with "label" and "points" (dictionaries with the numbers "x" and
    // "y"), listed under its layer. A nil layer is passed over, a nil label is the empty text.
    void addFeatureToLayer(const String* layer, const String* label, float x, float y);
    void addFeatureToLayer(const String* layer, const String* label, const Array& points);
    // Copies: layer name -> array of features.
    void setFeatures(const Dictionary* features);
    Ref<Dictionary> features() const;
    void removeAllFeatures();
    void removeFeaturesOfLayer(const String& layer);
    // Records the scale of the layer, or forgets it for 0. The scales take no part in the query.
    void layer(const String& layer, float onAtScale);

    // "QUERY_STRING=" and the parameters of the next rendering (the argument is not read). Raises
    // InvalidArgumentException when a layer with features is not one of the map file's.
    Ref<String> queryString(Object* map);
    // Runs the program for the extent and size; nil (logged) when the program is no executable
    // file or its page names no map image. Without an extent in the page the map has the
    // requested one. Features of a layer the map file lacks raise, before the program runs.
    Ref<SRMap> mapWithLowerLeft(Point lowerLeft, Point upperRight, int width, int height);

private:
    static Ref<String> copied(const String* text) { return text ? as<String>(text->copy()) : nullptr; }
    // The page's map image, scale bar, legend and extent as an SRMap.
    Ref<SRMap> mapFromPage(const String& page);

    Ref<String> binary_;
    Ref<String> htmlTemplate_;
    Ref<String> mapConfFile_;
    Ref<String> tmpPath_;
    Ref<String> dataDir_;
    int width_ = 400;
    int height_ = 400;
    Point lowerLeft_;
    Point upperRight_;
    Ref<MutableDictionary> features_;
    Ref<MutableDictionary> layerScale_;
};
