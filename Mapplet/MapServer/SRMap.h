#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

// A map rendered by the map server program: the paths of its image, scale bar and legend and the
// extent it shows (x longitude, y latitude, in degrees). The map owns its image files and deletes
// them when it is freed, unless setDeleteFilesOnDealloc(NO) hands them on.
class SRMap : public Object {
    OBJECT_CLASS(SRMap)
public:
    static Ref<SRMap> initWithName(const String* name, const String* map, const String* scalebar, const String* legend, uint32_t width,
        uint32_t height, Point lowerLeft, Point upperRight);
    ~SRMap() override;

    const Ref<String>& name() const noexcept { return name_; }
    void setName(const String* name);
    // The paths; nil where there is no file.
    const Ref<String>& map() const noexcept { return mapFile_; }
    const Ref<String>& scalebar() const noexcept { return scalebarFile_; }
    const Ref<String>& legend() const noexcept { return legendFile_; }
    uint32_t width() const noexcept { return width_; }
    uint32_t height() const noexcept { return height_; }
    Point lowerLeft() const noexcept { return lowerLeft_; }
    Point upperRight() const noexcept { return upperRight_; }
    Rect extent() const;

    // Metres per pixel, with the earth's circumference taken as 40003200 m; across, at the middle
    // latitude of the extent.
    float scaleX() const;
    float scaleY() const;

    void setDeleteFilesOnDealloc(bool deleteFiles) { deleteFilesOnDealloc_ = deleteFiles; }
    // Removes the image, the legend and the scale bar, clearing the path of each file removed; NO
    // when one of them could not be removed.
    bool deleteFiles();

private:
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    Ref<String> name_;
    Ref<String> mapFile_;
    Ref<String> scalebarFile_;
    Ref<String> legendFile_;
    Point lowerLeft_;
    Point upperRight_;
    bool deleteFilesOnDealloc_ = true;
};
